/*
 * Turns moves on the mixer strips into changes of the wave players and their cues, and brings the
 * players' state back onto the strips. A hand move enters at setFader or setPan, whose move
 * handlers write to the cue with Link on and to the player's output with Link off. The refresh in
 * updateChannel runs the other way, with updatingStrips_ set so that nothing it shows is sent back
 * as a move. Mute and solo silence the output, while the level to return to waits in the player's
 * PlayerMix. Strips count from 0, players from 1.
 */
#include "audio/mixing/mixerengine.h"

#include "api/iclist.h"
#include "api/idslist.h"
#include "api/idsplayer.h"
#include "api/iexpandedview.h"
#include "audio/engine/levellaw.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

const QString kNone = QStringLiteral("--");
const QString kNoFile = QStringLiteral("<No File Playing>");

// The players are the wave engine's: read and set through its interface.
PlayerState stateOf(int p) { return win<IDSplayer>().playerState(static_cast<int16_t>(p)); }
// The mix comes back by value, so a change to it reaches the player only when it is handed to
// setMixOf.
PlayerMix mixOf(int p) { return stateOf(p).mix; }
void setMixOf(int p, const PlayerMix& m) { win<IDSplayer>().setPlayerMix(static_cast<int16_t>(p), m); }
bool isActive(int p) { return stateOf(p).active; }
// A player without an output has no level to set: its next start sets it.
bool hasOutput(int p) { return stateOf(p).hasOutput; }
int16_t wavRowOfCue(int16_t cue) { return cueAt(cue).wavRow; }
const WavEvent& eventOf(int p, int16_t row) { return show().wavEvents(p, row); }

}  // namespace

// nearbyint follows the current floating-point rounding mode, which by default sends ties to the
// even number: 62.5 gives 62 and 63.5 gives 64.
int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

QString mixerLevelText(double faderPosition) {
    double db = -ZelDSound::faderToDB(faderPosition);
    if (db == 0) db = 0;  // no "-0.0"
    return QString::number(db, 'f', 1);
}

QString mixerPanText(int pan) {
    if (pan == 0) return QStringLiteral("<C>");
    return pan < 0 ? QStringLiteral("L%1").arg(-pan) : QStringLiteral("R%1").arg(pan);
}

MixerEngine::MixerEngine() {
    redraw_ = platform().timers().createCountdown();
    redraw_->setDuration(kRedrawDelayMs);
    redraw_->setInterval(50);
    redraw_->setExpiredHandler([this] { redrawCues(); });
}

// Defined here and not in the header, because unique_ptr needs the complete Countdown type to
// delete it and the header only declares it.
MixerEngine::~MixerEngine() = default;

// ---- Window lifecycle ------------------------------------------------------

void MixerEngine::open() {
    redraw_->stop();
    redrawPlayers_.clear();
    strips_ = {};
    muteOffLit_ = soloOffLit_ = false;
    updatingStrips_ = false;
    open_ = true;
    // The faders must be filled before reapplyMutes, since mutePlayer copies each fader into the
    // player's kept level and a fresh strip stands at 0, which is full level.
    updateMixer();
    registry().setWindowShown(WindowId::DSMixer, true);
    reapplyMutes();
    link_ = true;
    emit panelChanged();
    // With Link now on, this second pass lets idle strips show the selected cue's title, level and
    // pan.
    updateMixer();
}

void MixerEngine::close() {
    registry().setWindowShown(WindowId::DSMixer, false);
    soloOffClick();
    redraw_->stop();
    redrawPlayers_.clear();
    open_ = false;
}

// ---- Level and pan ---------------------------------------------------------

void MixerEngine::setFader(int index, int position) {
    if (index < 0 || index >= kStrips) return;
    position = std::clamp(position, 0, 100);
    MixerStrip& s = at(index);
    // An unchanged position runs no move handling and leaves the box as it is. Fresh strips allow
    // this because their default texts already match fader 0 and pan 0.
    if (s.fader == position) return;
    s.fader = position;
    // The box reads what the slider shows, moved by hand or by a refresh.
    s.dbText = mixerLevelText(s.fader);
    // A move from code tells the window when the whole change is done.
    if (!updatingStrips_) faderMoved(index);
}

void MixerEngine::setPan(int index, int value) {
    if (index < 0 || index >= kStrips) return;
    value = std::clamp(value, -100, 100);
    MixerStrip& s = at(index);
    if (s.pan == value) return;
    s.pan = value;
    s.panText = mixerPanText(s.pan);
    if (!updatingStrips_) panMoved(index);
}

void MixerEngine::faderMoved(int index) {
    if (updatingStrips_ || index < 0 || index >= kStrips) return;
    const int p = index + 1;
    MixerStrip& s = at(index);
    const double attenuation = ZelDSound::faderToDB(s.fader);
    PlayerMix m = mixOf(p);
    m.level = s.fader;
    // Stored in both modes and before anything else, because restoreOutput takes the level from
    // the mix when a mute or solo ends.
    setMixOf(p, m);
    if (link_) {
        markSavedLevel(index);
        attempt([&] { linkLevelToCue(p); });
    } else if (!m.silenced() && hasOutput(p)) {
        // A muted or solo-silenced player keeps its silence; the level waits
        // in its kept level for the unmute or unsolo.
        attempt([&] { ZelDSound::setPlayerLevel(attenuation, p); });
    }
    // The state is read afresh, as the calls above may have changed it. A hand move on a fading
    // player ends the fade.
    if (stateOf(p).fading) {
        attempt([&] { win<IDSplayer>().stopFade(static_cast<int16_t>(p)); });
        if (registry().windowShown(WindowId::dslist)) attempt([] { win<Idslist>().updatedslist(); });
    }
    if (settings().expandedView) {
        redrawPlayers_.insert(p);
        redraw_->start();  // every move postpones the redraw
    }
    stripDone(index);
}

void MixerEngine::panMoved(int index) {
    if (updatingStrips_ || index < 0 || index >= kStrips) return;
    const int p = index + 1;
    MixerStrip& s = at(index);
    // Pan has no kept copy in the mix, and unlike the level it goes out even to a muted or
    // solo-silenced player.
    if (link_) attempt([&] { linkPanToCue(p); });
    else if (hasOutput(p)) attempt([&] { ZelDSound::setPlayerPan(static_cast<int16_t>(s.pan), p); });
    stripDone(index);
}

void MixerEngine::centrePan(int index) {
    if (index < 0 || index >= kStrips) return;
    setPan(index, 0);
}

void MixerEngine::markSavedLevel(int index) {
    MixerStrip& s = at(index);
    s.markStart = s.fader;
    s.savedText = s.dbText;
    stripDone(index);
}

// An active player and an idle one take different calls into the player window. An active player
// whose strip shows no cue yet has nothing to link to, so the move stays on the strip.
void MixerEngine::linkLevelToCue(int p) {
    const MixerStrip& s = at(p - 1);
    if (isActive(p)) {
        if (s.cueText == kNone) return;
        win<IDSplayer>().mixerChangeLevel(static_cast<int16_t>(p), s.fader);
    } else {
        win<IDSplayer>().mixerLinkNotPlaying(static_cast<int16_t>(p), s.fader);
    }
}

void MixerEngine::linkPanToCue(int p) {
    const MixerStrip& s = at(p - 1);
    if (isActive(p)) {
        if (s.cueText == kNone) return;
        win<IDSplayer>().mixerChangePan(static_cast<int16_t>(p), static_cast<int16_t>(s.pan));
    } else {
        win<IDSplayer>().mixerPanNotPlaying(static_cast<int16_t>(p), static_cast<int16_t>(s.pan));
    }
}

void MixerEngine::redrawCues() {
    std::set<int16_t> cues;
    // The set merges players that share a cue: if players 3 and 5 were both last acted on by cue
    // 12, that cue is redrawn once.
    for (int p : redrawPlayers_) cues.insert(stateOf(p).lastCue);
    // Emptied before the redraw calls, so a player added while they run stays pending for the next
    // countdown.
    redrawPlayers_.clear();
    for (int16_t cue : cues) attempt([cue] { win<IExpandedView>().editSpecifiedCue(cue); });
}

// ---- Link, Save, Restore, fade-out -----------------------------------------

void MixerEngine::isolateClick() {
    // Only the flag changes here. updateChannel applies the new mode to an idle strip at its next
    // refresh.
    link_ = !link_;
    emit panelChanged();
}

int16_t MixerEngine::stripRow(int p) const {
    const PlayerState ps = stateOf(p);
    return wavRowOfCue(ps.active ? ps.lastCue : cuePositions().selectedCue);
}

void MixerEngine::saveClick() {
    // One try spans the whole loop: a failure on one strip ends the save, and the strips before it
    // stay written.
    try {
        for (int index = 0; index < kStrips; ++index) {
            const int p = index + 1;
            // A refresh with Link off leaves an idle strip at "--", so such a strip is passed over
            // even though stripRow would give the selected cue's row.
            if (at(index).savedText == kNone) continue;
            // A cue without wave events has no row of its own to write to.
            const int16_t row = stripRow(p);
            if (row == 0) continue;
            markSavedLevel(index);
            WavEvent& e = show().wavEvents.edit(p, row);
            e.level = static_cast<int16_t>(at(index).fader);
            e.pan = static_cast<int16_t>(at(index).pan);
            win<IDSplayer>().updatedsplayer();
        }
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("Wave Mixer savetoarray"), QStringLiteral("Cannot save to cue array"));
    }
}

void MixerEngine::restoreClick() {
    try {
        for (int index = 0; index < kStrips; ++index) {
            const int p = index + 1;
            if (at(index).savedText == kNone) continue;
            const int16_t row = stripRow(p);
            if (row == 0) continue;
            // updatingStrips_ is clear here, so a level that differs from the fader takes the same
            // path as a hand move and reaches the player or its cue. The mark is set afterwards
            // because with Link off faderMoved leaves it alone.
            setFader(index, eventOf(p, row).level);
            markSavedLevel(index);
        }
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("Wave Mixer restore"), QStringLiteral("Cannot restore saved values!"));
    }
}

void MixerEngine::manuFadeClick(int index) {
    if (index < 0 || index >= kStrips) return;
    attempt([index] { win<IDSplayer>().autoFadePlayer(7.0, static_cast<int16_t>(index + 1)); });
}

// ---- Mute and solo ---------------------------------------------------------

void MixerEngine::silence(int p) {
    // The 100 is an attenuation, the same scale faderToDB returns, and not a fader position. The
    // mix is left untouched, so the kept level survives for restoreOutput.
    if (hasOutput(p)) attempt([p] { ZelDSound::setPlayerLevel(100, p); });
}

void MixerEngine::restoreOutput(int p) {
    // Neither mute nor solo is checked here; the callers decide whether the player may sound.
    const PlayerState ps = stateOf(p);
    if (ps.hasOutput) attempt([&] { ZelDSound::setPlayerLevel(ZelDSound::faderToDB(ps.mix.level), p); });
}

void MixerEngine::muteClick(int index) {
    if (index < 0 || index >= kStrips) return;
    const int p = index + 1;
    if (at(index).muteLit) {
        at(index).muteLit = false;
        unmutePlayer(p);
        // When the last mute lamp goes out this runs muteOffClick, which also unmutes a player
        // whose flag is set while its lamp is dark.
        checkAllMuteOff();
    } else {
        at(index).muteLit = true;
        muteOffLit_ = true;
        mutePlayer(p);
    }
    stripDone(index);
    emit panelChanged();
}

void MixerEngine::mutePlayer(int p) {
    PlayerMix m = mixOf(p);
    m.mute = true;
    m.level = at(p - 1).fader;
    setMixOf(p, m);
    // Solo wins over mute: a soloed player keeps sounding, and its mute takes hold once
    // unsoloPlayer or soloOffClick silences it.
    if (!m.solo) silence(p);
}

void MixerEngine::unmutePlayer(int p) {
    bool anySolo = false;
    // With player 2 soloed and player 5 muted, unmuting 5 only clears its flag. Its output comes
    // back when the last solo ends, because by then it is no longer muted.
    for (int i = 1; i <= kStrips; ++i) anySolo = anySolo || mixOf(i).solo;
    PlayerMix m = mixOf(p);
    if (!(anySolo && !m.solo)) restoreOutput(p);
    // Unsoloed while another player solos: it stays silenced by that solo.
    m.mute = false;
    setMixOf(p, m);
}

void MixerEngine::muteOffClick() {
    for (int index = 0; index < kStrips; ++index) {
        at(index).muteLit = false;
        if (mixOf(index + 1).mute) unmutePlayer(index + 1);
        stripDone(index);
    }
    muteOffLit_ = false;
    emit panelChanged();
}

void MixerEngine::checkAllMuteOff() {
    for (const MixerStrip& s : strips_)
        if (s.muteLit) return;
    muteOffClick();
}

void MixerEngine::soloClick(int index) {
    if (index < 0 || index >= kStrips) return;
    const int p = index + 1;
    if (at(index).soloLit) {
        unsoloPlayer(p);
        at(index).soloLit = false;
        checkAllSoloOff();
    } else {
        // The lamp is lit after soloPlayer and not before: outside add mode that method puts out
        // each lit solo lamp it meets, and its loop includes this strip too.
        soloPlayer(p);
        at(index).soloLit = true;
        soloOffLit_ = true;
    }
    stripDone(index);
    emit panelChanged();
}

void MixerEngine::soloPlayer(int p) {
    // Silences the soloed player along with the rest and brings it back after the loop. With
    // player 3 soloed and 7 clicked, 3 loses its flag, lamp and sound; in add mode 3 is skipped
    // and both sound.
    for (int i = 1; i <= kStrips; ++i) {
        PlayerMix m = mixOf(i);
        if (soloAddMode_ && m.solo) continue;
        // The fader position becomes the kept level, so the end of the solo brings back what the
        // strip shows.
        m.level = at(i - 1).fader;
        m.soloSilenced = true;
        if (!soloAddMode_) {
            m.solo = false;
            if (at(i - 1).soloLit) {
                at(i - 1).soloLit = false;
                stripDone(i - 1);
            }
        }
        setMixOf(i, m);
        silence(i);
    }
    restoreOutput(p);
    // Read again, because the loop has just written a new level and soloSilenced into this
    // player's mix.
    PlayerMix m = mixOf(p);
    m.solo = true;
    m.soloSilenced = false;
    setMixOf(p, m);
}

void MixerEngine::unsoloPlayer(int p) {
    PlayerMix m = mixOf(p);
    m.solo = false;
    // Written before the scan below, or the player would count itself as another solo.
    setMixOf(p, m);
    bool another = false;
    for (int i = 1; i <= kStrips; ++i) another = another || mixOf(i).solo;
    if (another) {
        m.soloSilenced = true;
        setMixOf(p, m);
        silence(p);
        return;
    }
    for (int i = 1; i <= kStrips; ++i) {
        PlayerMix other = mixOf(i);
        // The last solo is gone, so players that are not muted sound again, while muted ones stay
        // silent and lose only the solo mark.
        if (!other.mute) restoreOutput(i);
        other.soloSilenced = false;
        setMixOf(i, other);
    }
    // While soloed, this player sounded in spite of its mute, so the mute has to be applied now.
    if (m.mute) silence(p);
}

void MixerEngine::soloOffClick() {
    for (int i = 1; i <= kStrips; ++i) {
        at(i - 1).soloLit = false;
        PlayerMix m = mixOf(i);
        m.solo = false;
        m.soloSilenced = false;
        setMixOf(i, m);
        // Runs for all players whether or not a solo was on, so each output ends up either silent
        // by its mute or at its kept level.
        if (m.mute) silence(i);
        else restoreOutput(i);
        stripDone(i - 1);
    }
    soloOffLit_ = false;
    emit panelChanged();
}

void MixerEngine::checkAllSoloOff() {
    for (const MixerStrip& s : strips_)
        if (s.soloLit) return;
    soloOffClick();
}

void MixerEngine::soloAddClick() {
    soloAddMode_ = !soloAddMode_;
    emit panelChanged();
}

void MixerEngine::reapplyMutes() {
    // muteClick toggles by the lamp, so this needs the dark lamps open has just set; a lit one
    // would be unmuted instead.
    for (int index = 0; index < kStrips; ++index)
        if (mixOf(index + 1).mute) muteClick(index);
}

// ---- Refresh and remote drive ------------------------------------------------

void MixerEngine::updateMixer() {
    const bool names = settings().useWaveNames;
    for (int chan = 1; chan <= kStrips; ++chan) {
        // The caption first: the strip's refresh tells the window to redraw it.
        at(chan - 1).caption = names ? show().playerNames.at(static_cast<std::size_t>(chan - 1))
                                     : QStringLiteral("Player %1").arg(chan);
        updateChannel(static_cast<int16_t>(chan));
    }
    emit panelChanged();
}

void MixerEngine::updateChannel(int16_t chan) {
    if (chan < 1 || chan > kStrips) return;
    const int i = chan - 1;
    MixerStrip& s = at(i);
    // Held through all three cases below, so that setFader and setPan change the strip without
    // calling the move handlers, which would write the shown values back to the player or the cue.
    updatingStrips_ = true;
    const PlayerState ps = stateOf(chan);
    if (ps.active) {
        s.look = ps.paused ? FileLook::Paused : FileLook::Playing;
        s.fileText = ps.title;
        attempt([&] { s.cueText = cueAt(ps.lastCue).cueNumber; });
        if (ps.hasOutput) {
            // A full pan may read back beyond the slider: it shows the nearer end.
            setPan(i, roundHalfEven(ps.outputPan));
            // A silenced output does not tell the wanted level, so the strip shows the kept one: a
            // player muted at 30 stays at 30.
            setFader(i, ps.mix.silenced() ? roundHalfEven(ps.mix.level) : roundHalfEven(ps.outputLevel));
        }
        attempt([&] {
            // The mark shows the cue's stored level and not the output's. During a fade the fader
            // may stand at 45 while the mark stays at 20.
            const int level = eventOf(chan, wavRowOfCue(ps.lastCue)).level;
            s.markStart = level;
            s.savedText = mixerLevelText(level);
        });
    } else if (!link_) {
        // With Link off an idle strip follows no cue: the fader stays where it is, unless a
        // silenced player has a kept level to show, and the mark goes with it.
        s.look = FileLook::Idle;
        s.fileText = kNoFile;
        s.cueText = kNone;
        s.savedText = kNone;
        if (ps.mix.silenced()) setFader(i, roundHalfEven(ps.mix.level));
        s.markStart = s.fader;
    } else {
        s.look = FileLook::Idle;
        attempt([&] {
            // With Link on an idle strip previews what the selected cue holds for this player.
            const int16_t cue = cuePositions().selectedCue;
            const WavEvent& e = eventOf(chan, wavRowOfCue(cue));
            s.fileText = e.title.isEmpty() ? kNoFile : e.title;
            s.cueText = cueAt(cue).cueNumber;
            setFader(i, e.level);
            s.markStart = e.level;
            s.savedText = mixerLevelText(s.fader);
            setPan(i, e.pan);
        });
    }
    updatingStrips_ = false;
    stripDone(i);
}

// Moves the strip alone: the mix, the output and the cue stay as they are. The redraw signal is
// sent here because the skipped faderMoved would have sent it.
void MixerEngine::changeFader(int16_t chan, double level) {
    if (chan < 1 || chan > kStrips) return;
    updatingStrips_ = true;
    setFader(chan - 1, roundHalfEven(level));
    updatingStrips_ = false;
    stripDone(chan - 1);
}

void MixerEngine::changePan(int16_t chan, double pan) {
    if (chan < 1 || chan > kStrips) return;
    updatingStrips_ = true;
    setPan(chan - 1, roundHalfEven(pan));
    updatingStrips_ = false;
    stripDone(chan - 1);
}

void MixerEngine::setFaderLinkNP(int16_t chan, double level) {
    if (chan < 1 || chan > kStrips) return;
    updatingStrips_ = true;
    setFader(chan - 1, roundHalfEven(level));
    // Marks the new level as saved as well, and sends the strip's redraw signal, so none follows
    // here.
    markSavedLevel(chan - 1);
    updatingStrips_ = false;
}

void MixerEngine::setPanLinkNP(int16_t chan, double pan) { changePan(chan, pan); }

void MixerEngine::midiFader(int16_t controller, int16_t value) {
    if (!externalMidi_) return;
    if (controller < 1 || controller > kStrips || value < 0 || value > 127) return;
    // The controller scale runs against the fader's: 127 gives 0 (top), 0 gives 100 (silence), and
    // 64 gives 49.6, rounded to 50. The move then counts as one by hand.
    setFader(controller - 1, roundHalfEven(100.0 - value / 127.0 * 100.0));
}

void MixerEngine::setExternalMidi(bool on) {
    externalMidi_ = on;
    emit panelChanged();
}

void MixerEngine::filePlayingClick(int index) {
    if (index < 0 || index >= kStrips) return;
    WindowRegistry& reg = registry();
    if (!reg.windowShown(WindowId::DSplayer)) attempt([&reg] { reg.showWindow(WindowId::DSplayer); });
    attempt([index] { win<IDSplayer>().dslistselect(static_cast<int16_t>(index + 1)); });
}

void MixerEngine::escapeKey() { attempt([] { win<Iclist>().pressStop(); }); }

}  // namespace zel
