// The fake windows, and the quiet stand-ins of Fakes for tool windows in a
// binary that links the windows: a plain quiet window for a tool window
// without an interface.
#include "fakes/fakewindows.h"

#include "core/commandtable.h"
#include "core/settings.h"
#include "core/showevents.h"
#include "core/windowregistry.h"
#include "fakes/interfaces.h"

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

void Fakes::window(WindowId id) {
    registry().setFactory(id, [this, id] { return std::make_unique<FakeWindow>(id, calls_); });
    windows_.push_back(id);
}

namespace {

// The quiet window of an id whose interface fake F implements.
template <class F>
class QuietWindowOf final : public QuietWindow, public F {
public:
    QuietWindowOf(WindowId id, QStringList& log) : QuietWindow(id), F(log) {}
};

std::vector<Cmd> bindStandInCommands() {
    std::vector<Cmd> bound;
    struct Row {
        Cmd cmd;
        WindowId id;
        OpenRule rule;
    };
    static const Row kRows[] = {
        {Cmd::mnuExtTrig, WindowId::extTrig, {.focus = false}},
        {Cmd::mnuClock, WindowId::clock, {.focus = false}},
        {Cmd::mnuClockTriggers, WindowId::clockTrigger, {.focus = false}},
        {Cmd::mnuMessaging, WindowId::network, {}},
        {Cmd::mnuMidiSeq, WindowId::midiSeq, {}},
        {Cmd::mnuCueTrigTable, WindowId::cueTriggerMap, {.tick = false, .focus = false}},
    };
    for (const Row& r : kRows)
        if (!commands().bound(r.cmd)) {
            bindOpenCommand({r.cmd}, r.id, r.rule);
            // Their windows close with the show's, as their rooms have it.
            if (r.rule.tick) untickWhenWindowsClose({r.cmd});
            tickWithLayout({{r.id, r.cmd}});
            bound.push_back(r.cmd);
        }
    // The expanded view's item follows the cue list's view, as its room has it.
    if (!commands().bound(Cmd::mnuQExpand)) tickWithCueListView(Cmd::mnuQExpand);
    // The toolbar's messaging button does nothing while networking is off.
    if (!commands().bound(Cmd::tbShowMessaging)) {
        commands().bind(Cmd::tbShowMessaging, [] {
            if (!settings().nonet) openFromMenu(WindowId::network, Cmd::mnuMessaging);
        });
        bound.push_back(Cmd::tbShowMessaging);
    }
    return bound;
}

// Stands in for interface I's id if nothing registered it: a quiet window
// for a tool window, the quiet fake as the component otherwise.
template <class I>
void standInWithWindow(QStringList& quietCalls, std::vector<WindowId>& ids) {
    using Fake = typename FakeFor<I>::type;
    constexpr WindowId id = kWindowOf<I>;
    WindowRegistry& reg = registry();
    if (reg.registered(id)) return;
    // Made afresh after every reset of the registry, as a registered
    // subsystem's objects are.
    if (hasToolWindow(id))
        reg.setFactory(id, [&quietCalls, id] { return std::make_unique<QuietWindowOf<Fake>>(id, quietCalls); });
    else
        reg.setComponent(id, [&quietCalls] { return std::make_shared<Fake>(quietCalls); });
    ids.push_back(id);
}

void standInWithWindows(QStringList& quietCalls, std::vector<WindowId>& ids, std::vector<Cmd>& commands) {
    WindowRegistry& reg = registry();
    [&]<class... I>(Interfaces<I...>) { (standInWithWindow<I>(quietCalls, ids), ...); }(AllInterfaces{});
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        if (!hasToolWindow(id) || reg.registered(id)) continue;
        reg.setFactory(id, [id] { return std::make_unique<QuietWindow>(id); });
        ids.push_back(id);
    }
    commands = bindStandInCommands();
}

}  // namespace

void installWindowStandIns() { Fakes::setWindowStandIns(standInWithWindows); }

}  // namespace zel::test
