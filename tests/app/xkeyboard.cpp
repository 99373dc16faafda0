// Xlib's headers define names Qt uses (Bool, Status, KeyPress): this file is
// compiled on its own.
#include "app/xserver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace zel::test {

bool setKeyRepeat(const QString& display, int delayMs, int perSecond) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d) return false;
    XAutoRepeatOn(d);
    const bool set = XkbSetAutoRepeatRate(d, XkbUseCoreKbd, static_cast<unsigned>(delayMs),
                                          static_cast<unsigned>(1000 / perSecond));
    XSync(d, False);
    XCloseDisplay(d);
    return set;
}

}  // namespace zel::test
