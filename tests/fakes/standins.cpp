// The quiet stand-ins of Fakes::standInForUnregistered: one recording fake
// per interface of api/, and a plain quiet window for a tool window without
// an interface.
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
               ISeqEdit, IseqDiag, IzoneExplorer>;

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
}

}  // namespace zel::test
