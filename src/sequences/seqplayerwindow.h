#pragma once
// The sequence players window's rules without its widgets: for the selected
// cue, one row per player showing what the cue makes it do, or that it
// plays now. The operator's choices in a row's action and port lists live
// here (they are what a sequence assigned from the manager takes), and the
// row's looks are computed here; the window only draws them.
//
// The action and port lists are the window's own until something is
// stored: changing the port of an assigned player stores nothing; a Stop is
// stored at once; Play or Loop is stored into an existing row (a Stop is
// removed instead); a sequence takes both lists when it is assigned.

#include "core/records.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

namespace zel::sequences {

inline constexpr int kPanelPlayers = 4;
inline const QString kStopName = QStringLiteral("-- STOP --");
inline const QString kIdleTime = QStringLiteral("00:0 / 00:0");
inline const QString kHeaderCueRefusal = QStringLiteral("Cannot add data to default header cue!");

enum class RowLook { Unassigned, AssignedPlay, AssignedStop, Playing };
// The time box's colour: dark green idle, green with a sequence to play,
// pure green while playing (the player's display tick writes its text).
enum class TimeColour { Idle, Assigned, Playing };

struct PlayerRow {
    RowLook look = RowLook::Unassigned;
    QString name;
    int16_t action = 0;  // the action list's position: 0 Play, 1 Stop, 2 Loop
    bool actionEnabled = true;
    int16_t port = 0;  // 0 A, 1 B
    bool portEnabled = true;
    bool seqEnabled = true;
    QString button = QStringLiteral("Edit");
    bool buttonEnabled = false;
    QString time = kIdleTime;
    TimeColour timeColour = TimeColour::Idle;
    bool operator==(const PlayerRow&) const = default;
};

// "00:00 / mm:ss" for a sequence of `lengthMs` (whole seconds, halves to even).
QString assignedTimeText(int32_t lengthMs);

class SeqPlayerPanel : public QObject {
    Q_OBJECT
public:
    SeqPlayerPanel();

    // Player p's row, p = 1..4.
    const PlayerRow& row(int p) const { return rows_.at(static_cast<std::size_t>(p - 1)); }
    const QString& caption() const { return caption_; }

    // Redraws every row for the selected cue; stores nothing.
    void updateSeqView();
    // The operator's choice in the action list of player p.
    void actionChosen(int16_t p, int16_t action);
    // The operator's choice in the port list: kept in the list only.
    void portChosen(int16_t p, int16_t port);
    // Stores the Stop the action list shows into the selected cue.
    void setPlayerAction(int16_t p);
    // The "Seq" button: the manager in assign mode, refused on the header cue.
    void seqAdd(int16_t p);
    // Assigns library sequence k to player p of the selected cue with the
    // action and port its lists show.
    void addSeqToPlyr(int16_t p, int16_t k);
    // "Edit" opens the assigned sequence in the list editor; "Stop" stops
    // the playing player.
    void editOrStop(int16_t p);

signals:
    void changed();

private:
    PlayerRow& at(int p) { return rows_.at(static_cast<std::size_t>(p - 1)); }
    void drawUnassigned(int p);
    void afterStore(bool had);

    std::array<PlayerRow, kPanelPlayers> rows_{};
    QString caption_;
};

// The process's panel, made on first use and reset with the room.
SeqPlayerPanel& playerPanel();
void resetPlayerPanel();

}  // namespace zel::sequences
