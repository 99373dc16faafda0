#pragma once
// An event row of the expanded cue list: one event of a cue, shown under the
// cue's own row. The row keeps its kind and its number within the kind as
// hidden data, so the list's handlers (click, double click, delete) and the
// owners of the events find the event again without reading the texts.

#include <QColor>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace zel::cues {

// In the order a cue's rows follow its cue row.
enum class EventKind : int { None = 0, Trigger, Media, Wave, Midi, ShowControl, Sequence, Serial };

struct EventRow {
    EventKind kind = EventKind::None;
    // Wave: the player (1..16); MIDI and show control: the ordinal in the
    // cue's chain from 0; sequence: the player (1..4); serial: the event's
    // number in the group from 1; trigger and media: 0.
    int number = 0;
    QString text;  // Description
    QRgb colour = 0;
    QString link;  // "AUTO" on an auto-following wave row, else empty
    QString key;
};

// What an event row says about itself; kind None for a cue row or no row.
struct EventRowId {
    EventKind kind = EventKind::None;
    int number = 0;
    int16_t cue = 0;
};

// Where a list row keeps its hidden kind and number (column 0).
inline constexpr int kEventKindRole = Qt::UserRole + 1;
inline constexpr int kEventNumberRole = Qt::UserRole + 2;

// A build that would need more rows than a 16-bit row index reaches.
struct ListFull : std::overflow_error {
    ListFull() : std::overflow_error("the cue list cannot hold more rows") {}
};

// The cue list's rows as the expanded view writes them. Rows count from 1.
// Operations named "may throw" fail with an exception when the row is not
// there; the writers never throw.
class EventRowList {
public:
    virtual ~EventRowList() = default;
    virtual int rowCount() const = 0;
    // Appends an empty row (no key, no text); may throw.
    virtual void appendRow() = 0;
    // Writes the cells, colours, key and hidden kind of an event row of `cue`
    // over the row; clears bold when asked. A refused key leaves the old one.
    virtual void writeEventRow(int row, int16_t cue, const EventRow& e, bool clearBold) = 0;
    // Writes the cue row (the cue list's own writer), storing its listRow.
    virtual void writeCueRow(int16_t cue, int row) = 0;
    // Gives a row a key; false when another row holds it. May throw.
    virtual bool setRowKey(int row, const QString& key) = 0;
    virtual QString rowKey(int row) const = 0;
    virtual EventRowId eventRowAt(int row) const = 0;
    // May throw.
    virtual void removeLastRow() = 0;
    virtual void selectRow(int row) = 0;
    virtual void setMarker(int row, const QString& text) = 0;
};

}  // namespace zel::cues
