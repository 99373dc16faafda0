/*
 * Filters what is typed or pasted into a player name box, checks the finished names and stores
 * them. filterText applies filterKey to each character, so both kinds of input obey the same
 * rules. savePlayerNames does not check anything itself: checkNames has to be called first.
 */
#include "audio/mixing/playernames.h"

#include "api/iclistview.h"
#include "api/idslist.h"
#include "api/idsmixer.h"
#include "core/attempt.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"

namespace zel::playernames {

std::optional<QChar> filterKey(QChar typed, int length) {
    // Tested before the length, so a full box can still be corrected.
    if (typed.unicode() == 8) return typed;
    if (length >= kLongest) return std::nullopt;
    const char16_t c = typed.unicode();
    if (c >= u'a' && c <= u'z') return QChar(char16_t(c - u'a' + u'A'));
    // The range runs one character past the digits, so a colon is taken too.
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u':')) return typed;
    return std::nullopt;
}

QString filterText(const QString& text, int length) {
    QString taken;
    for (QChar c : text) {
        if (c.unicode() == 8) continue;
        // The characters already taken count towards the limit: pasting "ab-cd" into a box holding
        // 2 gives "ABC".
        if (const auto k = filterKey(c, length + static_cast<int>(taken.size()))) taken += *k;
    }
    return taken;
}

std::optional<QString> checkNames(const Names& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty()) return QStringLiteral("Player Names cannot be left blank!");
        if (names[i].size() < 3) return QStringLiteral("Player Names must be at least 3 characters long!");
        for (std::size_t j = 0; j < names.size(); ++j)
            if (j != i && names[j] == names[i]) return QStringLiteral("Player names must be unique!");
    }
    return std::nullopt;
}

// Both values are stored before the refreshes. The mixer and the overview are only reached when
// the registry reports them shown.
void savePlayerNames(const Names& names, bool useCustom) {
    attempt([&] { show().playerNames = names; });
    attempt([&] { settings().useWaveNames = useCustom; });
    attempt([] {
        if (settings().expandedView) win<IclistView>().UpdateCuelist();
    });
    attempt([] {
        if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
    });
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().redrawDSlist();
    });
}

}  // namespace zel::playernames
