#include "core/windowregistry.h"

#include "core/placeholders.h"
#include "platform/log.h"

#include <QMdiSubWindow>

namespace zel {

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::setFactory(WindowId id, Factory factory) { factories_[idx(id)] = std::move(factory); }

void WindowRegistry::setMainWindowFactory(MainFactory factory) { mainFactory_ = std::move(factory); }

void WindowRegistry::setComponent(WindowId id, ComponentFactory factory) {
    componentFactories_[idx(id)] = std::move(factory);
}

void WindowRegistry::clearFactories() {
    for (auto& f : factories_) f = nullptr;
    for (auto& f : componentFactories_) f = nullptr;
    mainFactory_ = nullptr;
}

bool WindowRegistry::registered(WindowId id) const {
    if (factories_[idx(id)] || componentFactories_[idx(id)]) return true;
    return id == WindowId::Zel && mainFactory_ != nullptr;
}

Component* WindowRegistry::component(WindowId id) {
    auto& slot = components_[idx(id)];
    if (!slot && componentFactories_[idx(id)]) slot = componentFactories_[idx(id)]();
    return slot.get();
}

Component* WindowRegistry::placeholder(WindowId id) {
    auto& slot = components_[idx(id)];
    if (!slot) {
        if (!hasPlaceholder(id)) throwUnregistered(id);
        slot = makePlaceholderComponent(id);
    }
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

ToolWindow* WindowRegistry::window(WindowId id) {
    auto& slot = windows_[idx(id)];
    if (slot) return slot.data();
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    if (!factories_[idx(id)] && !hasPlaceholder(id)) {
        if (componentFactories_[idx(id)])
            throw WindowMismatch(windowName(id).toStdString() + " has no window registered, only its component");
        throwUnregistered(id);
    }
    std::unique_ptr<ToolWindow> created =
        factories_[idx(id)] ? factories_[idx(id)]() : makePlaceholderWindow(id);
    // Held before the load runs, so a load handler that reaches its own
    // window through the registry gets this instance, not a second one.
    slot = created.release();
    try {
        slot->onLoad();
    } catch (...) {
        delete slot.data();
        slot = nullptr;
        throw;
    }
    return slot.data();
}

ToolWindow* WindowRegistry::loadedWindow(WindowId id) const { return windows_[idx(id)].data(); }

MainWindowBase* WindowRegistry::mainWindow() {
    if (main_) return main_.data();
    std::unique_ptr<MainWindowBase> created = mainFactory_ ? mainFactory_() : std::make_unique<MainWindowBase>();
    main_ = created.release();
    try {
        main_->onLoad();
    } catch (...) {
        delete main_.data();
        main_ = nullptr;
        throw;
    }
    return main_.data();
}

void WindowRegistry::showWindow(WindowId id) {
    ToolWindow* w = window(id);
    QWidget* frame = w;
    if (w->isMdiChild()) {
        frame = mainWindow()->addChild(w);
        w->show();
    }
    frame->show();
    shown_[idx(id)] = true;
}

void WindowRegistry::hideWindow(WindowId id) {
    shown_[idx(id)] = false;
    hideFrame(id);
}

void WindowRegistry::hideFrame(WindowId id) {
    ToolWindow* w = loadedWindow(id);
    if (!w) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->hide();
    else w->hide();
}

void WindowRegistry::unloadWindow(WindowId id) {
    shown_[idx(id)] = false;
    QPointer<ToolWindow> w = windows_[idx(id)];
    windows_[idx(id)] = nullptr;
    if (!w) return;
    try {
        w->onUnload();
    } catch (...) {
        logSkipped();
        // An unload handler that fails must not keep the window alive.
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) delete sub;
    else delete w.data();
}

void WindowRegistry::reset() {
    for (int i = 0; i < kWindowCount; ++i) unloadWindow(static_cast<WindowId>(i));
    delete main_.data();
    main_ = nullptr;
    shown_.fill(false);
    modalOpen = false;
    appClosing = false;
    // Last: the views above may read their component while they close.
    for (auto& c : components_) c.reset();
}

}  // namespace zel
