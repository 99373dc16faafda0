#include "midi/midicontrolregister.h"

#include "core/windowregistry.h"
#include "midi/midicontrol.h"
#include "midi/midicontrolview.h"
#include "midi/offsetpcdialog.h"

namespace zel {

void registerMidiControl(WindowRegistry& reg) {
    reg.setComponent(WindowId::MIDIControl, [] { return std::make_shared<MIDIControlEngine>(); });
    reg.setFactory(WindowId::MIDIControl, [] {
        return std::make_unique<MIDIControl>(dynamic_cast<MIDIControlEngine*>(registry().component(WindowId::MIDIControl)));
    });
    reg.setFactory(WindowId::offsetPC, [] { return std::make_unique<offsetPC>(); });
}

}  // namespace zel
