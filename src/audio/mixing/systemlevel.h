#pragma once
// The system level: the master output level of every wave player
// (settings().masterLevel, decibels with one decimal, 0 to -100). Each time
// the wave engine sets a player's volume it sets the system level minus the
// player's own attenuation; a move of the level re-applies the volume of
// every player that holds a buffer, so it is heard at once. While the
// outputs are muted a move only changes the level that un-muting restores.

#include <QString>

namespace zel::systemlevel {

// The read-out of a fader position (0..100): the negated attenuation with
// one decimal.
QString readout(int position);
// A fader move: the level becomes the read-out's value and is applied (or,
// while the outputs are muted, kept for the un-mute).
void moved(int position);
// Re-applies every active player's attenuation below the present level.
void apply();
// The fader position that shows a level (the inverse law, halves to even),
// kept on the fader's range.
int positionOf(double level);

}  // namespace zel::systemlevel
