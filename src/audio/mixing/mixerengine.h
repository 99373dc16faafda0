#pragma once
// The live mixer's engine: sixteen channel strips that follow the wave
// players, apply level and pan moves to the players' outputs or (in Link
// mode) write them into the cues, and hold each player's mute and solo.
//
// The strips are a model: the view (dsmixerview.h) draws them and sends the
// operator's moves and clicks here. A position set here from code runs the
// strip's move handling, as a slider would, unless updatingStrips is set
// (the refresh and the moves driven by the fade engine and the WavPlayer
// window set it). The button colours of mute and solo are the strips' state
// record: the click handlers decide by them, not by the players' flags.
//
// Link mode, solo add mode and external MIDI control outlive the window;
// everything else is set up afresh each time the window opens.

#include "api/component.h"
#include "api/idsmixer.h"
#include "core/show.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <set>

namespace zel {

class Countdown;

// The level text of a fader position: the negated attenuation, one decimal.
QString mixerLevelText(double faderPosition);
// "<C>", "L20", "R35".
QString mixerPanText(int pan);
// Nearest whole number, halves to the even one.
int roundHalfEven(double v);

enum class FileLook { Idle, Playing, Paused };

struct MixerStrip {
    QString caption;
    int fader = 0;  // 0 (0 dB, top) .. 100 (silence, bottom)
    int pan = 0;    // -100 .. 100
    // The saved-level mark: from markStart down to the bottom.
    int markStart = 0;
    QString dbText = QStringLiteral("0.0");
    QString panText = QStringLiteral("<C>");
    QString cueText = QStringLiteral("--");
    QString savedText = QStringLiteral("--");
    QString fileText = QStringLiteral("<No File Playing>");
    FileLook look = FileLook::Idle;
    bool muteLit = false;  // mute button red
    bool soloLit = false;  // solo button green
};

class MixerEngine : public QObject, public Component, public IDSMixer {
    Q_OBJECT
public:
    static constexpr int kStrips = kPlayerCount;
    // The cue-list redraw follows the last fader move by this long.
    static constexpr int kRedrawDelayMs = 200;

    MixerEngine();
    ~MixerEngine() override;

    // ---- IDSMixer ----
    void updateMixer() override;
    void updateChannel(int16_t chan) override;
    void changeFader(int16_t chan, double level) override;
    void changePan(int16_t chan, double pan) override;
    void midiFader(int16_t controller, int16_t value) override;
    void setFaderLinkNP(int16_t chan, double level) override;
    void setPanLinkNP(int16_t chan, double pan) override;
    bool linkToOutput() const override { return link_; }

    // ---- The window's load and unload ----
    // Fresh strips, the first refresh, mutes shown again, Link mode on.
    void open();
    // Every solo off (mutes stay); a pending cue-list redraw is dropped.
    void close();
    bool isOpen() const { return open_; }

    // ---- The operator's moves and clicks (strip index 0..15) ----
    // Sets the fader or pan and its box's text; a change runs the move
    // handling unless updatingStrips is set.
    void setFader(int index, int position);
    void setPan(int index, int value);
    void faderMoved(int index);
    void panMoved(int index);
    void centrePan(int index);
    void markSavedLevel(int index);
    void isolateClick();
    // Save and Restore leave a strip alone whose cue has no wave events.
    void saveClick();
    void restoreClick();
    void manuFadeClick(int index);
    void muteClick(int index);
    void soloClick(int index);
    void muteOffClick();
    void soloOffClick();
    void soloAddClick();
    void setExternalMidi(bool on);
    void filePlayingClick(int index);
    // Escape: the cue list's stop.
    void escapeKey();

    // ---- Mute and solo of one player (1..16) ----
    void mutePlayer(int p);
    void unmutePlayer(int p);
    void soloPlayer(int p);
    void unsoloPlayer(int p);
    void checkAllMuteOff();
    void checkAllSoloOff();
    void reapplyMutes();

    const MixerStrip& strip(int index) const { return strips_.at(static_cast<std::size_t>(index)); }
    bool muteOffLit() const { return muteOffLit_; }
    bool soloOffLit() const { return soloOffLit_; }
    bool soloAddMode() const { return soloAddMode_; }
    bool externalMidi() const { return externalMidi_; }
    bool updatingStrips() const { return updatingStrips_; }
    // The players whose cue rows wait for the delayed redraw.
    const std::set<int>& redrawPending() const { return redrawPlayers_; }

signals:
    void stripChanged(int index);
    void panelChanged();

private:
    MixerStrip& at(int index) { return strips_.at(static_cast<std::size_t>(index)); }
    void linkLevelToCue(int p);
    void linkPanToCue(int p);
    // The wave row a strip's Save and Restore work on: the cue that last
    // acted on an active player, the selected cue for an idle one.
    int16_t stripRow(int p) const;
    void silence(int p);
    void restoreOutput(int p);
    void redrawCues();
    void stripDone(int index) { emit stripChanged(index); }

    std::array<MixerStrip, kStrips> strips_{};
    bool link_ = false;
    bool soloAddMode_ = false;
    bool externalMidi_ = false;
    bool updatingStrips_ = false;
    bool muteOffLit_ = false;
    bool soloOffLit_ = false;
    bool open_ = false;
    std::set<int> redrawPlayers_;
    std::unique_ptr<Countdown> redraw_;
};

}  // namespace zel
