/*
 * Keeps factories, components and shown flags in arrays indexed by the window id, and leaves the
 * work on real windows to the host. Calls that need a tool window check the id first and then go
 * through windowHost(), which throws without a host; hiding and unloading test host_ themselves
 * and go on without one. Components are made and kept here, so they need no host.
 */
#include "core/windowregistry.h"

namespace zel {

WindowHost::~WindowHost() = default;

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::setFactory(WindowId id, Factory factory) { factories_[idx(id)] = std::move(factory); }

void WindowRegistry::setMainWindowFactory(MainFactory factory) { mainFactory_ = std::move(factory); }

void WindowRegistry::setComponent(WindowId id, ComponentFactory factory) {
    componentFactories_[idx(id)] = std::move(factory);
}

// Affects later creation only: a component already made stays in its slot, and component() goes on
// returning it until dropComponent() or reset().
void WindowRegistry::clearFactories() {
    for (auto& f : factories_) f = nullptr;
    for (auto& f : componentFactories_) f = nullptr;
    mainFactory_ = nullptr;
    keepsKeysAway_.fill(false);
}

WindowHost& WindowRegistry::windowHost() const {
    if (!host_) throw std::logic_error("no window host is installed: the program's windows are not linked in");
    return *host_;
}

bool WindowRegistry::registered(WindowId id) const {
    if (factories_[idx(id)] || componentFactories_[idx(id)]) return true;
    return id == WindowId::Zel && mainFactory_ != nullptr;
}

Component* WindowRegistry::component(WindowId id) {
    auto& slot = components_[idx(id)];
    // The slot is filled only once the factory has returned, so one that throws or returns null
    // leaves it empty and the next call tries again.
    if (!slot && componentFactories_[idx(id)]) slot = componentFactories_[idx(id)]();
    return slot.get();
}

void WindowRegistry::throwMismatch(WindowId id, const char* interfaceName) {
    throw WindowMismatch(windowName(id).toStdString() + " does not carry the operations asked of it (" +
                         interfaceName + ')');
}

void WindowRegistry::throwUnregistered(WindowId id) {
    throw WindowMismatch(windowName(id).toStdString() +
                         " is not registered: the register function of its subsystem was not called");
}

void WindowRegistry::checkWindowRegistered(WindowId id) const {
    if (factories_[idx(id)]) return;
    if (componentFactories_[idx(id)])
        throw WindowMismatch(windowName(id).toStdString() + " has no window registered, only its component");
    throwUnregistered(id);
}

QObject* WindowRegistry::windowObject(WindowId id) {
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    return windowHost().window(id);
}

QObject* WindowRegistry::mainWindowObject() { return windowHost().mainWindow(); }

void WindowRegistry::showWindow(WindowId id) {
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    windowHost().showWindow(id);
    // Set after the host call, so a load that throws leaves the flag as it was.
    shown_[idx(id)] = true;
}

void WindowRegistry::hideWindow(WindowId id) {
    shown_[idx(id)] = false;
    hideFrame(id);
}

void WindowRegistry::hideFrame(WindowId id) {
    if (host_) host_->hideFrame(id);
}

void WindowRegistry::unloadWindow(WindowId id) {
    // Cleared before the host runs the unload handler, so code called from there already sees the
    // window as not shown.
    shown_[idx(id)] = false;
    if (host_) host_->unloadWindow(id);
}

void WindowRegistry::focusWindow(WindowId id) {
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    windowHost().focusWindow(id);
}

void WindowRegistry::setWindowEnabled(WindowId id, bool on) {
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    windowHost().setWindowEnabled(id, on);
}

void WindowRegistry::reset() {
    // Tool windows go before the main window: deleting the main window first would take the frames
    // in its work area along, without their unload handlers.
    for (int i = 0; i < kWindowCount; ++i) unloadWindow(static_cast<WindowId>(i));
    if (host_) host_->unloadMainWindow();
    // Each unload cleared its own flag, but a later window's unload handler may have set one
    // again.
    shown_.fill(false);
    modalOpen = false;
    appClosing = false;
    // Last: the views above may read their component while they close.
    for (auto& c : components_) c.reset();
}

}  // namespace zel
