/*
 * Keeps the list of saved snapshots and brings one back onto the players. Slot 0 is the working
 * copy: storing clones it onto the end, so a slot number is a place in the vector and changes when
 * an earlier slot is removed. A recall prepares the players paused, starts them, redraws the open
 * windows, and only then moves the cue list and stops idle players.
 */
#include "audio/engine/snapshotlist.h"

#include "api/iclist.h"
#include "api/idslist.h"
#include "api/idsmixer.h"
#include "api/idsplayer.h"
#include "audio/engine/playerstate.h"
#include "core/attempt.h"
#include "core/runningorder.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <algorithm>

namespace zel::snapshots {

namespace {

using namespace players;

void refreshShown() {
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().updateSnapShot();
    });
    attempt([] {
        if (registry().windowShown(WindowId::DSplayer)) win<IDSplayer>().updatedsplayer();
    });
    attempt([] {
        if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
    });
}

// A deleted cue's slot may hold anything: only a cue still in the show is recalled.
bool cueInShow(int16_t cue) {
    // Position 0 is the header cue and is accepted without a search of the running order.
    if (cue == 0) return true;
    const std::vector<int16_t> order = runningOrder(show());
    return std::find(order.begin(), order.end(), cue) != order.end();
}

}  // namespace

int16_t highestSlot() { return static_cast<int16_t>(show().snapshots.size()) - 1; }

int16_t storeSnapshot() {
    auto& saved = show().snapshots;
    if (saved.empty()) saved.emplace_back();
    Snapshot copy = saved.front();
    // The size before the append is the new slot's number: with slots 0 to 2 present, the copy
    // becomes slot 3.
    const auto n = static_cast<int16_t>(saved.size());
    copy.description = QStringLiteral("Snapshot ") + QString::number(n);
    saved.push_back(std::move(copy));
    return n;
}

void removeSnapshot(int16_t k) {
    auto& saved = show().snapshots;
    if (k < 1 || ix(k) >= saved.size()) return;
    saved.erase(saved.begin() + k);
}

void renameSnapshot(int16_t k, const QString& description) {
    auto& saved = show().snapshots;
    if (k < 1 || ix(k) >= saved.size()) return;
    saved[ix(k)].description = description;
}

void setupSnapshotPlayers(int16_t n) {
    for (int16_t p = 1; p <= kPlayerCount; ++p) {
        const int16_t state = show().snapshots.at(ix(n)).players.at(ix(p)).state;
        // Idle players are passed over here; only resetOtherPlayers deals with them.
        if (state < 1 || state > 3) continue;
        attempt([&] { win<IDSplayer>().snapshotSetup(n, p); });
        // The fade comes second because snapshotSetupFade reads the paused flag that snapshotSetup
        // sets.
        if (state == 2) attempt([&] { win<IDSplayer>().snapshotSetupFade(n, p); });
    }
}

void restoreSnapshot(int16_t n, const RecallOptions& options) {
    setupSnapshotPlayers(n);
    win<IDSplayer>().snapshotRestore(n);
    refreshShown();
    const int16_t cue = show().snapshots.at(ix(n)).cue;
    const bool live = cueInShow(cue);
    if (options.recallCue && live) win<Iclist>().snapshotCuePosition(n);
    if (options.includeData && live) win<Iclist>().snapshotCueData(cue);
    if (options.resetPlayers) win<IDSplayer>().resetOtherPlayers(n);
}

void standbySnapshot(int16_t n) {
    setupSnapshotPlayers(n);
    refreshShown();
}

}  // namespace zel::snapshots
