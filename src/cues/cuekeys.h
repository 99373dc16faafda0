#pragma once
// The operator's hands on the cue list: the key handler of the list (GO on
// Space, back on Backspace, the staged stop on Escape, standby stepping on
// Ctrl+Up/Down, Shift for dragging, every other key to the hot cues) and its
// mouse (row click, double click, right-click pop-ups). The clist operations
// of the same names forward here.
//
// Key codes and shift states are those the keyboard handler of the list
// works with: Space 32, Backspace 8, Escape 27, Shift 16, Up 38, Down 40,
// keypad digits 96..105, letters and digits as their upper-case characters;
// shift bits 1 Shift, 2 Ctrl, 4 Alt. Other windows press GO, back and stop by
// calling key down and then key up with one of the first three.

#include <QObject>
#include <chrono>
#include <cstdint>

class QKeyEvent;
class QTreeWidgetItem;

namespace zel {

class clist;

class CueKeys : public QObject {
public:
    // Filters the list's keys and mouse and runs the list's debounce timer.
    explicit CueKeys(clist& list);

    void keyDown(int16_t& keyCode, int16_t& shift);
    void keyUp(int16_t& keyCode, int16_t& shift);
    // The one tick of the GO debounce timer.
    void debounceTick();

    void rowClick(QTreeWidgetItem* item);
    void dblClick();
    // Button 2 pops up the cue list's menus; x and y in the list's viewport.
    void mouseUp(int button, int shift, int x, int y);
    void updateModules();
    void highlightPrev(bool standby);
    void highlightNext(bool standby);

    // Each is set by its key's press and cleared by its release: a held key
    // acts once, and its auto-repeat goes on to the hot cues.
    bool spaceLatch = false;
    bool backLatch = false;
    bool escLatch = false;
    // The next row click makes its cue the standby cue.
    bool standbyOnSelect = false;

    // The key code of a keyboard event; 0 for a key the handler has no code for.
    static int16_t keyCodeOf(const QKeyEvent& event);
    static int16_t shiftOf(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stagedStop();
    void releaseLatch(int16_t keyCode);
    void watchReleases();
    // Within 100 ms, on the monotonic clock, of the last GO from Space. The
    // timer's tick only tidies up: a late tick never lengthens the window.
    bool debounceOpen() const;
    void highlight(bool standby, bool forward);
    void moveSelection(int delta);

    clist& list_;
    bool debounceArmed_ = false;
    std::chrono::nanoseconds goAt_{0};
    // A navigation key of the list is being handled: the selection it moves
    // is a row click.
    bool navigating_ = false;
    // Watching the whole application for the release of a latched key.
    bool watching_ = false;
};

}  // namespace zel
