#include "audio/engine/register.h"

#include "api/idsplayer.h"
#include "api/isnapshot.h"
#include "api/isoundengine.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/dsplayerview.h"
#include "audio/engine/snapshotview.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/processstate.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

#include <functional>
#include <initializer_list>

namespace zel {

namespace {

// The wave engine's device routines, as the sound engine the show
// lifecycle and start-up call.
class WaveSoundEngine : public Component, public ISoundEngine {
public:
    void initDirectSound() override { ZelDSound::initDirectSound(); }
    int16_t countMissingDevices() override { return ZelDSound::countMissingDevices(); }
    int16_t reInitSoundDevices() override { return ZelDSound::reInitSoundDevices(); }
    bool dsAvailable() override { return ZelDSound::dsAvailable(); }
    SoundEngineEvents& events() override { return ZelDSound::events(); }
};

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
    // The engine carries the WavPlayer window's operations; the window is its view.
    reg.setComponent(WindowId::DSplayer, [] {
        auto engine = std::make_shared<WaveEngine>();
        // Operations that set the window's controls load it, hidden.
        engine->setWindowLoader(
            [] { return dynamic_cast<PlayerWindow*>(registry().window(WindowId::DSplayer)); });
        return engine;
    });
    reg.setFactory(WindowId::DSplayer, [] {
        return std::make_unique<DSplayer>(dynamic_cast<WaveEngine*>(registry().component(WindowId::DSplayer)));
    });
    reg.setFactory(WindowId::snapshot, [] { return std::make_unique<SnapshotList>(); });
    reg.setComponent(WindowId::ZelDSound, [] { return std::make_shared<WaveSoundEngine>(); });
    bindCommands();
    // The engine's devices and buffers (closed while the platform's sound
    // system that made them is still there), the players' tables, their
    // stream state and what the last load left, as a fresh process has them.
    addProcessReset("audio.engine", [] {
        ZelDSound::releaseSoundRoot();
        ZelDSound::state() = ZelDSound::EngineState{};
        wavePlayers() = WavePlayers{};
        ZelDSound::initEngineArrays(kPlayerCount);
        ZelDSound::waveValues() = ZelDSound::WaveValues{};
    });
}

}  // namespace zel
