#include "audio/engine/register.h"

#include "api/idsplayer.h"
#include "api/isnapshot.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/waveengineregister.h"
#include "audio/engine/dsplayerview.h"
#include "audio/engine/snapshotview.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

#include <functional>
#include <initializer_list>

namespace zel {

namespace {

void bindEach(std::initializer_list<Cmd> cmds, const std::function<void()>& run) {
    for (Cmd c : cmds) commands().bind(c, run);
}

// The WavPlayer's menu items and toolbar buttons: its window, the snapshots,
// the commands to every player, and the outputs' mute.
void bindCommands() {
    // Ticked before it shows: the window's load reads the tick.
    bindOpenCommand({Cmd::mnuDsplayer, Cmd::tbShowWavPlayer}, WindowId::DSplayer, {.tickFirst = true});
    untickWhenWindowsClose({Cmd::mnuDsplayer});
    tickWithLayout({{WindowId::DSplayer, Cmd::mnuDsplayer}});
    commands().bind(Cmd::mnuSnapshots, [] { showWithoutFlag(WindowId::snapshot); });
    // The camera button: a snapshot of the players, shown in the list.
    commands().bind(Cmd::tbSnapshot, [] {
        win<Isnapshot>().takeSnapShot();
        attempt([] { registry().setWindowShown(WindowId::snapshot, false); });
    });
    bindEach({Cmd::mnuPauseWav, Cmd::tbPauseAll}, [] { win<IDSplayer>().pauseAll(); });
    bindEach({Cmd::mnuResumeWav, Cmd::tbResumeAll}, [] { win<IDSplayer>().resumeAll(); });
    bindEach({Cmd::mnuStopDS, Cmd::tbStopAll}, [] { win<IDSplayer>().stopallplayers(); });
    bindEach({Cmd::mnuCompFades, Cmd::tbCompleteFades}, [] { win<IDSplayer>().completeFades(); });
    bindEach({Cmd::mnuFadeAll, Cmd::tbFadeAll}, [] {
        constexpr double kFadeAllSeconds = 12.0;
        win<IDSplayer>().fadeAllAudio(kFadeAllSeconds);
    });
    // Mutes every output or takes the mute back; the button is ticked while
    // the outputs are muted.
    commands().bind(Cmd::tbMute, [] {
        if (ZelDSound::outputsMuted()) ZelDSound::unmuteOutputs();
        else ZelDSound::muteOutputs();
        commands().setTicked(Cmd::tbMute, ZelDSound::outputsMuted());
    });
}

}  // namespace

void registerAudioEngine(WindowRegistry& reg) {
    registerWaveEngine(reg);
    reg.setFactory(WindowId::DSplayer, [] {
        return std::make_unique<DSplayer>(dynamic_cast<WaveEngine*>(registry().component(WindowId::DSplayer)));
    });
    reg.setFactory(WindowId::snapshot, [] { return std::make_unique<SnapshotList>(); });
    bindCommands();
}

}  // namespace zel
