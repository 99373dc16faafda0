#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zel {

// The main window's title-bar control. It has no visible effect on this
// platform; it keeps the attach/detach sequence around message boxes so the
// order stays the one the rest of the program expects, and records it.
class vbalTitleBarModifier {
public:
    void attach(std::uintptr_t hWnd);
    void detach();
    bool attached() const { return attached_; }
    std::uintptr_t attachedTo() const { return hWnd_; }
    // "attach" and "detach", in the order they happened.
    const QStringList& history() const { return history_; }
    void clearHistory() { history_.clear(); }

private:
    bool attached_ = false;
    std::uintptr_t hWnd_ = 0;
    QStringList history_;
};

}  // namespace zel
