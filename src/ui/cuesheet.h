#pragma once
// The cue sheet: the whole show in running order, a cue line for every cue
// with its link, then one line for its trigger and one for each of its
// events. One walk gives both outputs, the printed sheet and the text file;
// they differ only in layout. Nothing here changes the show or touches a
// widget: the main window's commands gather the context, ask the operator
// and hand the result to the printer or the file.

#include "core/show.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace zel {

class PrintSink;

namespace cuesheet {

// What the sheet reads besides the show.
struct Context {
    QString showPath;
    int cuePC0 = 0;
    // The MIDI Command window's channel list: row n names channel n + 1 of
    // the port that window lists (program-change lines name their channel
    // from here, whatever the event's own port).
    QStringList channelRows;
    QDateTime now;
};

// One cue of the walk.
struct CueEntry {
    enum class Link { None, Target, Next };
    QString number;
    QString description;
    Link link = Link::None;
    QString linkTarget;  // the target's cue number (Link::Target)
    QString linkTime;    // "5s", "2.5s"
    QStringList lines;   // trigger and event lines, in order
};

// The cues of the running order, header first, each with its lines. The walk
// ends at 999, after as many steps as the cue list has slots (a chain that
// loops), and at a next cue outside the list. A link target or an event
// outside its table throws std::out_of_range.
std::vector<CueEntry> walk(const Show& s, const Context& c);

// The trigger and event lines of one cue.
QStringList cueLines(const Show& s, const CueRecord& cue, const Context& c);

// Seconds in their shortest form (at most seven significant digits, the
// locale's decimal separator) and "s": 5s, 2.5s.
QString linkTimeText(float seconds);
// At least two integer digits and one decimal: 05.0, 12.5, 120.0.
QString fadeTimeText(float seconds);

// Prints the sheet and ends the document; what the sink throws, and
// std::out_of_range from the walk, reach the caller with the document unended.
void print(PrintSink& sink, const Show& s, const Context& c);

// The whole text file, every line ended by CR LF.
QString text(const Show& s, const Context& c);

}  // namespace cuesheet
}  // namespace zel
