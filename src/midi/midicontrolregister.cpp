#include "midi/midicontrolregister.h"

#include "core/windowregistry.h"
#include "midi/keyzoneexplorer.h"
#include "midi/midicontrol.h"
#include "midi/midicontrolview.h"
#include "midi/midimapper.h"
#include "midi/midimapperview.h"
#include "midi/offsetpcdialog.h"

namespace zel {

void registerMidiControl(WindowRegistry& reg) {
    reg.setComponent(WindowId::MIDIControl, [] { return std::make_shared<MIDIControlEngine>(); });
    reg.setFactory(WindowId::MIDIControl, [] {
        return std::make_unique<MIDIControl>(dynamic_cast<MIDIControlEngine*>(registry().component(WindowId::MIDIControl)));
    });
    reg.setFactory(WindowId::offsetPC, [] { return std::make_unique<offsetPC>(); });
    // The channel descriptions' refresh runs without loading the window.
    reg.setComponent(WindowId::MIDIMapper, [] { return std::make_shared<MIDIMapperEngine>(); });
    reg.setFactory(WindowId::MIDIMapper, [] { return std::make_unique<MIDIMapper>(); });
    reg.setFactory(WindowId::zoneExplorer, [] { return std::make_unique<zoneExplorer>(); });
}

}  // namespace zel
