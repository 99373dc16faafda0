/*
 * Puts a test's fakes into the window registry and takes them out again. What was registered is
 * noted in member lists; reset walks those lists to undo it and then empties them along with the
 * logs.
 */
#include "fakes/fakes.h"

#include "core/commandtable.h"
#include "core/windowregistry.h"

#include <algorithm>

namespace zel::test {

Fakes::WindowStandIns Fakes::windowStandIns_ = nullptr;

void Fakes::setWindowStandIns(WindowStandIns standIns) { windowStandIns_ = standIns; }

void Fakes::reset() {
    WindowRegistry& reg = registry();
    for (const auto& [id, fake] : components_) reg.setComponent(id, nullptr);
    for (WindowId id : windows_) reg.setFactory(id, nullptr);
    // The list does not tell whether an id got a component or a window, so both are withdrawn.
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
    // The lambda shares ownership and returns the same object at each request, so references
    // handed out by use keep pointing at the registered fake.
    registry().setComponent(id, [fake] { return fake; });
    // A stand-in already made (a main window that asked for the id as it
    // loaded, say) gives way to the test's fake at once.
    if (std::find(standIns_.begin(), standIns_.end(), id) != standIns_.end()) registry().dropComponent(id);
    components_.emplace_back(id, fake);
}

RecordingFake& Fakes::fake(WindowId id) {
    // Searched from the back, so the latest fake registered for an id wins.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it)
        if (it->first == id) return dynamic_cast<RecordingFake&>(*it->second);
    throw std::logic_error("no fake is used for " + windowName(id).toStdString());
}

QStringList Fakes::callsTo(const QString& window) const {
    QStringList out;
    // The dot ends the name, so asking for clock does not match clockTrigger entries.
    for (const QString& c : calls_)
        if (c.startsWith(window + QLatin1Char('.'))) out << c;
    return out;
}

}  // namespace zel::test
