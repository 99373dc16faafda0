/*
 * Builds the main window's menus, toolbar and MDI work area, and controls the size, place and
 * stacking order of the child windows. addChild gives a tool window its frame and installs the
 * event filter through which later raises are noticed. The filter and the activation signal
 * together keep lastActive_ and inFront_, from which the order is restored when the work area
 * raises its active child by itself. To show a child without the focus, a caller takes keptFront
 * before showing it and hands the result to bringIntoViewInactive afterwards. Alt+F4 is offered to
 * an open dialog before it closes the main window.
 */
#include "core/mainwindowbase.h"

#include "core/toolwindow.h"
#include "core/windowregistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zel {

MainWindowBase::MainWindowBase() {
    setObjectName(QStringLiteral("Zel"));
    auto make = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    mnuFile = make("mnuFile", "&File");
    mnuCue = make("mnuCue", "&Cue");
    mnuView = make("mnuView", "&View");
    mnuAudio = make("mnuAudio", "&Audio");
    mnuMidi = make("mnuMidi", "&MIDI");
    mnuTools = make("mnuTools", "&Tools");
    mnuWindow = make("mnuWindow", "&Window");
    mnuHlp = make("mnuHlp", "&Help");
    Toolbar1 = addToolBar(QStringLiteral("Toolbar"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindowBase::activated);
}

MainWindowBase::~MainWindowBase() = default;

std::array<QMenu*, 8> MainWindowBase::topMenus() const {
    return {mnuFile, mnuCue, mnuView, mnuAudio, mnuMidi, mnuTools, mnuWindow, mnuHlp};
}

void MainWindowBase::setMenuEnabled(QMenu* menu, bool on) {
    // A top menu is switched through its entry in the menu bar.
    menu->menuAction()->setEnabled(on);
}

bool MainWindowBase::menuEnabled(const QMenu* menu) { return menu->menuAction()->isEnabled(); }

QMenu* MainWindowBase::popupMenu(Popup) { throw std::logic_error("this main window has no pop-up menus"); }

QWidget* MainWindowBase::addChild(ToolWindow* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    Qt::WindowFlags frame;
    if (window->fixedBorder())
        frame = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint;
    const QSize designed = window->size();
    QMdiSubWindow* sub = mdi_->addSubWindow(window, frame);
    sub->setWindowTitle(window->windowTitle());
    // Without this filter raisedChild would not hear of this frame's raises, and the stacking
    // order could not be kept.
    sub->installEventFilter(this);
    // The frame takes the window's own size from the start, also while it
    // is hidden: a layout captured before the window was ever shown then
    // stores a size it can be seen at.
    const QMargins m = sub->contentsMargins();
    sub->resize((designed + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(frameLimits(sub).least));
    return sub;
}

bool MainWindowBase::keepsItsSize(const QMdiSubWindow* s) {
    const QWidget* content = s->widget();
    if (!content) return false;
    const auto* w = qobject_cast<const ToolWindow*>(content);
    // Equal least and greatest sizes leave no choice in either direction; a content fixed in only
    // one direction still counts as resizable.
    return (w && w->fixedBorder()) || content->minimumSize() == content->maximumSize();
}

MainWindowBase::FrameLimits MainWindowBase::frameLimits(const QMdiSubWindow* s) {
    const QWidget* content = s->widget();
    if (!content) return {QSize(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)};
    const QMargins m = s->contentsMargins();
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    if (keepsItsSize(s)) return {content->size() + frame, content->size() + frame};
    // A window that keeps a least size of its own (one its resizing would
    // restore) sets it on the frame, which then refuses to go below it.
    const QSize least =
        (content->minimumSize().expandedTo(content->minimumSizeHint()).boundedTo(content->maximumSize()) + frame)
            .expandedTo(s->minimumSizeHint())
            .expandedTo(s->minimumSize());
    // The frame is taken off the upper bound before it is added back, so the sum cannot pass Qt's
    // limit: with a frame 8 wide, 16777215 - 8 + 8 is 16777215 again.
    const QSize most = content->maximumSize().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) - frame) + frame;
    return {least, most.expandedTo(least)};
}

namespace {

// How many pixels the visible part of a list lacks of three rows, or that
// of a text box of three lines (height), and either of twelve characters
// (width); none for anything else.
std::optional<QSize> lackOfRoom(const QAbstractScrollArea* a) {
    int line = 0;
    if (const auto* v = qobject_cast<const QAbstractItemView*>(a)) {
        if (qobject_cast<const QHeaderView*>(v)) return std::nullopt;
        line = QFontMetrics(v->font()).height();
        // Rows can be taller than the font, with icons for instance; an empty list has no row to
        // measure and keeps the font height.
        if (v->model() && v->model()->rowCount(v->rootIndex()) > 0) line = std::max(line, v->sizeHintForRow(0));
    } else if (qobject_cast<const QPlainTextEdit*>(a) || qobject_cast<const QTextEdit*>(a)) {
        line = QFontMetrics(a->font()).lineSpacing();
    } else {
        return std::nullopt;
    }
    // Example: characters 7 wide on average in a viewport 60 wide lack 12 * 7 - 60 = 24; rows 18
    // high in a viewport 40 high lack 3 * 18 - 40 = 14.
    return QSize(std::max(0, 12 * QFontMetrics(a->font()).averageCharWidth() - a->viewport()->width()),
                 std::max(0, 3 * line - a->viewport()->height()));
}

}  // namespace

QSize MainWindowBase::roomToShow(QMdiSubWindow* s) {
    const FrameLimits limits = frameLimits(s);
    QSize least = limits.least;
    QWidget* content = s->widget();
    if (!content || keepsItsSize(s)) return least;
    const QMargins m = s->contentsMargins();
    if (const auto* w = qobject_cast<const ToolWindow*>(content); w && w->tiledSize().isValid())
        least = least.expandedTo(w->tiledSize() + QSize(m.left() + m.right(), m.top() + m.bottom()));
    // lackOfRoom serves here as a test of kind: a box with room enough still returns a size, 0 x
    // 0, and is kept, since it may lack room at the sizes tried below.
    QList<QAbstractScrollArea*> boxes;
    for (QAbstractScrollArea* a : content->findChildren<QAbstractScrollArea*>())
        if (a->window() == content->window() && a->isVisibleTo(content) && lackOfRoom(a)) boxes << a;
    if (boxes.isEmpty() || !s->isVisible()) return least;
    // The frame at the size being tried lays its content out at once; a
    // box that kept its width (height) as the frame grew does not follow
    // the window that way and asks nothing more of it.
    const QRect was = s->geometry();
    std::map<const QAbstractScrollArea*, QSize> sizes;
    QSize size = least;
    // Each round adds the largest shortage to the size. From 200 x 100 with a list lacking 24 x 14
    // the next try is 224 x 114; if nothing is lacking then, the loop stops. Six rounds bound the
    // search where the boxes take only part of each growth.
    for (int round = 0; round < 6; ++round) {
        s->resize(size);
        QSize grow(0, 0);
        for (const QAbstractScrollArea* a : boxes) {
            const auto it = sizes.find(a);
            const QSize lacking = *lackOfRoom(a);
            if (it == sizes.end() || it->second.width() != a->width()) grow.rwidth() = std::max(grow.width(), lacking.width());
            if (it == sizes.end() || it->second.height() != a->height())
                grow.rheight() = std::max(grow.height(), lacking.height());
            sizes[a] = a->size();
        }
        const QSize next = (size + grow).boundedTo(limits.most);
        if (next == size) break;
        size = next;
    }
    s->setGeometry(was);
    return size;
}

void MainWindowBase::bringIntoView(QWidget* frame) {
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub || sub->mdiArea() != mdi_) return;
    if (mdi_->isVisible() && !sub->isMaximized() && !sub->isMinimized()) {
        const QSize area = mdi_->viewport()->size();
        const QSize least = frameLimits(sub).least;
        // Whatever size a layout gave it: at least its least size, and no
        // larger than the area where its least size allows.
        const QSize size = sub->size().expandedTo(least).boundedTo(area).expandedTo(least);
        if (size != sub->size()) sub->resize(size);
        const QRect g = sub->geometry();
        // In an area of 800 x 600 a frame of 300 x 200 at (700, -50) moves to (500, 0). The inner
        // max keeps the upper bound at 0 or more, since std::clamp needs its bounds in order; a
        // frame larger than the area lands at 0.
        const QPoint inside(std::clamp(g.x(), 0, std::max(0, area.width() - g.width())),
                            std::clamp(g.y(), 0, std::max(0, area.height() - g.height())));
        if (inside != g.topLeft()) sub->move(inside);
    }
    raiseChild(sub);
}

MainWindowBase::KeptFront MainWindowBase::keptFront() const {
    KeptFront kept{mdi_->activeSubWindow(), QApplication::focusWidget(), {}};
    bool above = false;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        // The list runs from back to front. The flag is set after this test, so the active child
        // itself is left out; with no active child nothing is collected.
        if (above && w->isVisible()) kept.inFront.append(w);
        above = above || w == kept.active;
    }
    return kept;
}

void MainWindowBase::bringIntoViewInactive(QWidget* frame, const KeptFront& kept) {
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub || sub->mdiArea() != mdi_) return;
    QMdiSubWindow* active = kept.active;
    if (active && active != sub && active->mdiArea() == mdi_ && active->isVisible()) {
        // The activation comes first because it raises the active child and, through activated,
        // empties inFront_. The raises that follow pass the event filter and fill inFront_ again,
        // lowest first, with the new child last.
        if (mdi_->activeSubWindow() != active) mdi_->setActiveSubWindow(active);
        QWidget* focus = kept.focus;
        if (focus && active->isAncestorOf(focus) && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
        for (const QPointer<QMdiSubWindow>& w : kept.inFront)
            if (w && w != sub && w->isVisible() && w->mdiArea() == mdi_) w->raise();
    }
    bringIntoView(sub);
}

void MainWindowBase::pressedIn(QWidget* pressed) {
    // Climbs to the nearest child frame and stops at a separate window, so a press in a pop-up or
    // a window of its own raises nothing.
    for (QWidget* w = pressed; w && !w->isWindow(); w = w->parentWidget()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w);
        if (!sub) continue;
        if (sub->mdiArea() == mdi_ && mdi_->subWindowList(QMdiArea::StackingOrder).constLast() != sub) raiseChild(sub);
        return;
    }
}

bool MainWindowBase::inOwnBars(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        if (w == mdi_) return false;
        // Tested before isWindow, as the main window is a window itself and would otherwise yield
        // false.
        if (w == this) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

void MainWindowBase::raiseChild(QMdiSubWindow* sub) {
    // raise() delivers its ZOrderChange event before it returns, so raisedChild sees the flag
    // while it stands and can tell this raise from the work area's own.
    operatorRaise_ = true;
    sub->raise();
    operatorRaise_ = false;
}

bool MainWindowBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ZOrderChange)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) raisedChild(sub);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindowBase::raisedChild(QMdiSubWindow* sub) {
    // The raises in the loop below come back here through the event filter; without this test they
    // would change inFront_ while it is being walked.
    if (restoring_ || sub->mdiArea() != mdi_) return;
    if (sub != lastActive_) {
        inFront_.removeAll(sub);
        inFront_.append(sub);
        return;
    }
    if (operatorRaise_) {
        inFront_.clear();
        return;
    }
    // Example: A is active, and B and then C were raised over it. The work area raises A, giving
    // B, C, A; raising B and then C restores A, B, C.
    restoring_ = true;
    for (const QPointer<QMdiSubWindow>& w : std::as_const(inFront_))
        if (w && w->isVisible() && w->mdiArea() == mdi_) w->raise();
    restoring_ = false;
}

void MainWindowBase::activated(QMdiSubWindow* sub) {
    // A null child means that none is active now, as when the application loses the focus. The
    // record is kept then, so the order can be restored when the same child is activated again.
    if (!sub || sub == lastActive_) return;
    lastActive_ = sub;
    inFront_.clear();
}

bool MainWindowBase::dismissDialog() {
    // Remembers the windows already asked: the active one turns up again in the stack, and one
    // that declined must not be asked twice.
    QList<ToolWindow*> asked;
    const auto ask = [&asked](QWidget* w) {
        auto* window = qobject_cast<ToolWindow*>(w);
        if (!window || asked.contains(window)) return false;
        asked.append(window);
        return window->dismiss();
    };
    if (QMdiSubWindow* active = mdi_->activeSubWindow())
        if (active->isVisible() && ask(active->widget())) return true;
    const QList<QMdiSubWindow*> stack = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if ((*it)->isVisible() && ask((*it)->widget())) return true;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && ask(top)) return true;
    // Any other dialog that froze the program is the one window of the work
    // area left enabled: it closes as by its frame's box, which each such
    // dialog takes as its Cancel.
    if (registry().modalOpen)
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            if ((*it)->isVisible() && (*it)->isEnabled() && (*it)->widget() && (*it)->widget()->isEnabled()) {
                (*it)->close();
                return true;
            }
    return false;
}

void MainWindowBase::keyPressEvent(QKeyEvent* event) {
    // The keypad bit is masked out, but a further Shift or Ctrl makes the comparison fail and the
    // key goes to the base class.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        event->accept();
        if (!dismissInsteadOfClose()) close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

std::uintptr_t MainWindowBase::hWnd() { return static_cast<std::uintptr_t>(winId()); }

}  // namespace zel
