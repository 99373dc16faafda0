#include "ui/splash.h"

#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/settings.h"
#include "api/ibuttonbox.h"
#include "api/iclistview.h"
#include "api/iedit.h"
#include "api/inetwork.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "ui/sessionend.h"
#include "ui/startup.h"
#include "ui/zel.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTreeWidget>

namespace zel {

namespace {
constexpr int splashPx(int twips) { return twips / 15; }
}  // namespace

frmSplash::frmSplash() : ToolWindow(WindowId::splash) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Zel Show Control"));
    setFixedSize(splashPx(6780), splashPx(4500));
    setFocusPolicy(Qt::StrongFocus);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setGeometry(splashPx(360), splashPx(3480), splashPx(3615), splashPx(375));
    QFont font = status->font();
    font.setPointSizeF(8.25);
    font.setBold(true);
    status->setFont(font);
    status->setAttribute(Qt::WA_TranslucentBackground);
    status->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Timer1 = platform().timers().createPeriodic();
    Timer1->setInterval(3000);
    Timer1->setHandler([this] { Timer1_Timer(); });
    Timer2 = platform().timers().createPeriodic();
    Timer2->setInterval(3000);
    Timer2->setHandler([this] { Timer2_Timer(); });
}

frmSplash::~frmSplash() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    if (type == QEvent::Show) {
        if (!openDialogs_.insert(dialog).second) return false;
        connect(dialog, &QObject::destroyed, this, [this](QObject* gone) { dialogClosed(gone); });
        if (openDialogs_.size() == 1 && isVisible()) {
            steppedAside_ = true;
            hide();
        }
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialogClosed(dialog);
    }
    return false;
}

void frmSplash::dialogClosed(QObject* dialog) {
    if (openDialogs_.erase(dialog) == 0 || !openDialogs_.empty() || !steppedAside_) return;
    steppedAside_ = false;
    // Back in front, unless the start-up has finished with it meanwhile.
    if (!secondStageRan_) {
        show();
        raise();
    }
}

void frmSplash::onLoad() {
    if (QScreen* screen = this->screen()) move(screen->geometry().center() - rect().center());
    QCoreApplication::instance()->installEventFilter(this);
    show();
    status->setText(QStringLiteral("Initialising DirectSound Engine...."));
}

void frmSplash::arm() {
    Timer1->setEnabled(true);
    armed_ = true;
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(20, 24, 48));
    g.setColorAt(1, QColor(70, 20, 40));
    p.fillRect(rect(), g);
    p.setPen(QColor(230, 200, 120));
    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 60, width(), 60), Qt::AlignCenter, QStringLiteral("Zel Show Control"));
    QFont sub = font();
    sub.setPointSize(11);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 220));
    p.drawText(QRect(0, 120, width(), 30), Qt::AlignCenter, QStringLiteral("Show control for theatre"));
}

void frmSplash::Timer1_Timer() {
    Timer1->setEnabled(false);
    Timer2->setEnabled(true);
    MainWindowBase* main = registry().mainWindow();
    main->showMaximized();
    main->setEnabled(false);
    raise();
    activateWindow();
    setFocus();
    status->setText(QStringLiteral("Status: Loading Program Settings...."));
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Only keys that give a character count; before the first timer is armed
    // nothing the second stage needs exists yet.
    if (event->text().isEmpty() || !armed_ || secondStageRan_) {
        ToolWindow::keyPressEvent(event);
        return;
    }
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    registry().mainWindow()->show();
    Timer2_Timer();
}

void frmSplash::Timer2_Timer() {
    if (secondStageRan_) return;
    secondStageRan_ = true;
    WindowRegistry& reg = registry();
    // Once the program has begun to end (in the events run on the way: a
    // signal, the session's order to end), the ending program runs no more
    // of the start: nothing opened or shown, no record taken. Its shutdown
    // has unloaded this splash too: nothing of it is touched then.
    const auto ending = [] { return SessionEnd::stopsAt("the start"); };
    try {
        QCoreApplication::processEvents();
        if (ending()) return;
        Timer2->setEnabled(false);
        Zel* z = reg.main<Zel>();
        z->setEnabled(true);
        z->recentlistupdate();
        win<IclistView>().showCueList();
        win<IclistView>().applyStartView();
        z->setStaticWindows();
        reg.focusWindow(WindowId::clist);
        win<IEdit>().Preload();
        reg.window(WindowId::Comments)->resize(4500 / 15, 3180 / 15);
        if (settings().joyControl) win<IButtonBox>().joyEnable();
        else win<IButtonBox>().joyDisable();
        if (settings().nonet) {
            win<Inetwork>().disableNetwork();
            reg.unloadWindow(WindowId::network);
        } else if (settings().netmaster) {
            win<Inetwork>().enableMaster();
        } else {
            win<Inetwork>().enableSlave();
        }
        // The wave player's volume slider keeps no tooltip window: nothing
        // to do on this platform.
        for (WindowId id : {WindowId::MSC, WindowId::MIDIControl, WindowId::midiin, WindowId::WavPlayer,
                            WindowId::midiSeq, WindowId::timecode, WindowId::extTrig, WindowId::serial})
            reg.window(id);
        // Each window and device opened above may have run events, and so
        // may the opening's boxes and windows below.
        if (ending()) return;
        hide();
        Startup::checkViewMenus();
        if (!Startup::openCommandLineShow()) Startup::reopenLastShow();
        if (ending()) return;
        Startup::tellKeptCopy();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Splash create Application"),
                                QStringLiteral("Failure on initialisation"));
    }
    // The splash is unloaded once this handler (its own timer's or key's)
    // has returned; with the splash as context, so a call that finds it gone
    // is dropped instead of unloading a newer one.
    hide();
    QMetaObject::invokeMethod(
        this, [] { registry().unloadWindow(WindowId::splash); }, Qt::QueuedConnection);
}

}  // namespace zel
