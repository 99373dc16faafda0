#pragma once
// The wave players' names: what a name box takes, the checks before the
// names are stored, and storing them with the refresh of the windows that
// show them.

#include "core/show.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

namespace zel::playernames {

using Names = std::array<QString, kPlayerNameCount>;
inline constexpr int kLongest = 5;

// A character typed into a box holding `length` characters: the character
// the box takes (letters upper-cased), or nothing when it is refused.
// Backspace is always taken.
std::optional<QChar> filterKey(QChar typed, int length);
// Text pasted or dropped into a box, passed through the filter character by
// character.
QString filterText(const QString& text, int length);
// The first failing check, box by box from player 1: its message.
std::optional<QString> checkNames(const Names& names);
// Stores the names and the choice, then refreshes the expanded cue list,
// the mixer and the overview where they show players.
void savePlayerNames(const Names& names, bool useCustom);

}  // namespace zel::playernames
