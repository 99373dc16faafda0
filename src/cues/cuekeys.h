#pragma once
// The operator's hands on the cue list: the key handler of the list (GO on
// Space, back on Backspace, the staged stop on Escape, standby stepping on
// Ctrl+Up/Down, Shift for dragging, every other key to the hot cues) and its
// mouse (row click, double click, right-click pop-ups). The clist operations
// of the same names forward here. Space, Backspace and Escape are the
// engine's presses (CueListEngine::pressDown), which keep their latches and
// the GO debounce; a press the engine does not take goes on to the hot cues.
//
// Key codes and shift states are those the keyboard handler of the list
// works with: Space 32, Backspace 8, Escape 27, Shift 16, Up 38, Down 40,
// keypad digits 96..105, letters and digits as their upper-case characters;
// shift bits 1 Shift, 2 Ctrl, 4 Alt.

#include <QObject>
#include <cstdint>
#include <optional>

class QKeyEvent;
class QTreeWidgetItem;

namespace zel {

class clist;

class CueKeys : public QObject {
public:
    // Filters the list's keys and mouse.
    explicit CueKeys(clist& list);

    // keyTime: the key event's time stamp, when it has one (the GO debounce
    // measures between the presses' own times).
    void keyDown(int16_t& keyCode, int16_t& shift, std::optional<std::uint32_t> keyTime = {});
    void keyUp(int16_t& keyCode, int16_t& shift);

    void rowClick(QTreeWidgetItem* item);
    // The selected cue in the "Selected Cue:" box, and the standby left for
    // the next selection set on it.
    void showSelected(int16_t cue);
    void dblClick();
    // Button 2 pops up the cue list's menus; x and y in the list's viewport.
    void mouseUp(int button, int shift, int x, int y);
    void highlightPrev(bool standby);
    void highlightNext(bool standby);
    // While a press is latched, its release counts wherever it goes: the
    // whole application is watched for it.
    void watchReleases();

    // The next row click makes its cue the standby cue.
    bool standbyOnSelect = false;

    // The key code of a keyboard event; 0 for a key the handler has no code for.
    static int16_t keyCodeOf(const QKeyEvent& event);
    static int16_t shiftOf(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseLatch(int16_t keyCode);
    void highlight(bool standby, bool forward);
    void moveSelection(int delta);
    void takeStandbyOnSelect();

    clist& list_;
    // A navigation key of the list is being handled: the selection it moves
    // is a row click.
    bool navigating_ = false;
    // Watching the whole application for the release of a latched key.
    bool watching_ = false;
};

}  // namespace zel
