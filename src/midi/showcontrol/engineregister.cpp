#include "midi/showcontrol/engineregister.h"

#include "core/show.h"
#include "core/showevents.h"
#include "core/windowregistry.h"
#include "midi/showcontrol/showcontrol.h"

namespace zel {

void registerShowControlEngine(WindowRegistry& reg) {
    using showcontrol::ShowControl;
    reg.setComponent(WindowId::MSC, [] { return std::make_shared<ShowControl>(); });
    // Whether or not the engine exists yet: a show can come in before the
    // first GO. One connection per process, however often this runs.
    static QMetaObject::Connection onReplaced;
    QObject::disconnect(onReplaced);
    onReplaced = QObject::connect(&showEvents(), &ShowEvents::replaced, &showEvents(),
                                  [] { showcontrol::logUnsendableSysex(show()); });
}

}  // namespace zel
