/*
 * Connects the CD window to the program: a factory makes the window, two commands open it, and
 * Cmd::mnuCD alone carries its tick.
 */
#include "media/cdregister.h"

#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "media/cdplayerview.h"

namespace zel {

void registerCdPlayer(WindowRegistry& reg) {
    reg.setFactory(WindowId::CDplayer, [] { return std::make_unique<CDplayer>(); });
    bindOpenCommand({Cmd::mnuCD, Cmd::tbShowCdPlayer}, WindowId::CDplayer);
    untickWhenWindowsClose({Cmd::mnuCD});
    tickWithLayout({{WindowId::CDplayer, Cmd::mnuCD}});
}

}  // namespace zel
