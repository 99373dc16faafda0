/*
 * Keeps the attachment state and logs each call, repeats included.
 */
#include "core/titlebar.h"

namespace zel {

void vbalTitleBarModifier::attach(std::uintptr_t hWnd) {
    attached_ = true;
    hWnd_ = hWnd;
    history_ << QStringLiteral("attach");
}

void vbalTitleBarModifier::detach() {
    // hWnd_ is kept, so attachedTo() still returns the last handle.
    attached_ = false;
    history_ << QStringLiteral("detach");
}

}  // namespace zel
