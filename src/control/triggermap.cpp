/*
 * Turns the show's MIDI and timecode tables into rows of text, looking up each assigned cue as it
 * goes. The rows hold copies, so sorting them later needs no access to the show.
 */
#include "control/triggermap.h"

#include <algorithm>

namespace zel::triggermap {

namespace {

QString threeDigits(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }

Row rowFor(const Show& s, QString value, int cue) {
    const CueRecord& c = cueAt(s, cue);
    return {std::move(value), c.cueNumber, c.description};
}

// The member pointer picks which cue field of each entry is read, and 0 there means nothing is
// assigned. The offset shifts only the shown value: with 1, entry 0 reads "001".
void midiMap(const Show& s, int16_t MidiTrigEntry::*which, int offset, std::vector<Row>& rows) {
    rows.clear();
    for (int n = 0; n < 128; ++n) {
        const int16_t cue = s.midiTrigMap.at(static_cast<std::size_t>(n)).*which;
        if (cue != 0) rows.push_back(rowFor(s, threeDigits(n + offset), cue));
    }
}

}  // namespace

void showNoteMap(const Show& s, std::vector<Row>& rows) { midiMap(s, &MidiTrigEntry::noteCue, 0, rows); }

void showPCMap(const Show& s, int cuePC0, std::vector<Row>& rows) {
    midiMap(s, &MidiTrigEntry::pcCue, cuePC0, rows);
}

void showTCMap(const Show& s, std::vector<Row>& rows) {
    rows.clear();
    for (const auto& [key, cue] : s.tcDict.entries()) {
        const QString value = key.mid(0, 2) + u':' + key.mid(2, 2) + u':' + key.mid(4, 2) + u':' + key.mid(6, 2);
        rows.push_back(rowFor(s, value, cue));
    }
    sortTrigMap(rows, 0);
}

void sortTrigMap(std::vector<Row>& rows, int key) {
    if (key != 0 && key != 1) return;
    QString Row::*column = key == 0 ? &Row::value : &Row::cue;
    // Text order puts cue "10" before "2"; rows with equal text keep their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [column](const Row& a, const Row& b) {
        return QString::compare(a.*column, b.*column, Qt::CaseInsensitive) < 0;
    });
}

}  // namespace zel::triggermap
