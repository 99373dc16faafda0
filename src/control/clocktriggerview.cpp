/*
 * Builds the trigger window and passes its buttons on to the engine, which holds the list and the
 * standby position. Changes come back by signal: a changed list rebuilds all rows, and a changed
 * time rewrites the clock box. Loading the window starts the engine and unloading it stops it. The
 * hour and minute fields are put in range both when they lose the focus and when a trigger is
 * added.
 */
#include "control/clocktriggerview.h"

#include "control/clockrules.h"
#include "control/clocktriggers.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/fittext.h"
#include "core/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace zel {

namespace {

QLineEdit* centredBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = named(new QLineEdit(text, parent), name);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

}  // namespace

clockTrigger::clockTrigger(ClockTriggers* engine) : ToolWindow(WindowId::clockTrigger), engine_(engine) {
    setWindowTitle(QStringLiteral(" Clock Triggers"));
    addTrig = place(named(new QPushButton(QStringLiteral("Add Trigger"), this), "addTrig"), 0, 0, 1095, 375);
    delTrig = place(named(new QPushButton(QStringLiteral("Delete Trigger"), this), "delTrig"), 1110, 0, 1230, 375);
    showClock = place(centredBox(this, "showClock", QStringLiteral("00:00")), 2400, 0, 1215, 375);
    showClock->setReadOnly(true);
    showClock->setFocusPolicy(Qt::NoFocus);
    showClock->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); }"));

    place(new QLabel(QStringLiteral("Hour (24hr):"), this), 0, 450, 900, 255);
    clockHr = place(centredBox(this, "clockHr", QStringLiteral("00")), 900, 405, 375, 315);
    place(new QLabel(QStringLiteral("Min:"), this), 1335, 450, 330, 255);
    clockMin = place(centredBox(this, "clockMin", QStringLiteral("00")), 1665, 405, 375, 315);
    place(new QLabel(QStringLiteral("Action:"), this), 2100, 450, 540, 255);
    clockAction = place(named(new QComboBox(this), "clockAction"), 2640, 405, 975, 315);
    for (QLineEdit* box : {clockHr, clockMin}) {
        box->setMaxLength(2);
        // Leaving and entering these fields is handled in eventFilter, which needs no subclass of
        // the line edit.
        box->installEventFilter(this);
    }

    trigList = place(named(new QTreeWidget(this), "trigList"), 0, 780, 3615, 2175);
    trigList->setColumnCount(3);
    trigList->setHeaderLabels({QStringLiteral("System Clock Time"), QStringLiteral("Action"),
                               QStringLiteral("timedecimal")});
    trigList->setRootIsDecorated(false);
    trigList->setSelectionMode(QAbstractItemView::SingleSelection);
    trigList->setColumnWidth(0, px(2000));
    trigList->setColumnWidth(1, px(1100));
    // The sort key is the list's own: never shown, never dragged open.
    trigList->setColumnHidden(2, true);

    standbyNext = place(named(new QPushButton(QStringLiteral("STANDBY +"), this), "standbyNext"), 0, 3000, 960, 375);
    standbyPrev = place(named(new QPushButton(QStringLiteral("STANDBY -"), this), "standbyPrev"), 975, 3000, 960, 375);
    stopall = place(named(new QPushButton(QStringLiteral("STOP "), this), "stopall"), 1950, 3000, 780, 375);
    findNext = place(named(new QPushButton(QStringLiteral("FIND"), this), "findNext"), 2745, 3000, 870, 375);
    setFixedSize(px(3630), px(3390));
    growToFitText(this);
    // The list spans the window as it does at the laid-out width.
    trigList->resize(width() - px(15), trigList->height());

    connect(addTrig, &QPushButton::clicked, this, [this] { addTrig_Click(); });
    connect(delTrig, &QPushButton::clicked, this, [this] { delTrig_Click(); });
    // Without an engine the window still opens. The add and delete handlers connected above test
    // for it themselves, and refreshList is reached only through the connection below.
    if (!engine_) return;
    connect(standbyNext, &QPushButton::clicked, engine_, &ClockTriggers::standbyNext);
    connect(standbyPrev, &QPushButton::clicked, engine_, &ClockTriggers::standbyPrev);
    connect(stopall, &QPushButton::clicked, engine_, &ClockTriggers::stopAll);
    connect(findNext, &QPushButton::clicked, engine_, &ClockTriggers::find);
    connect(engine_, &ClockTriggers::listChanged, this, &clockTrigger::refreshList);
    // The window is the context object, so the connection ends with it and the lambda cannot run
    // on a destroyed window.
    connect(engine_, &ClockTriggers::clockShown, this, [this] { showClock->setText(engine_->clockText()); });
}

void clockTrigger::onLoad() {
    clockAction->clear();
    clockAction->addItems({QStringLiteral("GO"), QStringLiteral("STOP")});
    clockAction->setCurrentIndex(0);
    // Fills the rows as well, through the listChanged signal that the engine sends while it loads.
    if (engine_) engine_->load();
    // The engine's load resets its clock text without sending clockShown, so the box is set here
    // and shows "00:00" until the first tick.
    showClock->setText(engine_ ? engine_->clockText() : QStringLiteral("00:00"));
}

void clockTrigger::onUnload() {
    attempt([] { commands().setTicked(Cmd::mnuClockTriggers, false); });
    // The engine empties its list and signals, which clears the rows too.
    if (engine_) engine_->unload();
}

void clockTrigger::refreshList() {
    // Rebuilding drops the selection, so after a change of standby or list the operator must
    // select a row again before deleting.
    trigList->clear();
    const auto& list = engine_->list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Rows are added in the engine's order, which lets delTrig_Click turn a row number into a
        // position.
        auto* item = new QTreeWidgetItem(trigList, {list[i].clockTime, list[i].action, list[i].timeDecimal});
        // Rows count from 0 and positions from 1, so position 1 colours row 0, and position 0
        // colours none.
        if (static_cast<int>(i) + 1 == engine_->standbyPos())
            for (int c : {0, 1}) item->setForeground(c, QColor(255, 0, 0));
    }
}

void clockTrigger::addTrig_Click() {
    // The fields as leaving them leaves them, should the click come first.
    clockHr->setText(clockrules::fixClockField(clockHr->text(), 23));
    // A typed "75" becomes "59" and an empty field "00", so the two numbers below always make a
    // valid time.
    clockMin->setText(clockrules::fixClockField(clockMin->text(), 59));
    if (engine_)
        attempt([&] {
            // A time already in the list makes this return false and change nothing; the result is
            // not shown to the operator.
            engine_->addTrigger(QTime(clockHr->text().toInt(), clockMin->text().toInt()), clockAction->currentText());
        });
    trigList->setFocus();
}

void clockTrigger::delTrig_Click() {
    QTreeWidgetItem* item = trigList->currentItem();
    // The current item can be one that is not selected, and a delete must act only on a row the
    // operator sees marked.
    if (engine_ && item && item->isSelected())
        attempt([&] { engine_->deleteTrigger(trigList->indexOfTopLevelItem(item) + 1); });
    trigList->setFocus();
}

bool clockTrigger::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == clockHr || box == clockMin)) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that brought the focus, which would place the cursor.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            // "7" becomes "07"; the top is 23 for the hour field and 59 for the minute field.
            attempt([&] { box->setText(clockrules::fixClockField(box->text(), box == clockHr ? 23 : 59)); });
        }
    }
    // The event is passed on, not swallowed, so the line edit still does its own focus handling.
    return ToolWindow::eventFilter(watched, event);
}

void clockTrigger::closeEvent(QCloseEvent* event) {
    attempt([] { commands().setTicked(Cmd::mnuClockTriggers, false); });
    event->accept();
    // Stands last because closing destroys the window, after which its members must not be
    // touched.
    closeDialogWindow(*this);
}

}  // namespace zel
