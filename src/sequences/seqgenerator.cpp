/*
 * Turns the sweep dialog's inputs into controller list entries, held time texts and the step count
 * and duration for the editor. The functions keep no state, and the time rules all read their text
 * through leadingDigits.
 */
#include "sequences/seqgenerator.h"

#include "midi/mididefinitions.h"

#include <algorithm>
#include <cstdlib>

namespace zel::sequences::gen {

QString controllerEntry(int controller) {
    const QString number = QStringLiteral("%1").arg(controller, 3, 10, QLatin1Char('0'));
    const QString name = MIDIDefinitions::controllerName(controller);
    if (name.isEmpty()) return number + QStringLiteral("  Controller ") + QString::number(controller);
    return number + QStringLiteral("  ") + name;
}

namespace {
// The value of the text's leading digits (0 without any), held below a million.
int64_t leadingDigits(const QString& text) {
    int64_t v = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') break;
        // The cap keeps a long run of digits from overflowing, yet stays above 999 so that callers
        // still see the limit was passed.
        v = std::min<int64_t>(v * 10 + (c.unicode() - u'0'), 1000000);
    }
    return v;
}
}  // namespace

int fieldValue(const QString& text) { return static_cast<int>(std::min<int64_t>(leadingDigits(text), 999)); }

QString secondsAfterChange(const QString& text) { return leadingDigits(text) > 999 ? QStringLiteral("999") : text; }

QString msAfterChange(const QString& text) { return QString::number(fieldValue(text)); }

bool keyPasses(QChar key, bool backspace, int length, int selected) {
    if (backspace) return true;
    if (length > 3 && selected < 3) return false;
    return key >= u'0' && key <= u'9';
}

Params params(int startVal, int endVal, int step, const QString& seconds, const QString& ms) {
    Params p;
    // 100 down to 0 by 5 gives 20 steps; 0 to 127 by 10 gives 12, the remainder being dropped. A
    // step of 0 or less gives 0 instead of dividing.
    p.numSteps = step > 0 ? std::abs(startVal - endVal) / step : 0;
    p.sweepMs = fieldValue(seconds) * 1000 + fieldValue(ms);
    return p;
}

}  // namespace zel::sequences::gen
