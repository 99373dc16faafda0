/*
 * Registers the sequence windows: components that hold the state, factories for the windows that
 * show it, and the menu commands. The factories and command handlers look their component up in
 * the registry only when they run, so nothing is fetched while registering. The editor window and
 * its event dialog are both given the SeqEdit component.
 */
#include "sequences/register.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/processstate.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "sequences/midiseq.h"
#include "sequences/seqmanager.h"
#include "sequences/seqmanagerview.h"
#include "sequences/seqplayerwindow.h"
#include "sequences/seqplayerwindowview.h"
#include "sequences/seqedit.h"
#include "sequences/seqeditview.h"
#include "sequences/seqeventdialog.h"
#include "sequences/seqfunctionswindow.h"
#include "sequences/seqgeneratorwindow.h"

namespace zel {

namespace {

// Needs the seqManager component to be registered as a SeqManager, which registerSeqManager does
// before it binds the commands that call this.
sequences::SeqManager& seqManagerEngine() {
    return *dynamic_cast<sequences::SeqManager*>(registry().component(WindowId::seqManager));
}

// The manager: its engine is the component, its window the view.
void registerSeqManager(WindowRegistry& reg) {
    reg.setComponent(WindowId::seqManager, [] { return std::make_shared<sequences::SeqManager>(); });
    reg.setFactory(WindowId::seqManager,
                   [] { return std::make_unique<sequences::SeqManagerView>(seqManagerEngine()); });
    // A failure in showGeneral does not keep the window from being shown. The tick comes last, so
    // it is not reached if showing the window throws.
    commands().bind(Cmd::mnuSeqMan, [] {
        attempt([] { seqManagerEngine().showGeneral(); });
        registry().setWindowShown(WindowId::seqManager, true);
        attempt([] { commands().setTicked(Cmd::mnuSeqMan, true); });
    });
    commands().bind(Cmd::tbRecordSequence, [] { seqManagerEngine().quickRecord(); });
}

}  // namespace

void registerSequences(WindowRegistry& reg) {
    using sequences::MidiSeqEngine;
    reg.setComponent(WindowId::midiSeq, [] { return std::make_shared<MidiSeqEngine>(); });
    // The pointer form of the cast gives null when the component is no MidiSeqEngine, where a
    // reference cast would throw.
    reg.setFactory(WindowId::midiSeq, [] {
        return std::make_unique<sequences::SeqPlayerWindow>(
            dynamic_cast<MidiSeqEngine*>(registry().component(WindowId::midiSeq)), sequences::playerPanel());
    });
    bindOpenCommand({Cmd::mnuMidiSeq}, WindowId::midiSeq);
    untickWhenWindowsClose({Cmd::mnuMidiSeq, Cmd::mnuSeqMan});
    tickWithLayout({{WindowId::midiSeq, Cmd::mnuMidiSeq}, {WindowId::seqManager, Cmd::mnuSeqMan}});
    addProcessReset("sequences.players", [] { sequences::resetPlayerPanel(); });
    registerSeqManager(reg);

    reg.setComponent(WindowId::SeqEdit, [] { return std::make_shared<sequences::SeqEdit>(); });
    reg.setFactory(WindowId::SeqEdit, [] {
        return std::make_unique<sequences::SeqEditView>(
            dynamic_cast<sequences::SeqEdit*>(registry().component(WindowId::SeqEdit)));
    });
    // The dialog has no component of its own here: it works on the editor's, and so on the same
    // event being edited.
    reg.setFactory(WindowId::seqDiag, [] {
        return std::make_unique<sequences::SeqEventDialog>(
            dynamic_cast<sequences::SeqEdit*>(registry().component(WindowId::SeqEdit)));
    });

    // The list editor's functions window and sweep generator.
    reg.setFactory(WindowId::midiFx, [] { return std::make_unique<sequences::midiFx>(); });
    reg.setFactory(WindowId::seqGen, [] { return std::make_unique<sequences::seqGen>(); });
}

}  // namespace zel
