#include "api/icomments.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imsc.h"
#include "api/iwavplayer.h"
#include "api/ihotscene.h"
#include "api/imidiseq.h"
#include "api/imidiout.h"
#include "api/inetwork.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "core/mainwindowbase.h"
#include "core/win.h"
#include "cues/cuekeys.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuelistengine.h"
#include "cues/engine/cueops.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/goengine.h"
#include "cues/engine/linkcountdown.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace zel {

using cueops::opLog;

namespace {

constexpr int16_t kKeyBack = 8;
constexpr int16_t kKeyShift = 16;
constexpr int16_t kKeyEscape = 27;
constexpr int16_t kKeySpace = 32;
constexpr int16_t kKeyUp = 38;
constexpr int16_t kKeyDown = 40;
constexpr int16_t kCtrl = 2;

using cueops::kRowClickFailed;

bool ownKey(int16_t code) { return code == kKeySpace || code == kKeyBack || code == kKeyEscape; }

// The engine's press of one of the list's own keys.
Press pressOf(int16_t code) {
    return code == kKeySpace ? Press::go : code == kKeyBack ? Press::back : Press::stop;
}

bool navigationKey(int16_t code) { return code >= 33 && code <= 40; }  // PageUp .. Down

// A row click step that fails tells the operator, and the next step runs.
template <class F>
void clickStep(F&& step, std::source_location where = std::source_location::current()) {
    cueops::attemptOrTell(std::forward<F>(step), kRowClickFailed, "Cuelist", where);
}

QMenu* mainMenu(Popup menu) {
    MainWindowBase* main = registry().mainWindow();
    if (!main) throw std::runtime_error("no main window for the cue list's pop-up menu");
    return main->popupMenu(menu);
}

int rowNumberOf(const clist& list, const QTreeWidgetItem* item) {
    return item ? list.cuelistlv->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

}  // namespace

CueKeys::CueKeys(clist& list) : QObject(&list), list_(list) {
    list_.cuelistlv->installEventFilter(this);
    list_.cuelistlv->viewport()->installEventFilter(this);
    // Right presses never reach the list (see eventFilter), so a press is a click.
    connect(list_.cuelistlv, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) { rowClick(item); });
    connect(list_.cuelistlv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!navigating_) return;
        navigating_ = false;
        rowClick(current);
    });
}

// ---- Keys --------------------------------------------------------------------

int16_t CueKeys::keyCodeOf(const QKeyEvent& event) {
    const int k = event.key();
    if ((event.modifiers() & Qt::KeypadModifier) && k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<int16_t>(96 + (k - Qt::Key_0));
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<int16_t>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F16) return static_cast<int16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int16_t CueKeys::shiftOf(Qt::KeyboardModifiers modifiers) {
    int16_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

void CueKeys::keyDown(int16_t& keyCode, int16_t& shift, std::optional<std::uint32_t> keyTime) {
    attempt([&] {
        if (keyCode == kKeyShift && settings().optionsHoldShift) list_.cuelistlv->setDragEnabled(true);
    });
    if ((keyCode == kKeyUp || keyCode == kKeyDown) && shift == kCtrl) {
        if (settings().expandedView) attempt([&] { highlight(true, keyCode == kKeyDown); });
        else standbyOnSelect = true;
        keyCode = 0;
        shift = 0;
        return;
    }
    // Each press is latched before its action runs: a box the action opens
    // takes the key's release, and the watch of the latches counts it.
    if (ownKey(keyCode) && list_.engine().pressDown(pressOf(keyCode), keyTime)) return;
    CueListEngine::hotKey(keyCode);
}

void CueKeys::keyUp(int16_t& keyCode, int16_t& /*shift*/) {
    attempt([&] {
        if (keyCode == kKeyShift && settings().optionsHoldShift) list_.cuelistlv->setDragEnabled(false);
    });
    releaseLatch(keyCode);
}

void CueKeys::releaseLatch(int16_t keyCode) {
    if (ownKey(keyCode)) list_.engine().pressUp(pressOf(keyCode));
    watchReleases();
}

// While a key is latched, its release counts wherever it goes: to a box its
// action opened, or to any other window that took the focus meanwhile.
void CueKeys::watchReleases() {
    const bool latched = list_.engine().anyLatched();
    if (latched == watching_) return;
    watching_ = latched;
    if (latched) QCoreApplication::instance()->installEventFilter(this);
    else QCoreApplication::instance()->removeEventFilter(this);
}

bool CueKeys::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* lv = list_.cuelistlv;
    if (watching_ && event->type() == QEvent::WindowUnblocked) {
        // A box the key's action opened has closed. The release may have
        // reached the window the box blocked, where it is dropped unseen:
        // the key counts as released (a key still held goes on as auto-repeat,
        // which never fires).
        list_.engine().releaseLatches();
        watchReleases();
        return false;
    }
    if (watched != lv && event->type() == QEvent::KeyRelease) {
        // A release another window took (the list's own comes below).
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watching_ && !key->isAutoRepeat()) releaseLatch(keyCodeOf(*key));
        return false;
    }
    if (watched == lv && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        int16_t code = keyCodeOf(*key);
        int16_t shift = shiftOf(key->modifiers());
        navigating_ = false;
        if (code == 0) return false;
        const bool own = ownKey(code);
        if (event->type() == QEvent::KeyRelease) {
            // The keyboard's auto-repeat sends releases too; only the real
            // release ends a press.
            if (!key->isAutoRepeat()) keyUp(code, shift);
            return own;
        }
        const int16_t pressed = code;
        // A held key's repeats are never a new press, even once a box has
        // ended its latch; nor are they the hot cues' presses. Only the keys
        // that move the selection repeat.
        if (key->isAutoRepeat() && !navigationKey(code)) {
            if (own) list_.engine().setLatched(pressOf(code), true);
            return own;
        }
        // A key the window system made from the keyboard (it carries the
        // keyboard's own key code) has the window system's time stamp; a
        // key made up in the program is measured on the clock.
        const auto keyTime = key->nativeScanCode() != 0 && key->timestamp() != 0
                                 ? std::optional(static_cast<std::uint32_t>(key->timestamp()))
                                 : std::nullopt;
        keyDown(code, shift, keyTime);
        if (code == 0) {
            // Ctrl+Up/Down in the compact view armed the standby; the
            // selection moves one row and that row's click takes it.
            if (!settings().expandedView) attempt([&] { moveSelection(pressed == kKeyUp ? -1 : 1); });
            return true;
        }
        navigating_ = navigationKey(code);
        return own;
    }
    if (watched == lv->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The right button pops up a menu for the row already selected;
            // it does not select the row under the pointer.
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int button = mouse->button() == Qt::LeftButton    ? 1
                               : mouse->button() == Qt::RightButton ? 2
                               : mouse->button() == Qt::MiddleButton ? 4
                                                                     : 0;
            const QPoint at = mouse->position().toPoint();
            mouseUp(button, shiftOf(mouse->modifiers()), at.x(), at.y());
            return button == 2;
        }
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Mouse -------------------------------------------------------------------

void CueKeys::mouseUp(int button, int /*shift*/, int x, int y) {
    if (button != 2) return;
    attempt([&] {
        QTreeWidget* lv = list_.cuelistlv;
        Popup menu = Popup::mnuQ;
        if (lv->itemAt(x, y)) {
            const QTreeWidgetItem* selected = lv->currentItem();
            if (selected && selected->text(cues::colCueNo).isEmpty()) menu = Popup::mnuQE;
        }
        mainMenu(menu)->popup(lv->viewport()->mapToGlobal(QPoint(x, y)));
    });
}

void CueKeys::dblClick() {
    QTreeWidgetItem* item = list_.cuelistlv->currentItem();
    if (!item) return;
    const QString number = item->text(cues::colCueNo);
    if (!number.isEmpty()) {
        if (number == QLatin1String("0.00")) {
            attempt([] {
                declarations::msgBox(QStringLiteral("Cannot edit Default Header!"), MsgIcon::Exclamation,
                                     MsgButtons::OK, QStringLiteral("Edit Cue"));
            });
            attempt([&] { list_.cuelistlv->setFocus(); });
        } else {
            attempt([this] { list_.EditCue(); });
        }
        return;
    }
    const auto open = [](WindowId id) { attempt([id] { registry().showWindow(id); }); };
    using cues::EventKind;
    switch (list_.eventRowAt(rowNumberOf(list_, item)).kind) {
    case EventKind::Wave: open(WindowId::DSplayer); break;
    case EventKind::Midi: open(WindowId::MIDIControl); break;
    case EventKind::ShowControl: open(WindowId::MSC); break;
    case EventKind::Media: open(WindowId::WavPlayer); break;
    case EventKind::Sequence: open(WindowId::midiSeq); break;
    case EventKind::Serial: open(WindowId::serial); break;
    case EventKind::Trigger:
    case EventKind::None: break;
    }
}

void CueKeys::rowClick(QTreeWidgetItem* item) {
    if (!item) return;
    CuePositions& p = cuePositions();
    clickStep([&] {
        bool ok = false;
        const int cue = item->text(cues::colArraypos).toInt(&ok);
        if (!ok) throw std::invalid_argument("the row holds no cue position");
        cueAt(static_cast<int16_t>(cue));
        p.selectedCue = static_cast<int16_t>(cue);
    });
    if (p.goBusy) return;
    clickStep([&] { list_.SelectedCue->setText(cueAt(p.selectedCue).cueNumber); });
    clickStep([&] {
        if (list_.goEngine().countdown().linkTarget() != 0) return;
        const float seconds = cueAt(p.selectedCue).linkTime;
        list_.linktime->setText(seconds != 0 ? LinkCountdown::linkTimeText(seconds) : QStringLiteral("0"));
    });
    clickStep([&] { takeStandbyOnSelect(); });
    clickStep([&] { list_.engine().updateModules(); });
    clickStep([&] { list_.updatecuestatus(); });
    clickStep([&] {
        if (!settings().expandedView || !win<ISoundEngine>().dsAvailable()) return;
        const cues::EventRowId id = list_.eventRowAt(rowNumberOf(list_, item));
        if (id.kind == cues::EventKind::Wave) win<IDSplayer>().dslistselect(static_cast<int16_t>(id.number));
    });
}

void CueKeys::showSelected(int16_t cue) {
    clickStep([&] { list_.SelectedCue->setText(cueAt(cue).cueNumber); });
    clickStep([&] { takeStandbyOnSelect(); });
}

void CueKeys::takeStandbyOnSelect() {
    if (!standbyOnSelect) return;
    list_.engine().Standbycue();
    standbyOnSelect = false;
}

void CueKeys::highlightPrev(bool standby) { attempt([&] { highlight(standby, false); }); }

void CueKeys::highlightNext(bool standby) { attempt([&] { highlight(standby, true); }); }

// Steps the selection to the cue before or after the selected one, over the
// event rows of the expanded view.
void CueKeys::highlight(bool standby, bool forward) {
    QTreeWidget* lv = list_.cuelistlv;
    const CueRecord& selected = cueAt(cuePositions().selectedCue);
    int16_t to = 0;
    if (forward) {
        to = selected.nextCue;
        if (to == kEndOfChain) return;
    } else {
        const QTreeWidgetItem* current = lv->currentItem();
        if (current && current->text(cues::colCueNo) == QLatin1String("0.00")) return;
        to = selected.prevCue;
    }
    QTreeWidgetItem* item = list_.row(cueAt(to).listRow);
    if (!item) throw std::out_of_range("no row for the cue");
    attempt([&] { lv->setCurrentItem(item); });
    attempt([&] { lv->scrollToItem(item); });
    attempt([&] { rowClick(item); });
    if (standby) attempt([&] { list_.engine().Standbycue(); });
}

void CueKeys::moveSelection(int delta) {
    QTreeWidget* lv = list_.cuelistlv;
    const int to = rowNumberOf(list_, lv->currentItem()) + delta;
    QTreeWidgetItem* item = list_.row(to);
    if (!item) return;
    lv->setCurrentItem(item);
    lv->scrollToItem(item);
    rowClick(item);
}

// ---- The cue list's operations -------------------------------------------------

void clist::cuelistlv_KeyDown(int16_t& KeyCode, int16_t& Shift) { cueKeys_->keyDown(KeyCode, Shift); }
void clist::cuelistlv_KeyUp(int16_t& KeyCode, int16_t& Shift) { cueKeys_->keyUp(KeyCode, Shift); }
void clist::cuelistlv_ItemClick(QTreeWidgetItem* Item) { cueKeys_->rowClick(Item); }
void clist::cuelistlv_DblClick() { cueKeys_->dblClick(); }
void clist::cuelistlv_MouseUp(int Button, int Shift, int x, int y) { cueKeys_->mouseUp(Button, Shift, x, y); }
void clist::highlightPrev(bool standby) { cueKeys_->highlightPrev(standby); }
void clist::highlightNext(bool standby) { cueKeys_->highlightNext(standby); }

}  // namespace zel
