/*
 * Builds two mouse-operated windows and turns their button presses into cue list calls or operator
 * actions. In the six-button window, an event filter catches the left press and passes the button
 * to a single dispatcher, so those buttons have no clicked connection. The one-button window uses
 * the ordinary clicked signal to fire the selected cue, and routes Escape to the cue list's stop.
 * Each action runs inside attempt, so a failure in one does not spread. Both windows close through
 * the same helper, which also clears the menu tick.
 */
#include "ui/transport.h"
#include "core/commandtable.h"

#include "api/iclist.h"
#include "api/izel.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/operatoractions.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "ui/gotocue.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace zel {

namespace {

// Closing one of these windows destroys it; its menu item loses the tick.
void closeDestroyed(QCloseEvent& event, ToolWindow& w, Cmd menuItem) {
    // The untick comes first and inside attempt, so a failure there cannot keep the window from
    // closing.
    attempt([&] { commands().setTicked(menuItem, false); });
    event.accept();
    closeDialogWindow(w);
}

QPushButton* transportButton(QWidget* parent, const char* name, const QString& caption, const QColor& colour,
                             bool italic, int index) {
    auto* b = named(new QPushButton(caption, parent), name);
    QFont f(QStringLiteral("Arial Narrow"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(14.25);
    f.setBold(true);
    f.setItalic(italic);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, colour);
    pal.setColor(QPalette::ButtonText, Qt::black);
    b->setPalette(pal);
    b->setAutoFillBackground(true);
    // Pressing a button leaves the keyboard where it was.
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons stand 1080 apart and are 975 wide, which leaves a gap of 105. Index 5 starts at 5460
    // and ends at 6435, inside the 6600 the window's width is taken from.
    place(b, 60 + index * 1080, 60, 975, 855);
    return b;
}

// The simple GO button's picture, and a darker one while pressed; the
// corners are left transparent.
QPixmap goPicture(bool pressed, const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = pressed ? QColor(0x10, 0x80, 0x10) : QColor(0x20, 0xC0, 0x20);
    // Four pixels stay free at each end of the shorter side, so the 3 pixel outline is not cut
    // off. For 100 by 80, d is 72, the circle starts at (14, 4) and the text is 24 pixels high.
    const int d = std::min(size.width(), size.height()) - 8;
    const QRect circle((size.width() - d) / 2, (size.height() - d) / 2, d, d);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, pressed ? 140 : 220), 3));
    p.setBrush(green);
    p.drawEllipse(circle);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(d / 3);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("GO!"));
    return pm;
}

}  // namespace

// ---- Transport ---------------------------------------------------------------

transport::transport() : ToolWindow(WindowId::transport) {
    setWindowTitle(QStringLiteral("Transport"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The background takes the theme's text colour, so it is dark under a light theme and light
    // under a dark one.
    pal.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    setPalette(pal);
    setFixedSize(px(6600) - 8, px(1065) - 8);
    const QColor blue(0xC0, 0xE0, 0xFF), red(0xFF, 0xC0, 0xC0), green(0xC0, 0xFF, 0xC0);
    Command4 = transportButton(this, "Command4", QStringLiteral("GOTO"), blue, false, 0);
    Command1 = transportButton(this, "Command1", QStringLiteral("PREV"), blue, false, 1);
    Command3 = transportButton(this, "Command3", QStringLiteral("STOP"), red, false, 2);
    Command6 = transportButton(this, "Command6", QStringLiteral("ACT +"), green, false, 3);
    Command5 = transportButton(this, "Command5", QStringLiteral("SEND"), green, false, 4);
    Command2 = transportButton(this, "Command2", QStringLiteral("NEXT"), green, true, 5);
    for (QPushButton* b : {Command4, Command1, Command3, Command6, Command5, Command2}) b->installEventFilter(this);
}

// Qt delivers the second press of a quick pair as a double click, so both types act; otherwise two
// fast presses on NEXT would count once.
bool transport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) act(button);
        // The press still shows the button pushed in; no click acts.
    }
    return false;
}

void transport::act(QPushButton* button) {
    // Each action skips a failing step of its own and goes on.
    if (button == Command4) {
        attempt([] { openGotoCue(); });
    } else if (button == Command1) {
        attempt([] { win<Iclist>().pressBack(); });
        // A separate attempt, so the cue list gets the focus even when stepping back failed.
        attempt(declarations::focusCueList);
    } else if (button == Command3) {
        attempt([] { win<Iclist>().pressStop(); });
    } else if (button == Command6) {
        attempt([] { win<Iclist>().nextAct(); });
    } else if (button == Command5) {
        attempt([] { perform(OperatorAction::goSelected); });
    } else if (button == Command2) {
        attempt([] { win<Iclist>().pressGo(); });
    }
}

void transport::closeEvent(QCloseEvent* event) { closeDestroyed(*event, *this, Cmd::mnuTransport); }

// ---- Simple GO button ----------------------------------------------------------

goButton::goButton() : ToolWindow(WindowId::goButton) {
    setWindowTitle(QStringLiteral("Simple Go Button"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFixedSize(px(2370) - 8, px(1980) - 28);
    command = named(new QPushButton(this), "command");
    // No layout is used: the window's size is fixed just above, so the button can take the whole
    // of it once, here.
    command->setGeometry(rect());
    command->setFlat(true);
    command->setIconSize(rect().size() - QSize(8, 8));
    command->setIcon(goPicture(false, command->iconSize()));
    connect(command, &QPushButton::pressed, this, [this] { command->setIcon(goPicture(true, command->iconSize())); });
    // Qt also emits released when the pointer is dragged off the held button, so the picture
    // brightens again although no click follows.
    connect(command, &QPushButton::released, this,
            [this] { command->setIcon(goPicture(false, command->iconSize())); });
    // Acts on release over the button, unlike the transport's buttons; dragging off before letting
    // go fires nothing.
    connect(command, &QPushButton::clicked, this, [] { attempt([] { perform(OperatorAction::goSelected); }); });
    command->installEventFilter(this);
}

// Answering No leaves the setting off, and the window stays open.
void goButton::onLoad() {
    if (settings().showNextCue) return;
    // The button fires the selected cue; only with the next cue highlighted
    // after each GO does a second press fire the next cue.
    const MsgAnswer a = declarations::msgBox(
        QStringLiteral("In order to use the Simple GO Button, the setting 'Highlight Next Cue' must be enabled in "
                       "Settings. Turn this on now?"),
        MsgIcon::Exclamation, MsgButtons::YesNo, QStringLiteral("Simple GO Button"));
    if (a == MsgAnswer::Yes) settings().showNextCue = true;
}

// Handles Escape while the button has the focus. Returning true ends the key here; passed on, it
// could reach keyPressEvent as well and press stop twice.
bool goButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == command && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        attempt([] { win<Iclist>().pressStop(); });
        return true;
    }
    return false;
}

// Covers Escape when the window itself receives the key; other keys go on to the base class.
void goButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        attempt([] { win<Iclist>().pressStop(); });
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void goButton::closeEvent(QCloseEvent* event) { closeDestroyed(*event, *this, Cmd::mnuGoButton); }

}  // namespace zel
