#pragma once
// One press of a key is one action, however long the key is held: the
// keyboard's auto-repeat never reaches the program's commands, GO, back,
// stop or the hot cues as new presses. Keys that move a selection or scroll
// (arrows, Page Up/Down, Home, End, Tab) and typing into a text field go on
// repeating, as on every desktop.
//
// One filter for the whole application, in two places:
// - On X11 it reads the key events as the server sent them. The server sends
//   each repeat as a release and a press of the same key with the same time
//   stamp; the toolkit marks them as a repeat only when it finds the press
//   already queued behind the release, which on a loaded machine it often
//   does not (the press is read a frame later and looks like a new press).
//   Here the pair is recognised by its time stamp, however late the press is
//   read, and a repeat press of a key that must not repeat is dropped before
//   the toolkit sees it: no widget, shortcut or menu item gets it.
// - Where the toolkit itself says a key event is a repeat (other window
//   systems, or X11 where it saw the pair), the repeat of such a key is
//   dropped before any window sees it; a shortcut it would trigger is not.
//
// Whether a held key repeats is decided once, at its real press, by where
// that press goes (see repeatsWhereItGoes); its repeats follow the decision.
// A repeat read before its press reached a window does not repeat.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <array>
#include <cstdint>

class QCoreApplication;
class QKeyEvent;
class QWidget;

namespace zel {

class HeldKeys : public QObject, public QAbstractNativeEventFilter {
public:
    // Filters every key event of the application while it lives.
    explicit HeldKeys(QCoreApplication& app);
    ~HeldKeys() override;
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    // A key event as the X server sent it (key code and server time in ms):
    // true when it is a repeat that must not reach the program.
    bool xKeyEvent(bool press, std::uint8_t keyCode, std::uint32_t time);

    // Whether a held key goes on repeating for this press to the focused
    // widget: a key that moves a selection or scrolls, or a plain key typed
    // into a text field that takes it (no function key, Escape, Enter, nor a
    // Ctrl or Alt chord).
    static bool repeatsWhereItGoes(const QKeyEvent& press, const QWidget* focus);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the repeats of the key held now do.
    enum class Hold : std::uint8_t { none, undecided, once, repeats };
    struct Key {
        std::uint32_t releasedAt = 0;
        bool released = false;
        Hold hold = Hold::none;
    };
    std::array<Key, 256> keys_{};
};

}  // namespace zel
