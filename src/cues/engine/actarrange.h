#pragma once
// Reordering whole acts: the acts of the running order in the order of
// their first cue, and the running order rebuilt act by act with every cue
// renumbered 1.00, 2.00, ... Cues keep their slots, so every cue position
// stays valid.

#include "core/show.h"

#include <QString>
#include <vector>

namespace zel::cues {

// The act a cue without one is given when the acts are collected.
inline constexpr char kDefaultAct[] = "<default>";

// Each act of the running order once, in the order of its first cue; a cue
// with an empty act gets "<default>" in its record.
std::vector<QString> collectActs(Show& s = show());

// Moves the act at `index` one place towards the front (delta -1) or the
// back (+1); false, and nothing moved, at either end.
bool moveAct(std::vector<QString>& acts, int index, int delta);

// Rebuilds the running order act by act in the given order, the cues of an
// act in their running order, and numbers them 1.00, 2.00, ...
void applyActOrder(const std::vector<QString>& acts, Show& s = show());

}  // namespace zel::cues
