/*
 * Registers a factory that makes the settings dialog on request, and binds two commands that look
 * the dialog up when run and open it.
 */
#include "settings/register.h"

#include "api/isettingsdialog.h"
#include "core/commandtable.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "settings/settingsview.h"

namespace zel {

void registerSettings(WindowRegistry& reg) {
    reg.setFactory(WindowId::Settings, [] { return std::make_unique<Settings>(); });
    for (Cmd c : {Cmd::mnuSettings, Cmd::tbSettings})
        commands().bind(c, [] { win<ISettingsDialog>().openFromMenu(); });
}

}  // namespace zel
