#include "app/wiring.h"

#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/clisthooks.h"
#include "ui/splash.h"
#include "ui/zel.h"

namespace zel {

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::splash, [] { return std::make_unique<frmSplash>(); });
    // After an internal error the cue list has the operator save the show
    // under a new name.
    clistHooks().saveAs = [] {
        if (Zel* z = registry().main<Zel>()) z->mnuSaveas_Click();
    };
}

}  // namespace zel
