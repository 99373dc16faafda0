#pragma once
// What the cue list shows, computed from the show data alone: the cells of a
// cue row, the running order the rows follow, the texts of the status bar.
// Nothing here touches a widget, so the window and the tests share one
// implementation.

#include "core/positions.h"
#include "core/runningorder.h"
#include "core/show.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zel::cues {

// The columns of the list, in order. arraypos holds the cue's slot and is
// never visible.
enum Column : int { colMarker = 0, colCueNo, colDescription, colLink, colArraypos, colTime, colPage, colMemory };
constexpr int kColumnCount = 8;
// Header texts; the marker column has none.
QString columnHeader(int column);

// The view options a row depends on.
struct RowOptions {
    bool expandedView = false;
    bool showBoldExpanded = false;
};

// Grey text of a Jump Over cue.
inline constexpr QRgb kJumpOverGrey = qRgb(200, 200, 200);
// Text of a trigger row.
inline constexpr QRgb kTriggerRed = qRgb(255, 0, 0);

// One cue row. Mem is left to the caller: it comes from the MIDI Command
// window when the Mem column is on.
struct CueRowTexts {
    std::array<QString, kColumnCount> cells;  // marker empty
    QString key;                              // "Q" + cue number
    QColor textColour;                        // of Cue, Description, Link, Time, Page, Mem
    bool bold = false;                        // same six cells
};

// Seconds as the "Time" column writes them, in the system's number form:
// "10s", "2.5s", "0s". The one formatter of that column.
QString secondsText(float seconds);
// The link time of a row: secondsText, empty for 0.
QString linkTimeText(float seconds);
// The plain link text: the target's number, "NEXT" for a timed link to the
// next cue, else empty. A target outside the list leaves the text empty.
QString plainLinkText(const Show& s, const CueRecord& c);
// Whether any wave player of the cue follows on automatically.
bool anyAutoFollow(const Show& s, const CueRecord& c);
// The link text while a player follows on: target + "!", else "AUTO".
QString autoFollowLinkText(const Show& s, const CueRecord& c);

// Every cell, the key and the style of the row of the cue at `cue`. A step
// that cannot be carried out (a link or wave row outside the show) leaves its
// cell as it was and the others still run. Throws std::out_of_range only
// when `cue` itself is not a slot of the list.
CueRowTexts cueRowTexts(const Show& s, int16_t cue, const RowOptions& options);

// The running order (core/runningorder.h), as the cue list code names it.
using zel::BrokenChain;
using zel::ChainWalker;
using zel::runningOrder;

using zel::buildTimecodeTable;

// ---- Status bar ------------------------------------------------------------

inline constexpr char kStatusCueInitial[] = "Cue: 0.00, Page 0";
inline constexpr char kStatusTriggerInitial[] = "Trigger: None";
inline constexpr char kStatusNextInitial[] = "Next Cue: END OF SHOW";

// Panel 1, from the text of the "Selected Cue:" box.
QString statusCueText(const Show& s, const QString& selectedCueBox, int16_t selectedCue);
// Panel 2; nullopt for a trigger kind the panel does not know (it keeps its text).
std::optional<QString> statusTriggerText(const CueRecord& c, int cuePC0);
// Panel 3: the cue the next GO goes to.
QString statusNextCueText(const Show& s, const CuePositions& p);
// The cue the next GO goes to as panel 3 names it, or kEndOfChain.
int16_t statusNextCue(const Show& s, const CuePositions& p);

// The text of a trigger row ("Trig: ..."), empty for a manual cue.
QString triggerRowText(const CueRecord& c, int cuePC0);

}  // namespace zel::cues
