/*
 * Draws the trigger window and turns the operator's input into calls on the engine. The state
 * lives in the engine: a button or click calls it, it changes and emits a signal, and
 * drawTrigList, drawLamps, drawMode or fillCueNames brings the widgets into line. An index in the
 * cue and region boxes becomes a cue slot through order_, so order_ must be the order those boxes
 * were last filled from. Clicking a row loads its entry into the controls, a double-click starts
 * an edit, and Enter or Apply writes the controls back.
 */
#include "control/exttrigview.h"

#include "control/exttrig.h"
#include "core/fittext.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace zel {

using namespace exttrig;

namespace {

// A round blob on white, the marker of the position row.
QIcon blob(QColor colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(pm);
}

const QColor kLampDark(0, 128, 0);
const QColor kLampBright(0, 255, 0);

}  // namespace

extTrig::extTrig(ExtTrigEngine* engine) : ToolWindow(WindowId::extTrig), engine_(engine) {
    setWindowTitle(QStringLiteral("External Trigger Lists"));
    // The window's width is fixed at its laid-out size, so its texts take
    // the form's 8 points rather than a larger fallback font that would
    // clip them.
    QFont small = font();
    // A font sized in pixels reports -1 points here and is left as it is.
    if (small.pointSizeF() > 8) small.setPointSizeF(8);
    setFont(small);
    place(new QLabel(QStringLiteral("Cue:"), this), 120, 165, 375, 255);
    cueNames = place(named(new QComboBox(this), "cueNames", "Cue to be fired on Trigger"), 600, 120, 2295, 315);
    dataOnly = place(named(new QCheckBox(QStringLiteral("Data Only"), this), "dataOnly", "Send Data in Cue only"), 3000,
                     150, 1095, 255);
    place(new QLabel(QStringLiteral("Title:"), this), 120, 555, 375, 255);
    eventTitle = place(named(new QLineEdit(this), "eventTitle", "Description of Trigger"), 600, 525, 3375, 315);
    ShowTextNotice::watch(eventTitle);
    useRegions = place(named(new QCheckBox(QStringLiteral("Use Cue Regions"), this), "useRegions"), 120, 960, 1545, 255);
    autoAdvance = place(named(new QCheckBox(QStringLiteral("Auto-Advance failed entry"), this), "autoAdvance"), 1800,
                        960, 2175, 255);
    enLabel = place(named(new QLabel(QStringLiteral("Enabled:"), this), "enLabel"), 120, 1320, 705, 255);
    enCombo = place(named(new QComboBox(this), "enCombo"), 840, 1275, 1215, 315);
    disLabel = place(named(new QLabel(QStringLiteral("Disabled:"), this), "disLabel"), 2160, 1320, 735, 255);
    disCombo = place(named(new QComboBox(this), "disCombo"), 2880, 1275, 1095, 315);
    auto* line = place(new QFrame(this), 135, 1680, 3825, 15);
    line->setFrameShape(QFrame::HLine);
    insTrig = place(named(new QPushButton(QStringLiteral("Insert"), this), "insTrig",
                          "Insert Trigger at Selected List Position"),
                    120, 1800, 615, 375);
    delTrig = place(named(new QPushButton(QStringLiteral("Delete"), this), "delTrig", "Delete Selected Trigger"), 840,
                    1800, 615, 375);
    editTrig = place(named(new QPushButton(QStringLiteral("Apply"), this), "editTrig", "Apply Changes"), 1560, 1800, 615,
                     375);
    // Only drawMode enables this button, and eventFilter reads its state to decide whether Enter
    // applies an edit.
    editTrig->setEnabled(false);
    topAllLists = place(named(new QPushButton(QStringLiteral("|<"), this), "topAllLists", "Rest All Lists"), 2760, 1800,
                        375, 375);
    sendTrig = place(named(new QPushButton(QStringLiteral("GO!"), this), "sendTrig", "Go! Current List"), 3240, 1800,
                     735, 375);
    const int chooserX[] = {300, 1290, 2355, 3360};
    const int lampX[] = {120, 1125, 2160, 3180};
    const int lampY[] = {2280, 2295, 2295, 2295};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QStringLiteral("List %1").arg(i + 1), this);
        b->setObjectName(QStringLiteral("list1_%1").arg(i));
        b->setToolTip(QStringLiteral("Show List %1").arg(i + 1));
        // The form's 735 twips leave no room for the fallback font's text.
        place(b, chooserX[i], 2240, 735, 255);
        b->resize(std::max(b->width(), b->sizeHint().width()), b->height());
        list1[static_cast<std::size_t>(i)] = b;
        // Buttons count from 0 and lists from 1. The chosen list comes back through viewChanged,
        // which also sets the checked button.
        connect(b, &QRadioButton::clicked, this, [this, i] { attempt([&] { engine_->chooseList(i + 1); }); });
        auto* lamp = place(new QLabel(this), lampX[i], lampY[i], 135, 135);
        lamp->setObjectName(QStringLiteral("trigLED_%1").arg(i));
        trigLED[static_cast<std::size_t>(i)] = lamp;
    }
    trigList = place(named(new QTreeWidget(this), "trigList", "Events for Current List"), 0, 2520, 4095, 4575);
    trigList->setColumnCount(3);
    // The first column has no title because it holds only the marker's icon.
    trigList->setHeaderLabels({QString(), QStringLiteral("Title"), QStringLiteral("Cue")});
    trigList->setRootIsDecorated(false);
    trigList->setSelectionMode(QAbstractItemView::SingleSelection);
    trigList->setColumnWidth(0, px(340));
    trigList->setColumnWidth(1, px(2400));
    trigList->setColumnWidth(2, px(1000));

    connect(engine_, &ExtTrigEngine::viewChanged, this, &extTrig::drawTrigList);
    connect(engine_, &ExtTrigEngine::lampsChanged, this, &extTrig::drawLamps);
    connect(engine_, &ExtTrigEngine::cueNamesChanged, this, &extTrig::fillCueNames);
    connect(engine_, &ExtTrigEngine::editChanged, this, &extTrig::drawMode);
    // activated comes from the operator's choice alone. Setting the index in code, as a click on a
    // row does, therefore leaves the entry's stored title in place.
    connect(cueNames, &QComboBox::activated, this, [this] { attempt([&] { titleFromCue(); }); });
    // toggled also fires when code changes the box, so loading an entry with a region enables the
    // region fields as well.
    connect(useRegions, &QCheckBox::toggled, this, &extTrig::setRegionsEnabled);
    connect(insTrig, &QPushButton::clicked, this, [this] { attempt([&] { insertTrigger(); }); });
    connect(delTrig, &QPushButton::clicked, this, [this] {
        attempt([&] { engine_->deleteTrigger(engine_->selectedRow()); });
    });
    connect(editTrig, &QPushButton::clicked, this, [this] { attempt([&] { applyTrigEdit(); }); });
    connect(topAllLists, &QPushButton::clicked, this, [this] { attempt([&] { engine_->resetTrigLists(); }); });
    connect(sendTrig, &QPushButton::clicked, this, [this] {
        attempt([&] { engine_->fireTrigger(static_cast<int16_t>(engine_->shownList())); });
    });
    // Tree items count from 0 and the engine's rows from 1.
    connect(trigList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        attempt([&] { trigList_ItemClick(trigList->indexOfTopLevelItem(item) + 1); });
    });
    connect(trigList, &QTreeWidget::itemDoubleClicked, this, [this] { attempt([&] { trigList_DblClick(); }); });
    // The window sees keys before its controls (Enter applies an edit), and
    // the cue box refills when it gets the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The width never changes; the height keeps the editor and a row of the list.
    resize(px(4125), height());
    // This may widen the window, so it runs after the laid-out width is set and before the width
    // is fixed.
    growToFitText(this);
    // The list spans the window, as it does at the laid-out width.
    trigList->resize(trigList->width() + width() - px(4125), trigList->height());
    setFixedWidth(width());
    setMinimumHeight(px(2800));
    resize(sizeHint());
    // No lampsChanged has arrived yet, so the lamps get their first colours here.
    drawLamps();
}

// The boxes are filled first, so that order_ is ready before the operator can choose anything.
void extTrig::onLoad() {
    attempt([&] { fillCueNames(); });
    attempt([&] { engine_->chooseList(1); });
    useRegions->setChecked(false);
    // setChecked emits toggled only on a change. A box that was already clear would leave the
    // region fields enabled, so they are switched off directly.
    setRegionsEnabled(false);
    // Loading the window thus puts every list's position in the show back to its first entry.
    attempt([&] { engine_->resetTrigLists(); });
    drawMode();
}

void extTrig::fillCueNames() {
    // An edit keeps the regions its operator chose; a refill (the cue box's
    // focus, a deleted cue) must not put other cues there.
    const bool keep = engine_->editing();
    // The choices must be read through the old order_, before it is replaced. If the order was 0,
    // 2, 1 and becomes 0, 1, index 1 meant slot 2 before and means slot 1 after.
    const std::optional<int16_t> en = cueFromChoice(enCombo->currentIndex(), order_);
    const std::optional<int16_t> dis = cueFromChoice(disCombo->currentIndex(), order_);
    order_ = runningOrder();
    const Show& s = zel::show();
    QStringList cues;
    QStringList numbers;
    for (int16_t slot : order_) {
        const CueRecord& c = s.cueList[static_cast<std::size_t>(slot)];
        cues << c.cueNumber + QStringLiteral("  ") + c.description;
        numbers << c.cueNumber;
    }
    // These three must stay last and in this sequence: cueFromChoice counts them on from the cues,
    // and trigList_ItemClick counts them back from the end.
    cues << QStringLiteral("GO") << QStringLiteral("STOP") << QStringLiteral("[LOOP]");
    {
        const QSignalBlocker block(cueNames);
        cueNames->clear();
        cueNames->addItems(cues);
        // The cue box is left without a choice. Until one is made, Insert does nothing and Apply
        // keeps the entry's cue.
        cueNames->setCurrentIndex(-1);
    }
    for (QComboBox* box : {enCombo, disCombo}) {
        box->setUpdatesEnabled(false);
        box->clear();
        box->addItems(numbers);
        box->setUpdatesEnabled(true);
    }
    // The default region runs from the first cue to the last, the last itself being outside it.
    enCombo->setCurrentIndex(0);
    disCombo->setCurrentIndex(disCombo->count() - 1);
    if (keep) {
        if (en && *en >= 0) enCombo->setCurrentIndex(placeOf(*en));
        if (dis && *dis >= 0) disCombo->setCurrentIndex(placeOf(*dis));
    }
}

// Compares cue numbers and not slots, so of two cues with the same number the first in the running
// order is found. The result -1 leaves a box without a choice.
int extTrig::placeOf(int16_t cue) const {
    const Show& s = zel::show();
    if (cue < 0 || static_cast<std::size_t>(cue) >= s.cueList.size()) return -1;
    const QString& number = s.cueList[static_cast<std::size_t>(cue)].cueNumber;
    for (std::size_t k = 0; k < order_.size(); ++k)
        if (s.cueList[static_cast<std::size_t>(order_[k])].cueNumber == number) return static_cast<int>(k);
    return -1;
}

void extTrig::drawTrigList() {
    const auto& l = zel::show().trigList(engine_->shownList());
    trigList->setUpdatesEnabled(false);
    // The rows are kept and only their texts and marks change: a row
    // rebuilt between the two clicks of a double-click is no longer the row
    // pressed, and the double-click would be lost.
    const int rows = std::max(1, static_cast<int>(l.size()));  // the entries and the end row
    while (trigList->topLevelItemCount() > rows) delete trigList->takeTopLevelItem(trigList->topLevelItemCount() - 1);
    while (trigList->topLevelItemCount() < rows) new QTreeWidgetItem(trigList);
    // Entry k stands in tree row k - 1. A list without entries still gets one row, the end.
    for (int k = 1; k <= rows; ++k) {
        QTreeWidgetItem* row = trigList->topLevelItem(k - 1);
        const bool end = k == rows;
        const auto entry = static_cast<std::size_t>(k);
        // The end row is tested before the entry is read, since its index lies one past the last
        // entry.
        row->setText(1, end ? QStringLiteral("-- END --") : l[entry].title);
        row->setText(2, end ? QString() : cueCell(l[entry].cue));
        // Every icon is cleared first, so the marker leaves its old row before the new one gets
        // it.
        row->setIcon(0, QIcon());
    }
    // topLevelItem gives null for a row outside the tree, and then no marker is drawn.
    if (QTreeWidgetItem* marked = trigList->topLevelItem(engine_->markedRow() - 1)) {
        // Built at the first draw and kept, because a pixmap needs the running application and
        // cannot be made with the file's constants.
        static const QIcon yellow = blob(QColor(231, 223, 1));
        static const QIcon red = blob(QColor(240, 40, 0));
        switch (engine_->marker()) {
        case ExtTrigEngine::Marker::inRegion: marked->setIcon(0, yellow); break;
        case ExtTrigEngine::Marker::outOfRegion: marked->setIcon(0, red); break;
        case ExtTrigEngine::Marker::none: break;
        }
    }
    if (QTreeWidgetItem* sel = trigList->topLevelItem(engine_->selectedRow() - 1)) {
        // Setting the current item emits no itemClicked, so a redraw does not come back to the
        // engine as a click.
        trigList->setCurrentItem(sel);
        trigList->scrollToItem(sel);
    }
    trigList->setUpdatesEnabled(true);
    // setChecked likewise emits no clicked, so chooseList is not called again from here.
    for (int i = 0; i < 4; ++i) list1[static_cast<std::size_t>(i)]->setChecked(engine_->shownList() == i + 1);
}

void extTrig::drawLamps() {
    for (int i = 0; i < 4; ++i) {
        const QColor c = engine_->lampLit(i + 1) ? kLampBright : kLampDark;
        // A radius of half the width turns the square label into a round lamp.
        trigLED[static_cast<std::size_t>(i)]->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid black; border-radius: %2px;")
                .arg(c.name())
                .arg(trigLED[static_cast<std::size_t>(i)]->width() / 2));
    }
}

void extTrig::drawMode() {
    const bool edit = engine_->editing();
    // The list is locked below; holding the focus, it would pass it on to
    // the cue box, whose refill on focus would empty the entry's cue. The
    // title, the field an edit most often changes, takes it instead.
    if (edit && trigList->hasFocus()) eventTitle->setFocus(Qt::OtherFocusReason);
    editTrig->setEnabled(edit);
    editTrig->setStyleSheet(edit ? QStringLiteral("background: rgb(192, 255, 192);") : QString());
    // While an edit runs, the window offers no way to change lists, move the selection, insert,
    // delete, reset or fire. The entry being edited stays the one on screen until Apply.
    for (QWidget* w : std::initializer_list<QWidget*>{insTrig, delTrig, topAllLists, sendTrig, trigList}) w->setEnabled(!edit);
    for (QRadioButton* b : list1) b->setEnabled(!edit);
}

// This only greys the fields. Their values stay, and fieldsFromControls leaves them out while the
// region is off.
void extTrig::setRegionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{autoAdvance, enLabel, disLabel, enCombo, disCombo})
        w->setEnabled(on);
}

void extTrig::titleFromCue() {
    const std::optional<int16_t> cue = cueFromChoice(cueNames->currentIndex(), order_);
    // With no choice in the box the title stays as typed.
    if (!cue) return;
    // A cue gives its description as title; the negative codes have no slot to read and give their
    // own name.
    if (*cue >= 0) eventTitle->setText(zel::show().cueList.at(static_cast<std::size_t>(*cue)).description);
    else eventTitle->setText(cueCell(*cue));
}

// The cue is not filled in here: insertTrigger sets it, and applyTrigEdit passes it separately
// because it may be missing.
TrigListEntry extTrig::fieldsFromControls() const {
    TrigListEntry e;
    e.title = eventTitle->text();
    e.dataOnly = dataOnly->isChecked();
    e.useRegions = useRegions->isChecked();
    if (e.useRegions) {
        // A box without a choice counts as slot 0, the header cue.
        e.regionStart = cueFromChoice(enCombo->currentIndex(), order_).value_or(0);
        e.regionEnd = cueFromChoice(disCombo->currentIndex(), order_).value_or(0);
        e.autoAdvance = autoAdvance->isChecked();
    }
    return e;
}

void extTrig::insertTrigger() {
    const std::optional<int16_t> cue = cueFromChoice(cueNames->currentIndex(), order_);
    // A new entry has no earlier cue to fall back on, so nothing is inserted without a choice.
    if (!cue) return;
    // The box is cleared to agree with the entry, which is stored without auto-advance when it has
    // no region.
    if (!useRegions->isChecked()) autoAdvance->setChecked(false);
    TrigListEntry e = fieldsFromControls();
    e.cue = *cue;
    // The controls are changed only after the engine has taken the entry.
    if (!engine_->insertTrigEntry(e)) return;
    // The typed title went in; the box then names the GO, STOP or [LOOP].
    if (*cue < 0) eventTitle->setText(cueCell(*cue));
    else if (eventTitle->text().isEmpty()) eventTitle->setText(QStringLiteral("<no title>"));
}

void extTrig::applyTrigEdit() {
    if (!engine_->editing()) return;
    const std::optional<int16_t> cue = cueFromChoice(cueNames->currentIndex(), order_);
    // The title, and below it the empty title and auto-advance, are put into the controls as the
    // engine will store them, so the window shows what was written.
    if (cue && *cue < 0) eventTitle->setText(cueCell(*cue));
    if (eventTitle->text().isEmpty()) eventTitle->setText(QStringLiteral("<no title>"));
    if (!useRegions->isChecked()) autoAdvance->setChecked(false);
    // A cue of none goes through as it is, and the engine then keeps the entry's old one. Its
    // signals unlock the window and redraw the list.
    engine_->applyTrigEdit(cue, fieldsFromControls());
}

void extTrig::trigList_ItemClick(int row) {
    // A click is more than a selection: it moves the list's position, so the clicked row is the
    // next to fire.
    engine_->clickRow(row);
    const auto& l = zel::show().trigList(engine_->shownList());
    // The end row has nothing to load. The controls keep their contents, which can then be
    // inserted at the end of the list.
    if (row < 1 || static_cast<std::size_t>(row) >= l.size()) return;
    const TrigListEntry e = l[static_cast<std::size_t>(row)];
    if (e.cue >= 0) {
        // The refill renews order_ before placeOf searches it. It also puts the region boxes back
        // to their defaults, so it must come before the entry's own region is set.
        fillCueNames();
        cueNames->setCurrentIndex(placeOf(e.cue));
    } else {
        // The codes count back from the end of the box. With five cues it has eight items, so GO
        // (-3) is item 5, STOP (-2) item 6 and [LOOP] (-1) item 7.
        cueNames->setCurrentIndex(cueNames->count() + e.cue);
    }
    if (e.useRegions) {
        enCombo->setCurrentIndex(placeOf(e.regionStart));
        disCombo->setCurrentIndex(placeOf(e.regionEnd));
    } else {
        enCombo->setCurrentIndex(0);
        disCombo->setCurrentIndex(disCombo->count() - 1);
    }
    // Any change here runs setRegionsEnabled through toggled, so the region fields follow the
    // entry.
    useRegions->setChecked(e.useRegions);
    dataOnly->setChecked(e.dataOnly);
    eventTitle->setText(e.title);
    autoAdvance->setChecked(e.autoAdvance);
}

// The first click of the pair has already selected the row and loaded its entry, so only the edit
// remains to be started.
void extTrig::trigList_DblClick() { engine_->startEdit(); }

bool extTrig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Outside an edit the button is disabled and Enter goes on to the control that has the
        // focus.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editTrig->isEnabled()) {
            attempt([&] { applyTrigEdit(); });
            // Swallows the key, so the focused control does not act on it as well.
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == cueNames) {
        // The box gets the focus back when its own drop-down closes (and
        // when its window comes back to the front); a refill then would
        // throw away the cue just picked. Only focus coming from elsewhere
        // in the window refills it.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) attempt([&] { fillCueNames(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

void extTrig::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // The height of a minimized window is no measure for the list, which keeps its size until the
    // window returns.
    if (isMinimized()) return;
    // The list ends where the window's contents do (a note's strip below).
    trigList->resize(trigList->width(), std::max(0, height() - contentsMargins().bottom() - px(2550)));
}

// The width is whatever the constructor fixed, so the constructor must fix it before it resizes to
// this hint.
QSize extTrig::sizeHint() const { return {width(), px(7260)}; }

void extTrig::closeEvent(QCloseEvent* event) { hideOnClose(*event, WindowId::extTrig, Cmd::mnuExtTrig); }

}  // namespace zel
