#pragma once
// The rows of the Cue MIDI Trigger Map: which cue each Note On, program
// change and timecode fires, read from the show's trigger tables. A
// snapshot: nothing here follows later changes of the cues.

#include "core/show.h"

#include <QString>
#include <vector>

namespace zel::triggermap {

struct Row {
    QString value;
    QString cue;
    QString description;
    bool operator==(const Row&) const = default;
};

// The views build into `rows` one row at a time; a cue that is not there
// throws (std::out_of_range) and leaves the rows added so far.
// Note On: notes 0 to 127 in order, the value in three digits.
void showNoteMap(const Show& s, std::vector<Row>& rows);
// Program change: the same over the programs, shown from `cuePC0` up.
void showPCMap(const Show& s, int cuePC0, std::vector<Row>& rows);
// Timecode: the table's keys as hh:mm:ss:ff, in time order.
void showTCMap(const Show& s, std::vector<Row>& rows);

// Sorts once by a column's text: 0 Value, 1 Cue; any other key leaves the
// rows as they are.
void sortTrigMap(std::vector<Row>& rows, int key);

}  // namespace zel::triggermap
