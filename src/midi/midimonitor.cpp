/*
 * Turns incoming MIDI messages into coloured rows of a bounded list. Loading the window opens the
 * monitor at the MIDI input and unloading closes it. In between, receiveInput hands a message and
 * the two local filter flags to monitor::row, which returns the finished texts or nothing. Active
 * Sensing is not filtered here: its check box switches the filter in the input itself. Scrolling
 * and the unload after a close are queued, so they run from the event loop and not inside the
 * handler that asks for them.
 */
#include "midi/midimonitor.h"

#include "api/imidiin.h"
#include "core/fittext.h"
#include "core/attempt.h"
#include "core/commands.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/mididefinitions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace zel {

namespace monitor {

namespace {

// Looks at the high four bits only, so 0x90 and 0x93 get the same green whatever their channel.
// Kinds without a case, such as 0xA0 and 0xD0, come out white.
QColor kindColour(int status) {
    switch (status & 0xF0) {
    case 0x80: return QColor(255, 128, 128);
    case 0x90: return QColor(128, 255, 128);
    case 0xB0: return QColor(128, 255, 255);
    case 0xC0: return QColor(255, 255, 128);
    case 0xE0: return QColor(255, 0, 255);
    default: return QColor(255, 255, 255);
    }
}

QString eventText(int status, int data1, int data2, const QString& sysBuffer) {
    using namespace MIDIDefinitions;
    const int kind = status & 0xF0;
    // Only the controller's name is given; its value is still to be seen in the Val 2 column.
    if (status < 0xF0 && kind == 0xB0) return controllerName(data1);
    if (status < 0xF0 && (kind == 0x80 || kind == 0x90))
        return statusName(status) + QStringLiteral("   ") + noteName(data1) + QStringLiteral("   Velocity ") +
               QString::number(data2);
    if (status == 0xF0) return QStringLiteral("SYSEX:  ") + sysBuffer;
    return statusName(status);
}

}  // namespace

std::optional<Row> row(int status, int data1, int data2, const QString& sysBuffer, const QString& timestamp,
                       bool filterQuarterFrame, bool filterSysEx) {
    // Filtered messages leave before any text is built. The two flags are both bool and stand next
    // to each other, so a caller that swaps them still compiles.
    if ((status == 0xF0 && filterSysEx) || (status == 0xF1 && filterQuarterFrame)) return std::nullopt;
    Row r;
    const bool channel = status >= 0x80 && status <= 0xEF;
    // The low four bits hold the channel from 0, shown from 1: 0x93 gives 4. From 0xF0 up they
    // tell system messages apart instead, so no channel is shown.
    r.chan = channel ? QString::number((status & 0x0F) + 1) : QStringLiteral("--");
    r.colour = channel ? kindColour(status) : QColor(255, 255, 255);
    bool ok = false;
    // The stamp arrives as decimal text and is shown in hexadecimal: "255" becomes "FF".
    const qlonglong stamp = timestamp.toLongLong(&ok);
    if (ok) r.stamp = QString::number(stamp, 16).toUpper();
    // The status is hexadecimal with an h, so 147 reads 93h, while the data values below stay
    // decimal.
    r.status = QString::number(status, 16).toUpper() + QLatin1Char('h');
    r.val1 = QString::number(data1);
    r.val2 = QString::number(data2);
    r.event = eventText(status, data1, data2, sysBuffer);
    return r;
}

}  // namespace monitor

midiMonitor::midiMonitor() : ToolWindow(WindowId::midiMonitor) {
    setWindowTitle(QStringLiteral("MIDI Input Monitor"));
    ListView1 = named(new QTreeWidget(this), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setHeaderLabels({QStringLiteral("Timestamp"), QStringLiteral("Status"), QStringLiteral("Val 1"),
                                QStringLiteral("Val 2"), QStringLiteral("Chan"), QStringLiteral("Event")});
    // The row colours are light: a dark list keeps them readable.
    ListView1->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(32, 32, 32); }"));
    // Widths for the first five columns only; Event, the sixth, takes the remaining space, as a
    // tree view's last column does by default.
    const int widths[] = {1000, 700, 600, 600, 600};
    for (int i = 0; i < 5; ++i) ListView1->setColumnWidth(i, px(widths[i]));
    fitColumnTexts(ListView1);
    place(ListView1, 0, 0, 7575, 7215);
    Check1 = named(new QCheckBox(QStringLiteral("Filter Active Sensing"), this), "Check1");
    Check2 = named(new QCheckBox(QStringLiteral("Filter MTC Q-Frame"), this), "Check2");
    Check3 = named(new QCheckBox(QStringLiteral("Filter SysEx"), this), "Check3");
    Command1 = named(new QPushButton(QStringLiteral("Clear"), this), "Command1");
    place(Check1, 120, 7300, 2200, 300);
    place(Check2, 2400, 7300, 2100, 300);
    place(Check3, 4600, 7300, 1500, 300);
    place(Command1, 6200, 7260, 1200, 380);
    Check1->setChecked(true);
    Check2->setChecked(true);
    // The clicked signal does not come from setChecked, so ticking the box in code, as onLoad
    // does, shows the input's filter without switching it.
    connect(Check1, &QCheckBox::clicked, this, [](bool on) {
        attempt([on] {
            if (on) win<Imidiin>().filterActiveON();
            else win<Imidiin>().filterActiveOFF();
        });
    });
    connect(Check2, &QCheckBox::clicked, this, [this](bool on) { filterQuarterFrame = on; });
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) { filterSysEx = on; });
    connect(Command1, &QPushButton::clicked, this, [this] { ListView1->clear(); });
    setFixedSize(px(7545), px(8205 - 400));
}

void midiMonitor::onLoad() {
    try {
        // Matches the tick the constructor gave Check2; the flag and the box must agree, as only a
        // click carries one over to the other.
        filterQuarterFrame = true;
        // The box shows the port's own filter, which outlives this window.
        Check1->setChecked(win<Imidiin>().activeFilterOn());
        // Comes last: if asking for the filter state throws, the monitor is not opened and the
        // operator gets the error box instead.
        win<Imidiin>().openMonitor();
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("midiMonitor form_load"), QStringLiteral("Unable to create default view"),
                                QStringLiteral("MIDI Monitor"));
    }
}

void midiMonitor::onUnload() {
    attempt([] { win<Imidiin>().closeMonitor(); });
}

void midiMonitor::receiveInput(int32_t nMsg, int32_t data1, int32_t data2, const QString& sysBuffer,
                               const QString& timestamp) {
    const auto r = monitor::row(nMsg, data1, data2, sysBuffer, timestamp, filterQuarterFrame, filterSysEx);
    if (!r) return;
    auto* item = new QTreeWidgetItem({r->stamp, r->status, r->val1, r->val2, r->chan, r->event});
    // A tree item has no colour for a whole row, so each of the six columns is set; a new column
    // needs this count raised.
    for (int c = 0; c < 6; ++c) item->setForeground(c, r->colour);
    ListView1->addTopLevelItem(item);
    // The list owns its items, and clear() deletes the row just added too, so item must not be
    // used after this line.
    if (ListView1->topLevelItemCount() > monitor::kMaxRows) ListView1->clear();
    // Scrolled once the dispatcher is through: laying the list out for every
    // row of a dense stream would cost more than the rows themselves.
    if (!scrollPending_) {
        // Lets one queued scroll serve a whole burst: 200 rows added before the event loop runs
        // again cause a single scroll.
        scrollPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset when the scroll runs, so that the next row can queue another.
                scrollPending_ = false;
                ListView1->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

void midiMonitor::closeEvent(QCloseEvent* event) {
    WindowRegistry& reg = registry();
    reg.setWindowShown(WindowId::midiMonitor, false);
    event->accept();
    // Queued so that the window is not unloaded while its own close handler is still running.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::midiMonitor); }, Qt::QueuedConnection);
}

}  // namespace zel
