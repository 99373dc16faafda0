#pragma once
// The saved snapshots (show().snapshots from slot 1 on) and their recall:
// what the WavPlayer Snapshot List does with them, apart from its controls.

#include <QString>
#include <cstdint>

namespace zel::snapshots {

// The restore's three options; every one is on when the list opens.
struct RecallOptions {
    bool recallCue = true;
    bool includeData = true;
    bool resetPlayers = true;
};

// Appends a deep copy of slot 0 named "Snapshot n"; returns n.
int16_t storeSnapshot();
// Removes saved slot k (1..), moving the later ones down; slot 0 stays.
void removeSnapshot(int16_t k);
// Names saved slot k; nothing happens when there is no such slot.
void renameSnapshot(int16_t k, const QString& description);
// The highest slot number.
int16_t highestSlot();

// Prepares every player not idle in slot n (and re-arms a stored fade).
void setupSnapshotPlayers(int16_t n);
// RESTORE of slot n: prepare, start, refresh the shown windows, then as the
// options say put the cue list on the snapshot's cue, send that cue's other
// data and stop the players idle in it. The cue is recalled only while it
// is the header cue or in the running order.
void restoreSnapshot(int16_t n, const RecallOptions& options);
// STANDBY of slot n: prepare and refresh; the players wait paused.
void standbySnapshot(int16_t n);

}  // namespace zel::snapshots
