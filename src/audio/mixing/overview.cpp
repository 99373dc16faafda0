/*
 * Keeps the texts, colours and bar positions that show what each wave player is doing, and carries
 * the drag of a wave event from one player to another within the selected cue. fill sets the
 * number of rows, updatedslist gives each row its playing or idle look, and updateposition then
 * advances the active bars, except in search mode. Player states are read afresh through IDSplayer
 * on each pass. A drag goes through press, start and drop, with complete ending one that has not
 * succeeded. The last function matches the menu ticks to the show's settings.
 */
#include "audio/mixing/overview.h"

#include "api/idsplayer.h"
#include "api/iexpandedview.h"
#include "audio/mixing/mixerengine.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/win.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"

#include <algorithm>
#include <span>
#include <charconv>
#include <cmath>

namespace zel {

namespace overview {

// Pads to at least two digits and cuts nothing off: 5 gives "05" and 125 gives "125".
QString twoDigit(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Minutes do not roll over into hours: 3700 seconds of a file of 75 minutes and 5 seconds read
// "61:40 / 75:05".
QString timeText(int64_t seconds, int lengthMins, int lengthSecs) {
    return twoDigit(seconds / 60) + QLatin1Char(':') + twoDigit(seconds % 60) + QStringLiteral(" / ") +
           twoDigit(lengthMins) + QLatin1Char(':') + twoDigit(lengthSecs);
}

float fadePercent(int fadeTick, int fadeSteps) {
    // A fade without steps counts as complete, which also keeps the division below away from zero.
    // Otherwise tick 30 of 40 gives 75.
    if (fadeSteps == 0) return 100.0f;
    const float p = static_cast<float>(fadeTick) / static_cast<float>(fadeSteps) * 100.0f;
    return std::min(p, 100.0f);
}

// A value that rounds to 0 gives an empty text, so at the very start of a fade only the percent
// sign shows; 0.5 already rounds up to 1.
QString percentText(float p) {
    const long whole = std::lround(p);
    return whole == 0 ? QString() : QString::number(whole);
}

QString fadeTimeText(float seconds) {
    char buf[32];
    // Without a format to_chars writes the shortest text that reads back as the same float: 2.5
    // gives "2.5" and 3.0 gives "3". It adds no terminating zero, hence the explicit length below.
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

PlayerState readPlayer(int p) { return win<IDSplayer>().playerState(static_cast<int16_t>(p)); }

// The order of the tests sets the priority: a player paused during a fade shows as paused, and a
// looping one that fades shows as fading.
BarLook activeLook(const PlayerState& v) {
    if (v.paused) return {kBlack, kBlack, kLightYellow, v.title + QStringLiteral(" [PAUSED]")};
    if (v.fading) return {kRed, kRed, kLightGreen, v.title + QStringLiteral(" [FADING]")};
    if (v.loop != 0) return {kBlack, kBlack, kLightGreen, v.title + QStringLiteral(" [LOOPING]")};
    return {kBlack, kBlack, kLightGreen, v.title + QStringLiteral(" [PLAYING]")};
}

IdleTexts idleTexts(const WavEvent& ev) {
    const QString none = QStringLiteral("00:00 / 00:00");
    // A play event needs a title to be shown; without one it falls to the default case and gives
    // an empty text. A fade of 2.5 seconds gives "-- FADE: 2.5s --" and "2.5s".
    if (!ev.title.isEmpty() && ev.action == kWavPlay) {
        return {ev.title + (ev.loop ? QStringLiteral("[LOOP]") : QString()),
                QStringLiteral("00:00 / ") + twoDigit(ev.lengthMins) + QLatin1Char(':') + twoDigit(ev.lengthSecs)};
    }
    switch (ev.action) {
        case kWavStop: return {QStringLiteral("-- STOP --"), none};
        case kWavFade: {
            const QString t = fadeTimeText(ev.fadeTime);
            return {QStringLiteral("-- FADE: ") + t + QStringLiteral("s --"), t + QLatin1Char('s')};
        }
        case kWavPause: return {QStringLiteral("-- PAUSE --"), none};
        case kWavResume: return {QStringLiteral("-- RESUME --"), none};
        default: return {QString(), none};
    }
}

}  // namespace overview

using namespace overview;

OverviewModel::OverviewModel() { fill(); }

// The clamp keeps player numbers within the bars that exist: a stored count of 2 gives 4.
int OverviewModel::playersShown() { return std::clamp<int>(show().playersShown, 4, kBars); }

void OverviewModel::fill() {
    const int n = playersShown();
    // Fresh rows have no file text until updatedslist runs. The other methods loop over the size
    // of rows, so a new player count reaches them only once the rows are rebuilt.
    rows.assign(static_cast<std::size_t>(n), OverviewRow{});
    for (int i = 1; i <= n; ++i) {
        row(i).name = settings().useWaveNames ? show().playerNames.at(static_cast<std::size_t>(i - 1)) : QString::number(i);
        row(i).progress = QStringLiteral("00:00 / 00:00");
    }
    ++changes;
}

void OverviewModel::resetBars() {
    for (int i = 1; i <= static_cast<int>(rows.size()); ++i) {
        set(bar(i).visible, false);
        set(bar(i).textOverBack, kBlack);
        set(bar(i).background, kWhite);
    }
}

void OverviewModel::updatedslist() {
    const int n = static_cast<int>(rows.size());
    for (int i = 1; i <= n; ++i) {
        attempt([&] {
            const PlayerState v = readPlayer(i);
            OverviewBar& b = bar(i);
            if (v.active) {
                const BarLook look = activeLook(v);
                set(b.visible, true);
                set(b.textOverBack, look.textOverBack);
                set(b.textOverBar, look.textOverBar);
                set(b.bar, look.bar);
                set(b.caption, look.caption);
                set(row(i).file, QString());
                // Leaves the lambda and not the loop, so the next player still gets its turn. The
                // file text was emptied because the bar's caption carries the title now.
                return;
            }
            set(b.visible, false);
            set(b.value, 0);
            // An idle player previews its event in the selected cue.
            const CueRecord& cue = cueAt(cuePositions().selectedCue);
            const IdleTexts t = idleTexts(show().wavEvents(i, cue.wavRow));
            set(row(i).file, t.file);
            set(row(i).progress, t.progress);
        });
    }
    attempt([&] {
        set(caption, QStringLiteral("WavPlayer File Overview - Cue ") + cueAt(cuePositions().selectedCue).cueNumber);
    });
}

void OverviewModel::updateposition() {
    // Every second call does the work: one refreshes and sets skipTick, the next only clears it.
    if (skipTick) {
        skipTick = false;
        return;
    }
    // Leaves the bars to searchUpdate. This return comes before skipTick is set, so calls during a
    // search arm no skip.
    if (searchMode) return;
    const int n = static_cast<int>(rows.size());
    for (int i = 1; i <= n; ++i) {
        attempt([&] {
            const PlayerState v = readPlayer(i);
            if (!v.active) return;
            OverviewBar& b = bar(i);
            const QString time = timeText(v.blocksPlayed, v.lengthMins, v.lengthSecs);
            if (v.fading) {
                const QString p = percentText(fadePercent(v.fadeTick, v.fadeSteps));
                // With the setting on, the percentage goes into the bar's caption and the time
                // keeps running beside it; with it off, the percentage takes the time's place.
                if (settings().dsUseProgress) {
                    set(b.caption, v.title + QStringLiteral(" [FADING ") + p + QStringLiteral("%]"));
                    set(row(i).progress, time);
                } else {
                    set(row(i).progress, p + QLatin1Char('%'));
                }
            } else {
                set(row(i).progress, time);
                if (v.paused) set(b.caption, v.title + QStringLiteral(" [PAUSED]"));
            }
            // The bar is scaled in bytes of the play length, and a position at or past the end is
            // held at the maximum.
            const auto maximum = static_cast<int32_t>(roundHalfEven(v.playLengthBytes));
            set(b.maximum, maximum);
            set(b.value, v.playPosBytes >= v.playLengthBytes ? b.maximum
                                                             : static_cast<int32_t>(roundHalfEven(v.playPosBytes)));
        });
    }
    skipTick = true;
}

// Here s is a position on the bar's byte scale and c the elapsed seconds. The bound is kBars and
// not the row count, because a bar exists for players that are not shown too.
void OverviewModel::searchUpdate(int p, int32_t s, int32_t c) {
    if (p < 1 || p > kBars) return;
    OverviewBar& b = bar(p);
    set(b.bar, kOrange);
    const PlayerState v = readPlayer(p);
    set(b.maximum, static_cast<int32_t>(roundHalfEven(v.playLengthBytes)));
    set(b.value, v.playLengthBytes > static_cast<float>(s) ? s : b.maximum);
    // A wound player above the shown ones has no row for its time.
    if (p <= static_cast<int>(rows.size())) set(row(p).progress, timeText(c, v.lengthMins, v.lengthSecs));
}

void OverviewModel::selectLook(int n, const QColor& highlight) {
    // Clearing first leaves at most one row highlighted; an n outside the rows, such as 0, just
    // removes the highlight.
    plainLook();
    if (n < 1 || n > static_cast<int>(rows.size())) return;
    set(bar(n).background, highlight);
    set(bar(n).textOverBack, kWhite);
}

void OverviewModel::plainLook() {
    for (int i = 1; i <= static_cast<int>(rows.size()); ++i) {
        set(bar(i).background, kWhite);
        set(bar(i).textOverBack, kBlack);
    }
}

bool OverviewDrag::press(bool shift, bool ctrl, bool alt) {
    // While a shown player is active nothing new is armed, and the caller gets the state as it
    // stood.
    const int n = OverviewModel::playersShown();
    IDSplayer& players = win<IDSplayer>();
    for (int p = 1; p <= n; ++p)
        if (players.playerState(static_cast<int16_t>(p)).active) return armed;
    armed = true;
    // Only Shift on its own asks for a copy. The choice holds until a successful drop or complete
    // resets it.
    if (shift && !ctrl && !alt) copyMode = true;
    return armed;
}

void OverviewDrag::start(int selectedRow) {
    dragSource = static_cast<int16_t>(selectedRow);
    dragActive = true;
}

OverviewDrag::Result OverviewDrag::drop(int target) {
    // A drop refused by the checks in movedsdata leaves the drag running, so complete must still
    // end it.
    if (!dragActive) return Result::Refused;
    try {
        return movedsdata(target);
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError("dslist movedsdata", "Unable to move data correctly");
        return Result::Refused;
    }
}

OverviewDrag::Result OverviewDrag::movedsdata(int target) {
    const int16_t cue = cuePositions().selectedCue;
    const int16_t row = cueAt(cue).wavRow;
    const int source = dragSource;
    if (isEmptyWavEvent(show().wavEvents(source, row))) return Result::Refused;
    if (target < 1 || target == source) return Result::Refused;
    const bool occupied = !isEmptyWavEvent(show().wavEvents(target, row));
    if (occupied) {
        const MsgAnswer a = declarations::msgBox(QStringLiteral("Player already contains data. Overwrite?"),
                                                 MsgIcon::Question, MsgButtons::YesNo,
                                                 QStringLiteral("Zel Wave Playback"));
        if (a != MsgAnswer::Yes) return Result::Refused;
        // A GO while the question was open moved the selection: the row
        // read before it no longer belongs to the selected cue.
        if (cuePositions().selectedCue != cue) return Result::Refused;
    }
    // The target receives the whole event first; a move then blanks the source, while a copy
    // leaves it alone.
    WavEvent& from = show().wavEvents.edit(source, row);
    show().wavEvents.edit(target, row) = from;
    // Kept in a local because copyMode is reset before the result is chosen.
    const bool copy = copyMode;
    if (!copy) {
        // A play action with an empty title is the blank state, for which idleTexts shows no file
        // text.
        from.action = kWavPlay;
        from.title.clear();
        from.path.clear();
        from.fadeTime = 0;
        from.lengthSecs = from.lengthMins = 0;
        from.loop = false;
        from.pan = from.level = from.output = 0;
        from.autoFollow = false;
        from.multiSync = false;
    }
    // Cleared before the calls below, so that complete returns at once and does not select another
    // row over the target.
    dragActive = false;
    attempt([&] { win<IDSplayer>().dslistselect(static_cast<int16_t>(target)); });
    attempt([] { win<IDSplayer>().updatedsplayer(); });
    if (settings().expandedView) {
        // The cue's event rows follow its count of events: a copy onto an
        // empty player adds one, a move onto an occupied one loses one.
        attempt([&] {
            // The other two cases keep the count: a copy onto an occupied player replaces an
            // event, and a move onto an empty one takes one away and adds one. Both need only a
            // redraw.
            IExpandedView& ex = win<IExpandedView>();
            if (copy == occupied) ex.editexpanded();
            else if (copy) ex.addexpanded();
            else ex.delexpanded();
        });
    }
    copyMode = false;
    return copy ? Result::Copied : Result::Moved;
}

void OverviewDrag::complete(int selectedRow) {
    if (!dragActive) return;
    armed = false;
    dragActive = false;
    copyMode = false;
    if (selectedRow > 0) attempt([&] { win<IDSplayer>().dslistselect(static_cast<int16_t>(selectedRow)); });
}

void tickOverviewMenus() {
    const auto tickOne = [](std::span<const Cmd> items, int chosen) {
        // A value that matches no menu item leaves the ticks as they are: a count of 6 players
        // gives -1 and changes nothing.
        if (chosen < 0) return;
        for (std::size_t i = 0; i < items.size(); ++i) commands().setTicked(items[i], static_cast<int>(i) == chosen);
    };
    static constexpr Cmd players[] = {Cmd::mnuWav4, Cmd::mnuWav8, Cmd::mnuWav12, Cmd::mnuWav16};
    const int16_t shown = show().playersShown;
    tickOne(players, shown == 4 ? 0 : shown == 8 ? 1 : shown == 12 ? 2 : shown == 16 ? 3 : -1);
    commands().setTicked(Cmd::mnuWavFadeProgress, settings().dsUseProgress);
    static constexpr Cmd fonts[] = {Cmd::mnuList8, Cmd::mnuList10, Cmd::mnuList12, Cmd::mnuList14, Cmd::mnulist18};
    // Exact comparison works here because these whole sizes are represented exactly in a float.
    const float size = show().listFontSize;
    tickOne(fonts,
            size == 8.0f    ? 0
            : size == 10.0f ? 1
            : size == 12.0f ? 2
            : size == 14.0f ? 3
            : size == 18.0f ? 4
                            : -1);
}

}  // namespace zel
