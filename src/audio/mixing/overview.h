#pragma once
// The wave player overview's rows without widgets: what each row and its
// captioned bar show for each player's state, and the refresh rules that
// keep them in step with the players and the selected cue.
//
// The view (overviewview.h) draws this model: a row's texts in the list and
// a bar over column 2. Every refresh writes here first; the view repaints
// only what changed. A value that cannot be written keeps what it showed.

#include "api/idsplayer.h"
#include "core/records.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace zel {

namespace overview {

inline constexpr int kBars = 16;

// Colours of the bars.
inline const QColor kBlack{0, 0, 0};
inline const QColor kWhite{255, 255, 255};
inline const QColor kRed{255, 0, 0};
inline const QColor kLightYellow{255, 255, 128};
inline const QColor kLightGreen{128, 255, 128};
inline const QColor kOrange{255, 128, 0};

// At least two digits: 5 "05", 125 "125".
QString twoDigit(int64_t n);
// "mm:ss / MM:SS" from whole seconds played and a length.
QString timeText(int64_t seconds, int lengthMins, int lengthSecs);
// The fade's progress in percent, at most 100; a fade without steps is done.
float fadePercent(int fadeTick, int fadeSteps);
// Rounded, without leading zeros; 0 is written as no digits at all.
QString percentText(float p);
// The shortest decimal text of a single-precision number: 5 "5", 2.5 "2.5".
QString fadeTimeText(float seconds);

// Player p (1..16) from the wave engine.
PlayerState readPlayer(int p);

struct BarLook {
    QColor textOverBack, textOverBar, bar;
    QString caption;
};
// The colours and caption of an active player's bar by its state.
BarLook activeLook(const PlayerState& v);

struct IdleTexts {
    QString file, progress;
};
// What an idle player's row shows for the selected cue's event.
IdleTexts idleTexts(const WavEvent& ev);

}  // namespace overview

struct OverviewBar {
    bool visible = false;
    int32_t value = 0;
    int32_t maximum = 100;
    QString caption;
    QColor background = overview::kLightYellow;
    QColor textOverBack = overview::kBlack;
    QColor bar = overview::kLightGreen;
    QColor textOverBar = overview::kBlack;
    bool operator==(const OverviewBar&) const = default;
};

struct OverviewRow {
    QString name;      // column 1
    QString file;      // column 2 (under the bar)
    QString progress;  // column 3
    bool operator==(const OverviewRow&) const = default;
};

class OverviewModel {
public:
    OverviewModel();

    // playersShown of the show, held to 4..16.
    static int playersShown();

    // Rows 1..playersShown afresh: names (player names or numbers) and
    // "00:00 / 00:00".
    void fill();
    // Bars of the shown players hidden, white, black text.
    void resetBars();

    // Every shown row and the caption from the players and the selected cue.
    void updatedslist();
    // The stream tick's refresh: works on every second call only, never
    // during a fast wind.
    void updateposition();
    void enSearchMode() { searchMode = true; }
    // The caller runs updatedslist after it.
    void disSearchMode() { searchMode = false; }
    // Player p's wind position: bytes s, whole seconds c.
    void searchUpdate(int p, int32_t s, int32_t c);

    // Bar n-1 selected (highlight, white text), the other shown bars plain.
    void selectLook(int n, const QColor& highlight);
    // Every shown bar plain: white, black text.
    void plainLook();

    OverviewBar& bar(int player) { return bars.at(static_cast<std::size_t>(player - 1)); }
    OverviewRow& row(int player) { return rows.at(static_cast<std::size_t>(player - 1)); }

    QString caption = QStringLiteral("WavPlayer File Overview");
    std::array<OverviewBar, overview::kBars> bars;
    std::vector<OverviewRow> rows;
    bool searchMode = false;
    bool skipTick = false;
    // Bumped on every write that changes what is shown.
    uint64_t changes = 0;

private:
    template <class T>
    void set(T& field, const T& v) {
        if (field == v) return;
        field = v;
        ++changes;
    }
};

// Dragging one player's row onto another moves (or, with Shift alone held
// at the press, copies) that player's event of the selected cue. The view
// feeds it the list's events; nothing here knows of Qt's drag types.
//
// idle -> armed (a press while no shown player holds a buffer) -> dragging
// (dragActive, dragSource) -> done (moved or copied: still armed) or
// refused (complete(): disarmed, flags cleared).
class OverviewDrag {
public:
    enum class Result { Refused, Moved, Copied };

    // A press with any button but the right one. True when the list is
    // armed afterwards (an earlier arming stays while a player is active).
    bool press(bool shift, bool ctrl, bool alt);
    void release() { copyMode = false; }
    // A drag left the list from its selected row.
    void start(int selectedRow);
    // Whether the list takes a drop: only a drag that started in it.
    bool acceptsDrop() const { return dragActive; }
    // Moves or copies the source's event to player `target` (0: below the
    // rows); the WavPlayer window then shows the target.
    Result drop(int target);
    // Every drag that started here ends here. selectedRow 0: none.
    void complete(int selectedRow);

    bool armed = false;
    bool copyMode = false;
    bool dragActive = false;
    int16_t dragSource = 0;

private:
    Result movedsdata(int target);
};

// The overview's pop-up menu ticks from the show and the settings: the
// number of players shown, the list font size (a value the menu does not
// offer leaves those ticks as they are) and whether progress shows the fade.
void tickOverviewMenus();

}  // namespace zel
