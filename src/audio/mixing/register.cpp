#include "audio/mixing/register.h"

#include "audio/mixing/bussremapview.h"
#include "audio/mixing/dsmixerview.h"
#include "audio/mixing/mixerengine.h"
#include "audio/mixing/mixerregister.h"
#include "audio/mixing/overviewview.h"
#include "audio/mixing/systemlevelview.h"
#include "audio/mixing/tonegeneratorview.h"
#include "audio/mixing/wavemapperview.h"
#include "audio/mixing/waveviewer.h"
#include "api/idslist.h"
#include "api/isoundengine.h"
#include "audio/engine/zeldsound.h"
#include "audio/mixing/overview.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

#include <utility>

namespace zel {

namespace {

// The WavPlayer Files item can be chosen while the engine can play, and
// loses its tick when the engine closed the players' windows. One reaction
// however often the room registers.
void followPlayersAvailable() {
    static QMetaObject::Connection reaction;
    QObject::disconnect(reaction);
    SoundEngineEvents& events = ZelDSound::events();
    reaction = QObject::connect(&events, &SoundEngineEvents::playersAvailable, &events, [](bool available, bool closed) {
        attempt([&] {
            if (closed) commands().setTicked(Cmd::mnuDslist, false);
            commands().setEnabled(Cmd::mnuDslist, available);
        });
    });
}

// The Progress Shows Fade item shows the setting the settings dialog may
// have changed.
void followSettings() {
    static QMetaObject::Connection reaction;
    QObject::disconnect(reaction);
    reaction = QObject::connect(&showEvents(), &ShowEvents::settingsApplied, &showEvents(), [] {
        attempt([] { commands().setTicked(Cmd::mnuWavFadeProgress, settings().dsUseProgress); });
    });
}

// The Audio and Tools menus' windows of the mixing room.
void bindWindowCommands() {
    bindOpenCommand({Cmd::mnuDSMixer, Cmd::tbShowWavMixer}, WindowId::DSMixer, {.tick = false});
    bindOpenCommand({Cmd::mnuDslist}, WindowId::dslist);
    untickWhenWindowsClose({Cmd::mnuDslist});
    tickWithLayout({{WindowId::dslist, Cmd::mnuDslist}});
    followPlayersAvailable();
    bindOpenCommand({Cmd::mnuToneGen}, WindowId::toneGenerator, {.tick = false, .focus = false});
    commands().bind(Cmd::mnuWavMapper, [] { showWithoutFlag(WindowId::waveMapper); });
    // The level control would fight the mute for the outputs' level.
    commands().bind(Cmd::mnuSysLevel, [] {
        if (ZelDSound::outputsMuted()) {
            declarations::msgBox(QStringLiteral("Un-Mute Audio Outputs to use System Level Control!"),
                                 MsgIcon::Information, MsgButtons::OK, QStringLiteral("System Level Control"));
            return;
        }
        openFromMenu(WindowId::systemLevel, Cmd::mnuSysLevel, {.tick = false, .focus = false});
    });
}

// The WavPlayer overview's pop-up menus: the rows and font of the overview,
// which belong to the show, and the commands on one player.
void bindOverviewMenus() {
    const auto redraw = [] {
        attempt([] { tickOverviewMenus(); });
        attempt([] { win<Idslist>().redrawDSlist(); });
    };
    const std::pair<Cmd, int16_t> players[] = {
        {Cmd::mnuWav4, 4}, {Cmd::mnuWav8, 8}, {Cmd::mnuWav12, 12}, {Cmd::mnuWav16, 16}};
    for (const auto& [cmd, count] : players)
        commands().bind(cmd, [count = count, redraw] {
            show().playersShown = count;
            redraw();
        });
    const std::pair<Cmd, float> fonts[] = {
        {Cmd::mnuList8, 8.0f}, {Cmd::mnuList10, 10.0f}, {Cmd::mnuList12, 12.0f}, {Cmd::mnuList14, 14.0f},
        {Cmd::mnulist18, 18.0f}};
    for (const auto& [cmd, points] : fonts)
        commands().bind(cmd, [points = points, redraw] {
            show().listFontSize = points;
            redraw();
        });
    // Nothing is redrawn: the overview reads it at its next position update.
    commands().bind(Cmd::mnuWavFadeProgress, [] {
        bool& on = settings().dsUseProgress;
        on = !on;
        commands().setTicked(Cmd::mnuWavFadeProgress, on);
    });
    followSettings();
    commands().bind(Cmd::mnuStopOver, [] { win<Idslist>().menuStop(); });
    commands().bind(Cmd::mnuPauseOver, [] { win<Idslist>().menuPause(); });
    commands().bind(Cmd::mnuFadeOver, [] { win<Idslist>().menuFade(); });
    commands().bind(Cmd::mnuCancelFadeOver, [] { win<Idslist>().cancelFade(); });
}

}  // namespace

void registerAudioMixing(WindowRegistry& reg) {
    registerMixerEngine(reg);
    reg.setFactory(WindowId::DSMixer, [] {
        return std::make_unique<DSMixer>(dynamic_cast<MixerEngine*>(registry().component(WindowId::DSMixer)));
    });
    reg.setFactory(WindowId::systemLevel, [] { return std::make_unique<systemLevel>(); });
    reg.setFactory(WindowId::waveDisplay, [] { return std::make_unique<waveDisplay>(); });
    reg.setFactory(WindowId::bussRemap, [] { return std::make_unique<bussRemap>(); });
    reg.setFactory(WindowId::waveMapper, [] { return std::make_unique<waveMapper>(); });
    reg.setFactory(WindowId::toneGenerator, [] { return std::make_unique<toneGenerator>(); });
    reg.setFactory(WindowId::dslist, [] { return std::make_unique<dslist>(); });
    registerAudioMixingCommands(reg);
}

void registerAudioMixingCommands(WindowRegistry&) {
    bindWindowCommands();
    bindOverviewMenus();
}

}  // namespace zel
