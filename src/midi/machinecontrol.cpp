/*
 * Builds a fixed-size row of transport buttons and turns a click on one into a machine-control
 * send through the MIDI output interface. The constructor walks a static table whose rows carry
 * the member pointer, object name, symbol, tip, command number and width, and draws the icons in
 * code. Closing clears the shown flag and the menu tick at once but leaves the destruction of the
 * window to the event loop.
 */
#include "midi/machinecontrol.h"
#include "core/commandtable.h"

#include "api/imidiout.h"
#include "core/attempt.h"
#include "core/commands.h"
#include "core/mainwindowbase.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace zel {

namespace {

enum class Symbol { Record, Rewind, Forward, Stop, Play };

// A transport symbol in the button's text colour (record in red).
QIcon transportIcon(Symbol symbol, const QColor& ink) {
    constexpr int kSide = 24;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(symbol == Symbol::Record ? QColor(200, 0, 0) : ink);
    // The upright edge stands at left and the tip at right, so passing the larger x first mirrors
    // the triangle: (3, 12) points right and (12, 3) points left.
    auto triangle = [&p](double left, double right) {
        QPainterPath path;
        path.moveTo(left, 5);
        path.lineTo(right, 12);
        path.lineTo(left, 19);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (symbol) {
    case Symbol::Record: p.drawEllipse(QRectF(5, 5, 14, 14)); break;
    case Symbol::Stop: p.drawRect(QRectF(6, 6, 12, 12)); break;
    case Symbol::Play: triangle(7, 19); break;
    case Symbol::Forward:
        triangle(3, 12);
        triangle(12, 21);
        break;
    case Symbol::Rewind:
        triangle(12, 3);
        triangle(21, 12);
        break;
    }
    return QIcon(pixmap);
}

}  // namespace

machineControl::machineControl() : ToolWindow(WindowId::machineControl) {
    struct Button {
        QAbstractButton* machineControl::*member;
        const char* name;
        Symbol symbol;
        const char* tip;
        int16_t command;
        double widthTwips;
    };
    // The row order is the order on screen, since the loop lays the buttons out from x = 0 as it
    // reads them.
    static const Button kButtons[] = {
        {&machineControl::mmcRec, "mmcRec", Symbol::Record, "Record", 6, 975},
        {&machineControl::mmcRwd, "mmcRwd", Symbol::Rewind, "Rewind", 5, 975},
        {&machineControl::mmcFwd, "mmcFwd", Symbol::Forward, "Fast Forward", 4, 975},
        {&machineControl::mmcStop, "mmcStop", Symbol::Stop, "Stop", 1, 975},
        {&machineControl::mmcPlay, "mmcPlay", Symbol::Play, "Play", 2, 990},
    };
    constexpr double kHeightTwips = 645;
    const QColor ink = palette().color(QPalette::ButtonText);
    int left = 0;
    for (const Button& b : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(transportIcon(b.symbol, ink));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setGeometry(left, 0, px(b.widthTwips), px(kHeightTwips));
        // Adds the same converted width the button was given, so neighbours meet without a gap or
        // an overlap and the final sum is the window's width.
        left += px(b.widthTwips);
        // Copied so that the click handler holds the number itself and not a reference to the
        // loop's row.
        const int16_t command = b.command;
        // A failing send is the port's affair: the click reports nothing.
        connect(button, &QToolButton::clicked, this,
                [command] { attempt([command] { win<Imidiout>().MIDISendMMC(command); }); });
        this->*b.member = button;
    }
    setFixedSize(left, px(kHeightTwips));
}

void machineControl::closeEvent(QCloseEvent* event) {
    WindowRegistry& reg = registry();
    // The flag is cleared outside any attempt, and a failure to clear the tick is contained, so
    // the close is still accepted and the unload still queued.
    reg.setWindowShown(WindowId::machineControl, false);
    attempt([] { commands().setTicked(Cmd::mnuMachineControl, false); });
    event->accept();
    // Destroyed once closed, made afresh when next opened. Queued on the
    // window itself: should its frame have taken it already, nothing runs.
    QMetaObject::invokeMethod(
        this, [] { registry().unloadWindow(WindowId::machineControl); }, Qt::QueuedConnection);
}

}  // namespace zel
