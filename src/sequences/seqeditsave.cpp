// Saving the editor's sequence and handing it to the library on close.
// Not built yet: each operation says so once; a close goes through at once.
#include "sequences/seqedit.h"

namespace zel::sequences {

void SeqEdit::saveSeq() { notBuiltYet("saving a sequence"); }

void SeqEdit::saveMissingSeq(const QString&) { notBuiltYet("saving a sequence whose file is missing"); }

bool SeqEdit::saveToFile(const QString&, const QString&) {
    notBuiltYet("writing a sequence file");
    return false;
}

void SeqEdit::closeRecordNew() {
    notBuiltYet("the close of a new recording (nothing is saved)");
    closeNow();
}

void SeqEdit::closeEditSeq() {
    notBuiltYet("the close of an edited sequence (nothing is saved)");
    closeNow();
}

void SeqEdit::loadToSeqMan() { notBuiltYet("handing a new sequence to the library"); }

void SeqEdit::reloadSeqMan() { notBuiltYet("re-reading an edited sequence into the library"); }

bool SeqEdit::ZMSfilemissing(const QString&) {
    notBuiltYet("the check for a missing sequence file");
    return true;
}

}  // namespace zel::sequences
