#include "sequences/register.h"

#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "sequences/midiseq.h"
#include "sequences/playersview.h"
#include "sequences/seqedit.h"

namespace zel {

void registerSequences(WindowRegistry& reg) {
    using sequences::MidiSeqEngine;
    reg.setComponent(WindowId::midiSeq, [] { return std::make_shared<MidiSeqEngine>(); });
    reg.setFactory(WindowId::midiSeq, [] {
        return std::make_unique<sequences::SeqPlayersView>(
            dynamic_cast<MidiSeqEngine*>(registry().component(WindowId::midiSeq)));
    });
    bindOpenCommand({Cmd::mnuMidiSeq}, WindowId::midiSeq);

    reg.setComponent(WindowId::SeqEdit, [] { return std::make_shared<sequences::SeqEdit>(); });
}

}  // namespace zel
