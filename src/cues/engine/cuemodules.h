#pragma once
// The modules a cue's events go out through, as one table: which field of
// the cue says it has an event of the module, how the module fires it, and
// how the module's window shows the selected cue. Every operation that fires
// a cue's events (GO, the send, the send of the current cue, a snapshot's
// cue data) or has the module windows show the selected cue (the module
// refresh, the restart, an insert, a delete) walks this table; an output
// module added to the program is one row here, with its name in Module.
//
// A module fires the cue it is handed; the selection stays where it is.

#include "core/show.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zel::cuemodules {

enum class Module { wavePlayers, media, midi, sequences, showControl, serial, comments };

struct Row {
    Module module;
    // The cue has an event of this module; nullptr for a module that shows
    // the selected cue but fires nothing.
    bool (*hasEvent)(const CueRecord& cue);
    // Fires the cue's events of this module (the cue's slot in the table).
    void (*fire)(int16_t cue);
    // The module's window shows the selected cue.
    void (*show)();
    // Fires and shows only while the sound engine can play (the wave
    // players); the refresh after an insert or a delete shows it regardless.
    bool needsSound;
    // Where the module comes in the refresh of the module windows, and in
    // the refresh after a delete (which goes MIDI first).
    int showRank;
    int afterDeleteRank;
};

inline constexpr std::size_t kModules = 7;

// The modules in the order GO fires them.
const std::array<Row, kModules>& rows();

// The rows that fire, in GO's order.
template <class F>
void forEachFiring(F&& f) {
    for (const Row& r : rows())
        if (r.fire) f(r);
}

// The rows in the order of a refresh of the module windows, or of the one
// after a delete.
enum class ShowOrder { refresh, afterDelete };
template <class F>
void forEachShowing(ShowOrder order, F&& f) {
    std::array<const Row*, kModules> sorted{};
    std::size_t n = 0;
    for (const Row& r : rows()) sorted[n++] = &r;
    const auto rank = [order](const Row* r) { return order == ShowOrder::refresh ? r->showRank : r->afterDeleteRank; };
    std::sort(sorted.begin(), sorted.end(), [&](const Row* a, const Row* b) { return rank(a) < rank(b); });
    for (const Row* r : sorted) f(*r);
}

// The module fires for `cue` in GO: the cue has its event (and, for the
// wave players, sound is available). Throws what reading the cue throws.
bool firesFor(const Row& row, int16_t cue);

// Whether the sound engine can play.
bool soundAvailable();

// Every module window shows the selected cue, in the refresh's order (the
// wave players only while sound can play, the player overview and the live
// mixer after them); the first failure ends it and goes to the caller.
void showSelected();

}  // namespace zel::cuemodules
