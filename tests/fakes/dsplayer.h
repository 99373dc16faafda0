/*
 * Stands in for the players by logging commands and answering queries from two public arrays the
 * test fills, fading and players. Play, stop and fade commands other than stopcurrentfade change
 * neither array, so a test sets the state the code under test should find. setPlayerMix writes
 * into players without logging, and playerState merges the two arrays. Both have 17 entries so
 * that player numbers 1 to 16 index them directly.
 */
#pragma once
#include "api/idsplayer.h"
#include "fakes/recording.h"

#include <array>

namespace zel::test {

class FakeDSplayer : public RecordingFake, public IDSplayer {
public:
    explicit FakeDSplayer(QStringList& log) : RecordingFake(WindowId::DSplayer, log) {}
    void cuePlay(int16_t cue) override { record(QStringLiteral("cuePlay(%1)").arg(cue)); }
    void killauto() override { record("killauto"); }
    void backcue(int16_t cue) override { record(QStringLiteral("backcue(%1)").arg(cue)); }
    void stopallplayers() override { record("stopallplayers"); }
    // The fades the test says are running (players 1..16).
    std::array<bool, 17> fading{};
    // Ends the running fades, as the wave players do; true when there was one.
    bool stopcurrentfade() override {
        // Logged before the flags are read, so if record throws, the fades still stand as running.
        record("stopcurrentfade");
        bool any = false;
        // The loop has no early exit, because each flag must be cleared as well as tested. With
        // fading[3] and fading[7] set, the first call returns true and the next returns false.
        for (bool& f : fading) {
            any = any || f;
            f = false;
        }
        return any;
    }
    // A query: not recorded.
    bool playerFading(int16_t player) override { return fading.at(static_cast<std::size_t>(player)); }
    void fadeAllAudio(double fadeTime) override { record(QStringLiteral("fadeAllAudio(%1)").arg(fadeTime)); }
    void smoothStop(double fadeTime) override { record(QStringLiteral("smoothStop(%1)").arg(fadeTime)); }
    void autoFadePlayer(double fadeTime, int16_t player) override {
        record(QStringLiteral("autoFadePlayer(%1,%2)").arg(fadeTime).arg(player));
    }
    void completeFades() override { record("completeFades"); }
    void stopFade(int16_t player) override { record(QStringLiteral("stopFade(%1)").arg(player)); }
    void updatedsplayer() override { record("updatedsplayer"); }
    void dslistselect(int16_t player) override { record(QStringLiteral("dslistselect(%1)").arg(player)); }
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void Clear_click() override { record("Clear_click"); }
    // The flag is written as a number, so player 2, cue 10 and true log ClearDS(2,10,1).
    void ClearDS(int16_t player, int16_t cue, bool updateWindow) override {
        record(QStringLiteral("ClearDS(%1,%2,%3)").arg(player).arg(cue).arg(updateWindow));
    }
    void dsplayerload() override { record("dsplayerload"); }
    void mixerChangeLevel(int16_t player, double level) override {
        record(QStringLiteral("mixerChangeLevel(%1,%2)").arg(player).arg(level));
    }
    void mixerChangePan(int16_t player, int16_t pan) override {
        record(QStringLiteral("mixerChangePan(%1,%2)").arg(player).arg(pan));
    }
    void mixerLinkNotPlaying(int16_t player, double level) override {
        record(QStringLiteral("mixerLinkNotPlaying(%1,%2)").arg(player).arg(level));
    }
    void mixerPanNotPlaying(int16_t player, int16_t pan) override {
        record(QStringLiteral("mixerPanNotPlaying(%1,%2)").arg(player).arg(pan));
    }
    void play_Click() override { record("play_Click"); }
    void Pause_Click() override { record("Pause_Click"); }
    void stopS_Click() override { record("stopS_Click"); }
    void pauseAll() override { record("pauseAll"); }
    void resumeAll() override { record("resumeAll"); }
    void searchforward() override { record("searchforward"); }
    void searchBack() override { record("searchBack"); }
    void StopSearch() override { record("StopSearch"); }
    void fillSnapshot(int16_t n) override { record(QStringLiteral("fillSnapshot(%1)").arg(n)); }
    void snapshotSetup(int16_t n, int16_t player) override {
        record(QStringLiteral("snapshotSetup(%1,%2)").arg(n).arg(player));
    }
    void snapshotSetupFade(int16_t n, int16_t player) override {
        record(QStringLiteral("snapshotSetupFade(%1,%2)").arg(n).arg(player));
    }
    void snapshotRestore(int16_t n) override { record(QStringLiteral("snapshotRestore(%1)").arg(n)); }
    void resetOtherPlayers(int16_t n) override { record(QStringLiteral("resetOtherPlayers(%1)").arg(n)); }
    void stopfile(int16_t player) override { record(QStringLiteral("stopfile(%1)").arg(player)); }
    // A query: not recorded.
    float playPosBytes(int16_t) override { return 0; }
    void inspectWave() override { record("inspectWave"); }

    // What each player (1..16) is doing, as the test sets it.
    std::array<PlayerState, 17> players{};
    // A query: not recorded. The fading flag is the one of fading above.
    PlayerState playerState(int16_t player) const override {
        // Player 0 and numbers above 16 get a default state rather than an exception. playerFading
        // has no such check: there 17 throws std::out_of_range, while 0 reads the spare first
        // entry.
        if (player < 1 || player > 16) return {};
        // A copy, so merging the fade below does not write back into players.
        PlayerState s = players.at(static_cast<std::size_t>(player));
        // Either source is enough to report a fade. A fading flag set in players itself outlasts
        // stopcurrentfade, which clears the fading array alone.
        s.fading = s.fading || fading.at(static_cast<std::size_t>(player));
        return s;
    }
    // Kept for the test to read back in players[p].mix: not recorded.
    void setPlayerMix(int16_t player, const PlayerMix& mix) override {
        // Replaces the mix and leaves the rest of the player's state as the test set it. The at()
        // call throws for a player outside 0 to 16.
        players.at(static_cast<std::size_t>(player)).mix = mix;
    }
};

template <>
struct FakeFor<IDSplayer> {
    using type = FakeDSplayer;
};

}  // namespace zel::test
