#include "sequences/register.h"

#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "sequences/midiseq.h"
#include "sequences/playersview.h"
#include "sequences/seqedit.h"
#include "sequences/seqeditview.h"
#include "sequences/seqeventdialog.h"
#include "sequences/seqfunctionswindow.h"
#include "sequences/seqgeneratorwindow.h"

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
    reg.setFactory(WindowId::SeqEdit, [] {
        return std::make_unique<sequences::SeqEditView>(
            dynamic_cast<sequences::SeqEdit*>(registry().component(WindowId::SeqEdit)));
    });
    reg.setFactory(WindowId::seqDiag, [] {
        return std::make_unique<sequences::SeqEventDialog>(
            dynamic_cast<sequences::SeqEdit*>(registry().component(WindowId::SeqEdit)));
    });

    // The list editor's functions window and sweep generator.
    reg.setFactory(WindowId::midiFx, [] { return std::make_unique<sequences::midiFx>(); });
    reg.setFactory(WindowId::seqGen, [] { return std::make_unique<sequences::seqGen>(); });
}

}  // namespace zel
