#include "midi/showcontrol/register.h"

#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "midi/showcontrol/engineregister.h"
#include "midi/showcontrol/mscview.h"
#include "midi/showcontrol/showcontrol.h"

namespace zel {

void registerShowControl(WindowRegistry& reg) {
    using showcontrol::ShowControl;
    registerShowControlEngine(reg);
    reg.setFactory(WindowId::MSC, [] {
        return std::make_unique<showcontrol::MscView>(dynamic_cast<ShowControl*>(registry().component(WindowId::MSC)));
    });
    bindOpenCommand({Cmd::mnuShowControl}, WindowId::MSC);
    untickWhenWindowsClose({Cmd::mnuShowControl});
    tickWithLayout({{WindowId::MSC, Cmd::mnuShowControl}});
}

}  // namespace zel
