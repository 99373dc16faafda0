#pragma once
// The event rows of one cue, derived from the show data alone: what each row
// shows (text, colour, link cell), its key and its kind. Nothing here touches
// a widget; the cue list writes the rows, the tests read them directly.

#include "core/show.h"
#include "cues/engine/eventrow.h"

#include <vector>

namespace zel::expanded {

using cues::EventKind;
using cues::EventRow;

inline constexpr QRgb kTriggerColour = qRgb(255, 0, 0);
inline constexpr QRgb kMediaColour = qRgb(128, 128, 0);
inline constexpr QRgb kWaveColour = qRgb(0, 0, 255);
inline constexpr QRgb kMidiColour = qRgb(192, 0, 192);
inline constexpr QRgb kShowControlColour = qRgb(255, 128, 255);
inline constexpr QRgb kSequenceColour = qRgb(255, 0, 255);
inline constexpr QRgb kSerialColour = qRgb(0, 128, 0);
inline constexpr QRgb kJumpOverColour = qRgb(150, 200, 255);

// What the rows depend on besides the show.
struct RowContext {
    bool useWaveNames = false;
    int cuePC0 = 0;
    bool dsAvailable = true;
    // The in-place refresh names Channel Pressure "Chn Pres", the full build "Chn Pr".
    bool refresh = false;
};

// "TRIG", "MP", "DS", "MID", "MSC", "SEQ", "SER".
QString kindTag(EventKind kind);
// The key of an event row: tag, number (not for trigger and media) and the
// cue's position joined with "|": "DS|1|12", "TRIG|12". Never a cue key
// ("Q...") nor a temporary key ("temp...").
QString eventKey(EventKind kind, int number, int16_t cue);

// The rows of the cue at `cue`, in the order they follow its cue row. A step
// that cannot be carried out (an event outside its pool) gives no row and the
// others still come; a chain that never ends stops after the pool's size.
// The header cue and a slot outside the list have none.
std::vector<EventRow> eventRows(const Show& s, int16_t cue, const RowContext& context);

}  // namespace zel::expanded
