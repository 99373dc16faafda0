#pragma once
// The "MIDI Controller Sweep Generator" dialog without its widgets: its
// controller entries, the rules of its two time fields and the parameters
// "Generate!" hands to the editor.

#include <QString>
#include <cstdint>

namespace zel::sequences::gen {

// Controller i as the list shows it: three digits, two blanks, its name,
// or "Controller i" for a controller without one ("007  Volume").
QString controllerEntry(int controller);

// A change of the seconds or ms box: the leading digits' value held to
// 0..999 (a text without digits is 0).
int fieldValue(const QString& text);
// The text a change leaves in the seconds box: "999" above 999, else as typed.
QString secondsAfterChange(const QString& text);
// The text a change leaves in the ms box: its value in plain digits.
QString msAfterChange(const QString& text);
// Whether a typed key reaches a box holding `length` characters of which
// `selected` are selected: Backspace always; nothing else once the box holds
// more than 3 with fewer than 3 selected; otherwise digits only.
bool keyPasses(QChar key, bool backspace, int length, int selected);

struct Params {
    int32_t numSteps = 0;
    int32_t sweepMs = 0;
};
// numSteps: |start - end| div step; sweepMs: seconds x 1000 + ms.
Params params(int startVal, int endVal, int step, const QString& seconds, const QString& ms);

}  // namespace zel::sequences::gen
