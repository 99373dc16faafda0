// The quiet stand-ins of Fakes::standInForUnregistered: one recording fake
// per interface of api/, and a plain quiet window for a tool window without
// an interface.
#include "core/commandtable.h"
#include "core/settings.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "fakes/all.h"

namespace zel::test {

namespace {

// The quiet window of an id whose interface fake F implements.
template <class F>
class QuietWindowOf final : public QuietWindow, public F {
public:
    QuietWindowOf(WindowId id, QStringList& log) : QuietWindow(id), F(log) {}
};

template <class... I>
struct Interfaces {};

// Every interface of api/ with the window it is bound to. An interface
// missing here leaves its id a plain QuietWindow (or, without a tool window,
// unregistered), and win<I>() fails with WindowMismatch.
using AllInterfaces =
    Interfaces<IbussRemap, IButtonBox, Iclist, IclockTrigger, IComments, Idslist, IDSMixer, IDSplayer, IEdit,
               IExpandedView, IextTrig, Ihotscene, Imediafiles, IMIDIControl, Imidiin, IMIDIMapper, ImidiMonitor,
               Imidiout, ImidiSeq, IMSC, Inetwork, IoperationsLog, Iserial, ISettingsDialog, Isnapshot,
               ISoundEngine, Itimecode, ItoneGenerator, Ivalidatemedia, IwaveDisplay, IWavPlayer, IZel,
               ISeqEdit, IseqDiag, IzoneExplorer, IseqManager>;

// The menu items that open a window of another room, for a binary that
// does not link that room: they open its quiet window, as its own room's
// command would open the real one.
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

}  // namespace

template <class I>
void Fakes::standIn() {
    using Fake = typename FakeFor<I>::type;
    constexpr WindowId id = kWindowOf<I>;
    WindowRegistry& reg = registry();
    if (reg.registered(id)) return;
    // Made afresh after every reset of the registry, as a registered
    // subsystem's objects are.
    if (hasToolWindow(id))
        reg.setFactory(id, [this, id] { return std::make_unique<QuietWindowOf<Fake>>(id, quietCalls_); });
    else
        reg.setComponent(id, [this] { return std::make_shared<Fake>(quietCalls_); });
    standIns_.push_back(id);
}

void Fakes::standInForUnregistered() {
    WindowRegistry& reg = registry();
    [this]<class... I>(Interfaces<I...>) { (standIn<I>(), ...); }(AllInterfaces{});
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        if (!hasToolWindow(id) || reg.registered(id)) continue;
        reg.setFactory(id, [id] { return std::make_unique<QuietWindow>(id); });
        standIns_.push_back(id);
    }
    standInCommands_ = bindStandInCommands();
}

}  // namespace zel::test
