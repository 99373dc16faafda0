/*
 * Declares a window whose interface overrides turn each call into one text, the name plus its
 * arguments in parentheses, and hand it to record. The text then lands in the window's own list
 * and the registry's log, unless a forced failure leaves the override first. The failure switches
 * are read at the moment of the call, so they can be changed between calls.
 */
#pragma once
#include "core/toolwindow.h"
#include "core/windowapi.h"

#include <QSet>
#include <QStringList>
#include <stdexcept>

namespace zel {

class WindowRegistry;

// Stands in for a window whose subsystem is not built yet: it shows its
// caption, implements every window interface by recording the call (in its
// own list and in the registry's call log as "name.call(args)"), answers as
// a window with nothing running would, and can be told to fail.
class StubWindow : public ToolWindow,
                   public IDSplayer,
                   public IWavPlayer,
                   public IMIDIControl,
                   public Imidiout,
                   public Imidiin,
                   public Itimecode,
                   public IMIDIMapper,
                   public IMSC,
                   public ImidiSeq,
                   public Iserial,
                   public Inetwork,
                   public IextTrig,
                   public IclockTrigger,
                   public Idslist,
                   public IDSMixer,
                   public IbussRemap,
                   public IComments,
                   public IoperationsLog,
                   public Ihotscene,
                   public IEdit {
    Q_OBJECT
public:
    // The id decides the caption shown, the name put before registry entries and the answer of
    // isMdiChild.
    explicit StubWindow(WindowId id, QWidget* parent = nullptr);

    // May throw WindowFailure, so work an override does after it, such as clearing flags in
    // stopcurrentfade, is then left undone.
    void record(const QString& call);
    // Call texts in the order made, without the window's name. Nothing in this class empties the
    // list.
    QStringList calls;

    // Affects only setWindowEnabled(true), and throws before record, so no enable entry is left
    // behind.
    bool failOnEnable = false;
    bool failOnDisable = false;
    // Calls (by bare name, without arguments) that throw WindowFailure
    // instead of being recorded, as a failing window would.
    QSet<QString> failOn;

    // Checks the two switches, records enable or disable, and only then changes the base window,
    // so a throw from any of these checks leaves the base call unmade. Listing enable or disable
    // in failOn stops it too.
    void setWindowEnabled(bool on) override;
    // Recorded as load, so failOn needs load, not onLoad, to make it throw.
    void onLoad() override { record(QStringLiteral("load")); }
    bool isMdiChild() const override;

    // Every window operation: recorded, nothing else.
    void cuePlay() override { record("cuePlay"); }
    void killauto() override { record("killauto"); }
    void backcue(int16_t cue) override { record(QStringLiteral("backcue(%1)").arg(cue)); }
    void stopallplayers() override { record("stopallplayers"); }
    // Ends the fades the shared flags say are running, as the real window
    // does; true when there was one.
    bool stopcurrentfade() override;
    // Whole numbers lose their decimals: 2.0 is recorded as fadeAllAudio(2), 2.5 as
    // fadeAllAudio(2.5).
    void fadeAllAudio(double fadeTime) override { record(QStringLiteral("fadeAllAudio(%1)").arg(fadeTime)); }
    void autoFadePlayer(double fadeTime, int16_t player) override {
        record(QStringLiteral("autoFadePlayer(%1,%2)").arg(fadeTime).arg(player));
    }
    void completeFades() override { record("completeFades"); }
    void stopFade(int16_t player) override { record(QStringLiteral("stopFade(%1)").arg(player)); }
    void updatedsplayer() override { record("updatedsplayer"); }
    void dslistselect(int16_t player) override { record(QStringLiteral("dslistselect(%1)").arg(player)); }
    // The row is only read, so the caller's variable keeps its value. The same holds for the cue
    // references below.
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void Clear_click() override { record("Clear_click"); }
    void dsplayerload() override { record("dsplayerload"); }
    void CueWave() override { record("CueWave"); }
    void Preload() override { record("Preload"); }
    void stopwave() override { record("stopwave"); }
    void SelWave() override { record("SelWave"); }
    void MMControl(int16_t control, const QString& command, const QString& fileName) override {
        // Both strings go into one arg call, which fills their markers in a single pass. With
        // chained calls, a command containing %1 would take the file name there and leave %3
        // unfilled.
        record(QStringLiteral("MMControl(%1,%2,%3)").arg(control).arg(command, fileName));
    }
    void CueMIDI() override { record("CueMIDI"); }
    void UpdateMIDI() override { record("UpdateMIDI"); }
    QString getMixerPC(int16_t& cue) override {
        record(QStringLiteral("getMixerPC(%1)").arg(cue));
        // A null string also counts as empty, so a caller testing isEmpty finds no answer here.
        return QString();
    }
    void DeleteAll() override { record("DeleteAll"); }
    void DeleteMIDIEvent(int row, int16_t& cue) override {
        record(QStringLiteral("DeleteMIDIEvent(%1,%2)").arg(row).arg(cue));
    }
    void Device_Update() override { record("Device_Update"); }
    void ALLNOTESOFF() override { record("ALLNOTESOFF"); }
    void MIDISendMMC(int16_t command) override { record(QStringLiteral("MIDISendMMC(%1)").arg(command)); }
    void OpenMIDI() override { record("OpenMIDI"); }
    void closeMIDI() override { record("closeMIDI"); }
    void MIDIINOpen() override { record("MIDIINOpen"); }
    void buildTCTable() override { record("buildTCTable"); }
    void UpdateMIDINames() override { record("UpdateMIDINames"); }
    void CueMSC() override { record("CueMSC"); }
    void updatemsc() override { record("updatemsc"); }
    void DeleteMSCEvent(int row, int16_t& cue) override {
        record(QStringLiteral("DeleteMSCEvent(%1,%2)").arg(row).arg(cue));
    }
    void updateSeqView() override { record("updateSeqView"); }
    void stopAllSeq() override { record("stopAllSeq"); }
    void cueDelete(const QString& player) override { record("cueDelete(" + player + ")"); }
    void cueSerial() override { record("cueSerial"); }
    void updateSerial() override { record("updateSerial"); }
    void deleteQEvent(int row, int16_t& cue) override {
        record(QStringLiteral("deleteQEvent(%1,%2)").arg(row).arg(cue));
    }
    void openSerial() override { record("openSerial"); }
    void closeSerial() override { record("closeSerial"); }
    void advance(const QString& key) override { record("advance(" + key + ")"); }
    void advanceDataOnly(const QString& key) override { record("advanceDataOnly(" + key + ")"); }
    void stopcue() override { record("stopcue"); }
    void restartcue() override { record("restartcue"); }
    void mastersendupdate() override { record("mastersendupdate"); }
    void enableMaster() override { record("enableMaster"); }
    void enableSlave() override { record("enableSlave"); }
    void disableNetwork() override { record("disableNetwork"); }
    void updateTriglist() override { record("updateTriglist"); }
    void refreshTrigList() override { record("refreshTrigList"); }
    void deletecueassign(int16_t& cue) override { record(QStringLiteral("deletecueassign(%1)").arg(cue)); }
    void fillCueNames() override { record("fillCueNames"); }
    void updateFromArray() override { record("updateFromArray"); }
    void updatedslist() override { record("updatedslist"); }
    void redrawDSlist() override { record("redrawDSlist"); }
    void updateMixer() override { record("updateMixer"); }
    void changeFader(int16_t strip, double level) override {
        record(QStringLiteral("changeFader(%1,%2)").arg(strip).arg(level));
    }
    void changePan(int16_t strip, double pan) override {
        record(QStringLiteral("changePan(%1,%2)").arg(strip).arg(pan));
    }
    void mapTest() override { record("mapTest"); }
    void UpdateComments() override { record("UpdateComments"); }
    // Parentheses inside the text do not disturb failOn: opEvent(Fade (slow)) still matches
    // opEvent.
    void opEvent(const QString& text) override { record("opEvent(" + text + ")"); }
    void HotKeyPress(int16_t keyAscii) override { record(QStringLiteral("HotKeyPress(%1)").arg(keyAscii)); }
    void updatebuttons() override { record("updatebuttons"); }
    void buildActNames() override { record("buildActNames"); }
    void updatePC() override { record("updatePC"); }

    // Plain literals choose this overload, while joined texts go to the QString one. Converting
    // first is what keeps it from calling itself. Bytes are read as Latin-1.
    void record(const char* call) { record(QString::fromLatin1(call)); }
};

// Thrown by a StubWindow told to fail. From record, its text holds the window's name and the
// refused call with its arguments; from the two switches, it says cannot enable or cannot disable.
// It can be caught as std::exception.
class WindowFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zel
