#pragma once
// Committing a cue from the editor: the rules that do not need the editor's
// widgets. The commit itself (Edit::ProcessAdd, ProcessInsert, ProcessEdit)
// is in cuecommit.cpp.

#include "core/show.h"

#include <QString>
#include <cstdint>

namespace zel::cuecommit {

// The cue that holds the Note On (trigType 1) or program change (2) trigger
// of that number already, when it is another cue than `self`; else 0.
int16_t triggerHolder(const Show& s, int trigType, int number, int16_t self);

// The question that a trigger held by another cue asks. `shown` is the
// number as the editor's list shows it.
QString conflictQuestion(int trigType, const QString& shown, const QString& holderNumber);

// The first slot whose number is exactly `number`, or -1.
int16_t findCueNumber(const Show& s, const QString& number);

}  // namespace zel::cuecommit
