#pragma once
// What Pause All, the fast wind and the snapshots share: a player's data
// rate and present position, and the Multi Sync groups among a list of
// players.

#include <cstdint>
#include <vector>

namespace zel::ZelDSound {

// Bytes of sound data per second of the player's loaded file (a file held
// whole in its buffer included). Throws when the player has no buffer.
int32_t dataRate(int player);
// The play position in bytes from the start of the sound data, up to the
// play cursor.
double playPosition(int player);
// To the nearest whole number, halves to even; throws outside 32 bits.
int32_t roundEven(double x);
// The players of the list grouped by their root cue: groups in the order of
// their first member in the list, members in list order.
std::vector<std::vector<int16_t>> syncGroups(const std::vector<int16_t>& players);

}  // namespace zel::ZelDSound
