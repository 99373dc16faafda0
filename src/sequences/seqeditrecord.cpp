// Recording from MIDI input, test playback, the sequence functions and the
// sweep generator of the list editor. Not built yet: each operation says so
// once and changes nothing.
#include "sequences/seqedit.h"

namespace zel::sequences {

struct SeqEdit::RecordState {};

SeqEdit::RecordState* SeqEdit::makeRecordState(SeqEdit&) { return new RecordState; }

void SeqEdit::RecordStateDeleter::operator()(RecordState* r) const { delete r; }

void SeqEdit::startRecInput() { notBuiltYet("recording from MIDI input"); }

void SeqEdit::recIncoming(int32_t, int32_t, int32_t, int32_t) { notBuiltYet("recording from MIDI input"); }

bool SeqEdit::seqRecording() const { return false; }

void SeqEdit::testPlay() { notBuiltYet("test playback"); }

void SeqEdit::stopPressed() { notBuiltYet("test playback"); }

void SeqEdit::stopEditTimers() {}

void SeqEdit::seqGenerate(int32_t, int32_t, int16_t, int16_t, int16_t, int16_t, bool, double) {
    notBuiltYet("the controller sweep generator");
}

void SeqEdit::openFunctions() { notBuiltYet("the sequence functions"); }

void SeqEdit::openGenerator() { notBuiltYet("the controller sweep generator"); }

}  // namespace zel::sequences
