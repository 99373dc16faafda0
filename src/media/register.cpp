/*
 * Ties the media windows to the window registry and their menu items to the windows. registerMedia
 * sets the engine and the window factories first and then binds the commands; the bound handlers
 * look their window up when they run, so registerMediaCommands needs no factory of this file to be
 * in place.
 */
#include "media/register.h"

#include "api/imediafiles.h"
#include "api/ivalidatemedia.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "media/mediaengineregister.h"
#include "media/mediaplayer.h"
#include "media/mediafilesview.h"
#include "media/validateview.h"
#include "media/wavplayerview.h"

namespace zel {

void registerMedia(WindowRegistry& reg) {
    registerMediaEngine(reg);
    reg.setFactory(WindowId::WavPlayer, [] {
        // The engine is looked up when the window is built, not at registration. A component of
        // another type makes the cast give null, which the window then receives.
        return std::make_unique<WavPlayer>(dynamic_cast<MediaPlayer*>(registry().component(WindowId::WavPlayer)));
    });
    reg.setFactory(WindowId::validatemedia, [] { return std::make_unique<validatemedia>(); });
    reg.setFactory(WindowId::mediafiles, [] { return std::make_unique<mediafiles>(); });
    registerMediaCommands(reg);
}

void registerMediaCommands(WindowRegistry&) {
    // Ticked before it shows: the window's load reads the tick.
    bindOpenCommand({Cmd::mnuWave, Cmd::tbShowMediaPlayer}, WindowId::WavPlayer, {.tickFirst = true});
    untickWhenWindowsClose({Cmd::mnuWave});
    tickWithLayout({{WindowId::WavPlayer, Cmd::mnuWave}});
    // The refresh follows the opening on each choice of the item, so it reaches a window that is
    // already there.
    commands().bind(Cmd::mnuMediaFiles, [] {
        openFromMenu(WindowId::mediafiles, Cmd::mnuMediaFiles, {.tick = false, .focus = false});
        win<Imediafiles>().refresh_Click();
    });
    commands().bind(Cmd::mnuCopyAudio, [] { win<Imediafiles>().justCopy(); });
    commands().bind(Cmd::mnuValidate, [] {
        win<Ivalidatemedia>().showModal();
        // Closed: unloaded, so that no later freeze or release of the windows
        // loads it again.
        registry().unloadWindow(WindowId::validatemedia);
    });
}

}  // namespace zel
