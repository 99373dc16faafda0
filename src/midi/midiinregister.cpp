#include "midi/midiinregister.h"

#include "core/commandtable.h"
#include "core/processvalues.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "midi/midiinengineregister.h"
#include "midi/midimonitor.h"
#include "midi/timecode.h"
#include "midi/timecodeview.h"

namespace zel {

namespace {

// The hidden midiin window that start-up loads among the hidden windows: it
// only makes sure the input (its operations) exists from then on.
class midiinWindow : public ToolWindow {
public:
    midiinWindow() : ToolWindow(WindowId::midiin) {}
    bool isMdiChild() const override { return false; }
    void onLoad() override { registry().component(WindowId::midiin); }
};

}  // namespace

void registerMidiIn(WindowRegistry& reg) {
    registerMidiInEngine(reg);
    reg.setFactory(WindowId::midiin, [] { return std::make_unique<midiinWindow>(); });
    reg.setFactory(WindowId::timecode, [] {
        return std::make_unique<timecode>(dynamic_cast<TimecodeEngine*>(registry().component(WindowId::timecode)));
    });
    reg.setFactory(WindowId::midiMonitor, [] { return std::make_unique<midiMonitor>(); });
    bindOpenCommand({Cmd::mnuTimecode}, WindowId::timecode);
    // The monitor comes back usable if a freeze left it disabled.
    bindOpenCommand({Cmd::mnuMidiMonitor}, WindowId::midiMonitor, {.tick = false, .reenable = true});
    untickWhenWindowsClose({Cmd::mnuTimecode, Cmd::mnuMidiMonitor});
    tickWithLayout({{WindowId::timecode, Cmd::mnuTimecode}, {WindowId::midiMonitor, Cmd::mnuMidiMonitor}});
    // The toolbar's switch for incoming triggers, ticked while they are off.
    commands().bind(Cmd::tbDisableTriggers, [] {
        bool& disabled = processValues().triggersDisabled;
        disabled = !disabled;
        commands().setTicked(Cmd::tbDisableTriggers, disabled);
    });
}

}  // namespace zel
