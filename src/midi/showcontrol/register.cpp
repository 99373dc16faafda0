#include "midi/showcontrol/register.h"

#include "core/show.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "midi/showcontrol/mscview.h"
#include "midi/showcontrol/showcontrol.h"

namespace zel {

void registerShowControl(WindowRegistry& reg) {
    using showcontrol::ShowControl;
    reg.setComponent(WindowId::MSC, [] { return std::make_shared<ShowControl>(); });
    reg.setFactory(WindowId::MSC, [] {
        return std::make_unique<showcontrol::MscView>(dynamic_cast<ShowControl*>(registry().component(WindowId::MSC)));
    });
    bindOpenCommand({Cmd::mnuShowControl}, WindowId::MSC);
    untickWhenWindowsClose({Cmd::mnuShowControl});
    tickWithLayout({{WindowId::MSC, Cmd::mnuShowControl}});
    // Whether or not the engine exists yet: a show can come in before the
    // first GO. One connection per process, however often this runs.
    static QMetaObject::Connection onReplaced;
    QObject::disconnect(onReplaced);
    onReplaced = QObject::connect(&showEvents(), &ShowEvents::replaced, &showEvents(),
                                  [] { showcontrol::logUnsendableSysex(show()); });
}

}  // namespace zel
