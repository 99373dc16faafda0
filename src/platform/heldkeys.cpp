/*
 * Tells a held key's automatic repeats from real presses and drops those that must not act again.
 * A raw X event meets the native filter first, where xKeyEvent compares a press with the release
 * before it and marks a new press undecided. When that press comes round as a toolkit event,
 * eventFilter settles the mark by the focused widget, and later raw repeats are judged by it. The
 * two filters share keys_, indexed by the X key code, which the toolkit event carries as its
 * native scan code.
 */
#include "platform/heldkeys.h"

#include "platform/log.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <xcb/xcb.h>

namespace zel {

namespace {

// A null widget gives false, since qobject_cast passes null through: with no focus, plain keys do
// not repeat.
bool takesText(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QComboBox*>(w)) return e->isEditable();
    return false;
}

}  // namespace

HeldKeys::HeldKeys(QCoreApplication& app) {
    app.installNativeEventFilter(this);
    app.installEventFilter(this);
}

HeldKeys::~HeldKeys() {
    // The application may be gone before this object; there is then nothing to unregister from.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        app->removeEventFilter(this);
    }
}

bool HeldKeys::repeatsWhereItGoes(const QKeyEvent& press, const QWidget* focus) {
    switch (press.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: return false;
    default: break;
    }
    // Checked after the movement keys, so Ctrl+Right still repeats while Ctrl+S does not. Shift is
    // not tested: a held capital letter repeats in a text field.
    if (press.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (press.key() >= Qt::Key_F1 && press.key() <= Qt::Key_F35) return false;
    return takesText(focus);
}

// Example: a release at 5000 and a press at 5000 are a repeat, dropped unless the hold is repeats;
// a press at 5001 is a new one and passes as undecided.
bool HeldKeys::xKeyEvent(bool press, std::uint8_t keyCode, std::uint32_t time) {
    Key& key = keys_[keyCode];
    if (!press) {
        key.released = true;
        key.releasedAt = time;
        return false;
    }
    // A repeat is a release and a press stamped with the same time: no hand
    // releases and presses a key within one millisecond.
    const bool repeat = key.released && key.releasedAt == time;
    key.released = false;
    if (!repeat) {
        key.hold = Hold::undecided;
        return false;
    }
    if (key.hold == Hold::repeats) return false;
    writeLog("zel.platform", LogLevel::Debug,
             QStringLiteral("key %1 held: its repeat at %2 is no press").arg(keyCode).arg(time));
    return true;
}

bool HeldKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Sent by another client, not by the keyboard: never a repeat.
    if (event->response_type & 0x80) return false;
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // A release has the press's layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    return xKeyEvent(type == XCB_KEY_PRESS, key->detail, key->time);
}

bool HeldKeys::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) {
        // The press's first stop decides what its repeats do.
        const quint32 code = key->nativeScanCode();
        // A press may come here several times, as ShortcutOverride and then KeyPress; only the
        // first finds it undecided, so a focus change in between alters nothing.
        if (type != QEvent::KeyRelease && code < keys_.size() && keys_[code].hold == Hold::undecided)
            keys_[code].hold = repeatsWhereItGoes(*key, QApplication::focusWidget()) ? Hold::repeats : Hold::once;
        return false;
    }
    // Judged by the focus of this moment, not by the stored hold, which stays none where no X
    // events arrive.
    if (repeatsWhereItGoes(*key, QApplication::focusWidget())) return false;
    // Accepted, the override keeps a shortcut from firing; the press that
    // follows it is dropped here too.
    if (type == QEvent::ShortcutOverride) key->accept();
    return true;
}

}  // namespace zel
