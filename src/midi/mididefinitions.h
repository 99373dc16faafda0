#pragma once
// Readable names for MIDI data, as the monitor, the editors and the printed
// cue sheet show them. Each table is indexed directly by the MIDI value and
// has one element more than its values, which stays empty, as the tables
// the windows keep do.

#include <QString>
#include <vector>

namespace zel::MIDIDefinitions {

// Controller n (0..127); empty for unnamed controllers and other values.
QString controllerName(int controller);
// Status byte n (128..255); empty for other values.
QString statusName(int status);
// Note n (0..127): pitch name with sharps, then the octave, note 60 being C3;
// empty for other values.
QString noteName(int note);

// The three tables: 129, 257 and 129 elements.
std::vector<QString> buildControllerNames();
std::vector<QString> buildStatusNames();
std::vector<QString> buildNoteNames();

}  // namespace zel::MIDIDefinitions
