#include "fakes/fakes.h"

#include "core/commandtable.h"
#include "core/windowregistry.h"

#include <algorithm>

namespace zel::test {

FakeWindow::FakeWindow(WindowId id, QStringList& log) : ToolWindow(id), log_(log) {}

void FakeWindow::onLoad() { log_ << windowName(windowId()) + QStringLiteral(".load"); }

void FakeWindow::setWindowEnabled(bool on) {
    if (on && failOnEnable) throw WindowFailure("cannot enable " + windowName(windowId()).toStdString());
    if (!on && failOnDisable) throw WindowFailure("cannot disable " + windowName(windowId()).toStdString());
    log_ << windowName(windowId()) + (on ? QStringLiteral(".enable") : QStringLiteral(".disable"));
    ToolWindow::setWindowEnabled(on);
}

QuietWindow::QuietWindow(WindowId id) : ToolWindow(id) {}

bool QuietWindow::isMdiChild() const {
    switch (windowId()) {
    case WindowId::Edit:
    case WindowId::Settings:
    case WindowId::midiout:
    case WindowId::midiin:
    case WindowId::splash:
    case WindowId::operationsLog:
    case WindowId::frmAbout:
    case WindowId::gotocue: return false;
    default: return true;
    }
}

void Fakes::reset() {
    WindowRegistry& reg = registry();
    for (const auto& [id, fake] : components_) reg.setComponent(id, nullptr);
    for (WindowId id : windows_) reg.setFactory(id, nullptr);
    for (WindowId id : standIns_) {
        reg.setComponent(id, nullptr);
        reg.setFactory(id, nullptr);
    }
    for (Cmd c : standInCommands_) commands().unbind(c);
    components_.clear();
    windows_.clear();
    standIns_.clear();
    standInCommands_.clear();
    calls_.clear();
    quietCalls_.clear();
}

void Fakes::registerComponent(WindowId id, std::shared_ptr<Component> fake) {
    registry().setComponent(id, [fake] { return fake; });
    // A stand-in already made (a main window that asked for the id as it
    // loaded, say) gives way to the test's fake at once.
    if (std::find(standIns_.begin(), standIns_.end(), id) != standIns_.end()) registry().dropComponent(id);
    components_.emplace_back(id, fake);
}

void Fakes::window(WindowId id) {
    registry().setFactory(id, [this, id] { return std::make_unique<FakeWindow>(id, calls_); });
    windows_.push_back(id);
}

RecordingFake& Fakes::fake(WindowId id) {
    for (auto it = components_.rbegin(); it != components_.rend(); ++it)
        if (it->first == id) return dynamic_cast<RecordingFake&>(*it->second);
    throw std::logic_error("no fake is used for " + windowName(id).toStdString());
}

QStringList Fakes::callsTo(const QString& window) const {
    QStringList out;
    for (const QString& c : calls_)
        if (c.startsWith(window + QLatin1Char('.'))) out << c;
    return out;
}

}  // namespace zel::test
