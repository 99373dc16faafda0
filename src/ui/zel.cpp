#include "ui/zel.h"

#include "core/declarations.h"

namespace zel {

Zel::Zel() {
    setWindowTitle(QStringLiteral("Zel Show Control"));
    resize(1024, 720);
}

void Zel::onLoad() {
    // The load attaches the title-bar control, through the same helper that
    // re-attaches it after every message box.
    declarations::endMsgBox();
}

}  // namespace zel
