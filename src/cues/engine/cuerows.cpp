/*
 * Turns cue records into the texts and styles of the cue list and the status bar, without changing
 * the show. cueRowTexts assembles a row from the link, time and auto-follow helpers, while the
 * status functions work from the cue positions. triggerDetail supplies the wording that the status
 * bar and the trigger rows both prefix.
 */
#include "cues/engine/cuerows.h"

#include "core/colour.h"

#include <QLocale>

namespace zel::cues {

namespace {

// Link targets are checked with this before cueAt, so a link outside the list gives an empty text
// instead of a failed row.
bool validSlot(const Show& s, int slot) { return slot >= 0 && static_cast<std::size_t>(slot) < s.cueList.size(); }

QString timecodeText(const CueRecord& c) {
    return twoDigits(c.mtcHours) + QLatin1Char(':') + twoDigits(c.mtcMins) + QLatin1Char(':') +
           twoDigits(c.mtcSecs) + QLatin1Char(':') + twoDigits(c.mtcFrames);
}

// The trigger description shared by the trigger row and the status bar.
std::optional<QString> triggerDetail(const CueRecord& c, int cuePC0) {
    switch (c.trigType) {
    case 1: return QStringLiteral("Note ON [") + QString::number(c.trigNote) + QLatin1Char(']');
    // The offset is added for display alone: trigPC 5 with cuePC0 1 reads "MIDI PC [6]".
    case 2: return QStringLiteral("MIDI PC [") + QString::number(c.trigPC + cuePC0) + QLatin1Char(']');
    case 3: return QStringLiteral("MTC [") + timecodeText(c) + QLatin1Char(']');
    default: return std::nullopt;
    }
}

}  // namespace

QString columnHeader(int column) {
    // The order must match the Column enum, which indexes it; at() throws for a column outside the
    // table, negative ones included.
    static const std::array<QString, kColumnCount> headers = {
        QString(),           QStringLiteral("Cue"),      QStringLiteral("Description"), QStringLiteral("Link"),
        QStringLiteral("arraypos"), QStringLiteral("Time"), QStringLiteral("Page"),     QStringLiteral("Mem")};
    return headers.at(static_cast<std::size_t>(column));
}

QString linkTimeText(float seconds) { return seconds == 0 ? QString() : secondsText(seconds); }

QString secondsText(float seconds) {
    // Single precision holds seven significant digits; more would show the
    // binary rounding (2.5 but 0.1000000015).
    QLocale locale;
    // Without this, 1200 seconds could appear with a thousands separator; the decimal sign still
    // follows the locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(seconds), 'g', 7) + QLatin1Char('s');
}

QString plainLinkText(const Show& s, const CueRecord& c) {
    // A target takes precedence over the link time, so a timed link to a given cue shows that
    // cue's number and not "NEXT".
    if (c.linkTo != 0) return validSlot(s, c.linkTo) ? cueAt(s, c.linkTo).cueNumber : QString();
    if (c.linkTime != 0) return QStringLiteral("NEXT");
    return {};
}

bool anyAutoFollow(const Show& s, const CueRecord& c) {
    if (c.wavRow < 0 || c.wavRow >= s.wavEvents.size2()) return false;
    // Players count from 1, and the table's own size caps the loop in case playerCount exceeds it.
    const int last = std::min<int>(s.playerCount, s.wavEvents.size1() - 1);
    for (int player = 1; player <= last; ++player)
        if (s.wavEvents(player, c.wavRow).autoFollow) return true;
    return false;
}

QString autoFollowLinkText(const Show& s, const CueRecord& c) {
    if (c.linkTo != 0) return validSlot(s, c.linkTo) ? cueAt(s, c.linkTo).cueNumber + QLatin1Char('!') : QString();
    return QStringLiteral("AUTO");
}

CueRowTexts cueRowTexts(const Show& s, int16_t cue, const RowOptions& options) {
    const CueRecord& c = cueAt(s, cue);
    CueRowTexts row;
    row.cells[colCueNo] = c.cueNumber;
    row.cells[colDescription] = c.description;
    row.cells[colLink] = plainLinkText(s, c);
    row.cells[colTime] = linkTimeText(c.linkTime);
    row.cells[colPage] = c.page == QLatin1String("0") ? QString() : c.page;
    // Has to follow the plain link text, which it replaces: "12.50" becomes "12.50!", and "NEXT"
    // or an empty cell becomes "AUTO". The expanded view keeps the plain text.
    if (!options.expandedView && anyAutoFollow(s, c)) row.cells[colLink] = autoFollowLinkText(s, c);
    row.cells[colArraypos] = QString::number(cue);
    row.key = QLatin1Char('Q') + c.cueNumber;
    // Jump Over grey outranks both the expanded view's black and the cue's own colour.
    if (c.jumpOver) row.textColour = QColor::fromRgb(kJumpOverGrey);
    else if (options.expandedView) row.textColour = Qt::black;
    else row.textColour = colourFromShow(c.colour);
    row.bold = options.expandedView && options.showBoldExpanded;
    return row;
}

QString statusCueText(const Show& s, const QString& selectedCueBox, int16_t selectedCue) {
    return QStringLiteral("Cue: ") + selectedCueBox + QStringLiteral(", Page: ") + cueAt(s, selectedCue).page;
}

std::optional<QString> statusTriggerText(const CueRecord& c, int cuePC0) {
    // Manual is handled here because triggerDetail returns nullopt for type 0 just as it does for
    // an unknown type.
    if (c.trigType == 0) return QStringLiteral("Trigger: Manual");
    if (auto detail = triggerDetail(c, cuePC0)) return QStringLiteral("Trigger: ") + *detail;
    return std::nullopt;
}

int16_t statusNextCue(const Show& s, const CuePositions& p) {
    // A standby cue is reported as it is, even when it is marked Jump Over.
    if (p.standbySet) return p.standbyCue;
    const CueRecord& current = cueAt(s, p.currentCue);
    // The link or next cue is just the starting point; from there Jump Over cues are passed along
    // the chain, not by their links. If cue 4 is skipped and cue 5 plays, the result is 5; if all
    // the rest are skipped, it is kEndOfChain.
    int16_t candidate = current.linkTo != 0 ? current.linkTo : current.nextCue;
    ChainWalker walker(s);
    while (candidate != kEndOfChain && cueAt(s, candidate).jumpOver) candidate = walker.next(candidate);
    return candidate;
}

QString statusNextCueText(const Show& s, const CuePositions& p) {
    const int16_t next = statusNextCue(s, p);
    // kEndOfChain marks the end and is no cue to look up, so it is tested before cueAt.
    if (next == kEndOfChain) return QStringLiteral("Next Cue: END OF SHOW");
    const CueRecord& c = cueAt(s, next);
    return QStringLiteral("Next Cue: ") + c.cueNumber + QStringLiteral(", Page: ") + c.page;
}

QString triggerRowText(const CueRecord& c, int cuePC0) {
    // Unlike the status bar, a trigger row gets the same empty text for manual and unknown types.
    if (auto detail = triggerDetail(c, cuePC0)) return QStringLiteral("Trig: ") + *detail;
    return {};
}

}  // namespace zel::cues
