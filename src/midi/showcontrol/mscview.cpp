/*
 * Lays out the show-control editor window and turns its widgets into plain values for the engine.
 * A change in a list or box runs a handler that sets up the fields the chosen command needs and
 * refreshes the preview line; the buttons pass a snapshot of the fields to engine_. Signals from
 * the engine refill the event list, append a line or switch edit mode, and a click on a line loads
 * the stored event into the fields. The five time boxes are shared by two tabs, so choosing a tab
 * or command sets them anew.
 */
#include "midi/showcontrol/mscview.h"

#include "core/attempt.h"
#include "core/commands.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "midi/showcontrol/eventchain.h"
#include "midi/showcontrol/nametables.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zel::showcontrol {

namespace {

// The hidden second column of an event line holds the event's pool slot as text. It is the only
// tie between a line and its event.
constexpr int kSlotColumn = 1;
const QColor kApplyGreen(192, 255, 192);

// An enabled field is white; a disabled one takes the inactive border's
// grey, and its label is disabled with it.
void setFieldState(QWidget* field, bool on, QLabel* label = nullptr) {
    field->setEnabled(on);
    QPalette pal = field->palette();
    // Both roles are set because the helper serves two kinds of widget: a line edit paints its
    // background with Base, while a combo box may use Button.
    pal.setColor(QPalette::All, QPalette::Base, on ? QColor(Qt::white) : QColor(212, 208, 200));
    pal.setColor(QPalette::All, QPalette::Button, on ? QColor(Qt::white) : QColor(212, 208, 200));
    field->setPalette(pal);
    if (label) label->setEnabled(on);
}

void fillRows(QComboBox* box, std::span<const std::string_view> rows) {
    // Adding the first row to an empty combo box selects it and would signal a change. With
    // signals blocked, no handler runs while the lists are half filled.
    const QSignalBlocker quiet(box);
    box->clear();
    for (std::string_view row : rows) box->addItem(QString::fromLatin1(row.data(), static_cast<int>(row.size())));
    box->setCurrentIndex(-1);  // no row until the load chooses one
}

QComboBox* portSelector(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("A"), QStringLiteral("B")});
    return box;
}

// Anything but "A" counts as port B, including a selector with no row chosen.
uint8_t portOf(const QComboBox* selector) { return selector->currentText() == QLatin1String("A") ? kPortA : kPortB; }

// Every nonzero stored port shows as "A"; 0 shows as "B".
void selectPort(QComboBox* selector, uint8_t port) { selector->setCurrentIndex(port != 0 ? 0 : 1); }

QLineEdit* timeBox(QWidget* parent) {
    auto* box = new QLineEdit(QStringLiteral("00"), parent);
    // The limit also cuts texts set from code, so a longer stored time shows its first two
    // characters only.
    box->setMaxLength(2);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(30);
    return box;
}

// The order has to match both the enum and timeFields(): the loops pair the two by position, and
// timeChanged uses the enum value as the index.
constexpr std::array<TimeBox, 5> kTimeBoxes = {TimeBox::Hours, TimeBox::Mins, TimeBox::Secs, TimeBox::Frames,
                                               TimeBox::Subframes};

}  // namespace

// The order of the three steps matters. Handlers are connected after the controls are built, so
// adding tabs and first texts runs none of them, and before formLoad, whose row choices rely on
// the handlers to set up the fields. engine may be null; the buttons then do nothing.
MscView::MscView(ShowControl* engine) : ToolWindow(WindowId::MSC), engine_(engine) {
    setWindowTitle(QStringLiteral("MIDI Show Control"));
    buildControls();
    connectHandlers();
    attempt([this] { formLoad(); },
            [] {
                declarations::showError(QStringLiteral("MSC form_load"), QStringLiteral("Unable to show default view"),
                                        QStringLiteral("MSC"));
            });
}

MscView::~MscView() = default;

int16_t MscView::slotOf(const QTreeWidgetItem* line) {
    // No line gives 0, and so does a text that is not a number. Slot 0 is the value for "no
    // event", which chainOf never lists.
    return line ? static_cast<int16_t>(line->text(kSlotColumn).toInt()) : int16_t{0};
}

// ---- building --------------------------------------------------------------

void MscView::buildControls() {
    // Controls that need the event filter have to be created within this method: the filter is
    // installed once, at its end, on the children that exist by then.
    auto* outer = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    outer->addWidget(SSTab1);

    // MIDI Show Control tab
    auto* mscTab = new QWidget;
    auto* g = new QGridLayout(mscTab);
    catcombo = new QComboBox(mscTab);
    comcombo = new QComboBox(mscTab);
    devcombo = new QComboBox(mscTab);
    hexstring = new QLineEdit(mscTab);
    qnum = new QLineEdit(mscTab);
    qlist = new QLineEdit(mscTab);
    qpath = new QLineEdit(mscTab);
    cont1combo = new QComboBox(mscTab);
    cont2combo = new QComboBox(mscTab);
    val1Combo = new QComboBox(mscTab);
    val2Combo = new QComboBox(mscTab);
    macrocombo = new QComboBox(mscTab);
    portcombo = portSelector(mscTab);
    hexlabel = new QLabel(QStringLiteral("Hex String:"), mscTab);
    qnumlabel = new QLabel(QStringLiteral("Q Num:"), mscTab);
    qlistlabel = new QLabel(QStringLiteral("Q List:"), mscTab);
    qpathlabel = new QLabel(QStringLiteral("Q Path:"), mscTab);
    contlabel = new QLabel(QStringLiteral("Control:"), mscTab);
    vallabel = new QLabel(QStringLiteral("Value:"), mscTab);
    maclabel = new QLabel(QStringLiteral("Macro:"), mscTab);
    g->addWidget(new QLabel(QStringLiteral("Category:"), mscTab), 0, 0);
    g->addWidget(catcombo, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Command:"), mscTab), 1, 0);
    g->addWidget(comcombo, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Device ID:"), mscTab), 2, 0);
    g->addWidget(devcombo, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Port:"), mscTab), 2, 2);
    g->addWidget(portcombo, 2, 3);
    g->addWidget(hexlabel, 3, 0);
    g->addWidget(hexstring, 3, 1, 1, 3);
    g->addWidget(qnumlabel, 4, 0);
    g->addWidget(qnum, 4, 1);
    g->addWidget(qlistlabel, 4, 2);
    g->addWidget(qlist, 4, 3);
    g->addWidget(qpathlabel, 5, 0);
    g->addWidget(qpath, 5, 1);
    g->addWidget(maclabel, 5, 2);
    g->addWidget(macrocombo, 5, 3);
    g->addWidget(contlabel, 6, 0);
    g->addWidget(cont1combo, 6, 1);
    g->addWidget(cont2combo, 6, 2);
    g->addWidget(vallabel, 7, 0);
    g->addWidget(val1Combo, 7, 1);
    g->addWidget(val2Combo, 7, 2);
    // The order of the addTab calls fixes the tab indexes: 0 here, then 1 for machine control and
    // 2 for system exclusive. SSTab1_Click, timeChanged and eventlist_ItemClick use these numbers
    // directly.
    SSTab1->addTab(mscTab, QStringLiteral("MIDI Show Control"));

    // MIDI Machine Control tab
    auto* mmcTab = new QWidget;
    auto* m = new QGridLayout(mmcTab);
    actioncombo = new QComboBox(mmcTab);
    mmcdev = new QComboBox(mmcTab);
    port1 = portSelector(mmcTab);
    m->addWidget(new QLabel(QStringLiteral("MIDI Machine Control:"), mmcTab), 0, 0, 1, 2);
    m->addWidget(new QLabel(QStringLiteral("Action:"), mmcTab), 1, 0);
    m->addWidget(actioncombo, 1, 1);
    m->addWidget(new QLabel(QStringLiteral("Device ID:"), mmcTab), 2, 0);
    m->addWidget(mmcdev, 2, 1);
    m->addWidget(new QLabel(QStringLiteral("Output Port:"), mmcTab), 3, 0);
    m->addWidget(port1, 3, 1);
    m->setRowStretch(4, 1);
    SSTab1->addTab(mmcTab, QStringLiteral("MIDI Machine Control"));

    // System Exclusive tab
    auto* sysTab = new QWidget;
    auto* x = new QVBoxLayout(sysTab);
    sysexdata = new QLineEdit(sysTab);
    port2 = portSelector(sysTab);
    x->addWidget(new QLabel(QStringLiteral("Enter System Exclusive Data below in Hex Format:"), sysTab));
    x->addWidget(sysexdata);
    auto* note = new QLabel(QStringLiteral("Note: SysEx Data should always begin with F0 and end with F7. If these are "
                                           "missing receivers may ignore the data, or worse, become corrupt."),
                            sysTab);
    note->setWordWrap(true);
    x->addWidget(note);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Output Port:"), sysTab));
    portRow->addWidget(port2);
    portRow->addStretch();
    x->addLayout(portRow);
    x->addStretch();
    SSTab1->addTab(sysTab, QStringLiteral("System Exclusive"));

    // Cue and time row
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Cue:"), this));
    cuenum = new QLineEdit(QString::fromLatin1(kHeaderCueNumber), this);
    cuenum->setReadOnly(true);
    cuenum->setAlignment(Qt::AlignCenter);
    cuenum->setFixedWidth(60);
    row->addWidget(cuenum);
    add = new QPushButton(QStringLiteral("Add"), this);
    add->setToolTip(QStringLiteral("Add New Event"));
    del = new QPushButton(QStringLiteral("Delete"), this);
    del->setToolTip(QStringLiteral("Delete Selected Event"));
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    // The time boxes belong to the window and not to a tab page, so they stay visible on all three
    // tabs and one set of texts serves both the MSC and the MMC message.
    hours = timeBox(this);
    mins = timeBox(this);
    secs = timeBox(this);
    frames = timeBox(this);
    subframes = timeBox(this);
    // Captions are matched to the boxes by position, with "F:" for frames and "f:" for subframes.
    const char* const captions[] = {"H:", "M:", "S:", "F:", "f:"};
    for (int i = 0; i < 5; ++i) {
        row->addWidget(new QLabel(QString::fromLatin1(captions[i]), this));
        row->addWidget(timeFields()[static_cast<std::size_t>(i)]);
    }
    outer->addLayout(row);

    Eventlist = new QTreeWidget(this);
    Eventlist->setColumnCount(2);
    Eventlist->setHeaderHidden(true);
    Eventlist->setRootIsDecorated(false);
    Eventlist->setColumnHidden(kSlotColumn, true);
    QPalette pal = Eventlist->palette();
    // The tooltip background is the list's normal colour; showEditMode returns to the same role
    // when an edit ends.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    Eventlist->setPalette(pal);
    outer->addWidget(Eventlist);

    auto* bottom = new QHBoxLayout;
    outputstring = new QLineEdit(this);
    outputstring->setReadOnly(true);
    bottom->addWidget(outputstring, 1);
    apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setToolTip(QStringLiteral("Apply Changes"));
    // Apply starts disabled and is enabled only by showEditMode. The event filter reads this state
    // to decide whether Enter applies.
    apply->setEnabled(false);
    test = new QPushButton(QStringLiteral("Play"), this);
    test->setToolTip(QStringLiteral("Play Event"));
    bottom->addWidget(apply);
    bottom->addWidget(test);
    outer->addLayout(bottom);

    // Enter anywhere in the window (key preview) and the key filters.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void MscView::connectHandlers() {
    // A tab or command change goes to a handler that sets field states as well as the preview.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) { attempt([&] { SSTab1_Click(tab); }); });
    connect(comcombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { comcombo_Click(); }); });
    connect(catcombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { catcombo_Click(); }); });
    connect(actioncombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { actioncombo_Click(); }); });
    // These lists change data bytes but not which fields are in use, so refreshing the preview is
    // enough.
    for (QComboBox* box : {devcombo, cont1combo, cont2combo, val1Combo, val2Combo, macrocombo})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { previewMsc(); }); });
    for (QLineEdit* box : {hexstring, qnum, qlist, qpath})
        connect(box, &QLineEdit::textChanged, this, [this] { attempt([&] { previewMsc(); }); });
    connect(mmcdev, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { previewMmc(); }); });
    connect(sysexdata, &QLineEdit::textChanged, this, [this] { attempt([&] { previewSysex(); }); });
    // Each lambda keeps its own copy of the box's enum value, since i is gone by the time the
    // signal arrives.
    for (std::size_t i = 0; i < kTimeBoxes.size(); ++i)
        connect(timeFields()[i], &QLineEdit::textChanged, this,
                [this, box = kTimeBoxes[i]] { attempt([&] { timeChanged(box); }); });

    connect(add, &QPushButton::clicked, this, &MscView::add_Click);
    connect(del, &QPushButton::clicked, this, &MscView::del_Click);
    connect(apply, &QPushButton::clicked, this, &MscView::apply_Click);
    connect(test, &QPushButton::clicked, this, &MscView::test_Click);
    // A click loads the event, not a change of the current line, so when listAdded selects a new
    // line the fields keep what the operator entered.
    connect(Eventlist, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* line) { eventlist_ItemClick(line); });
    // The first click of a double click has already loaded the event into the fields, so only the
    // edit itself is left to begin.
    connect(Eventlist, &QTreeWidget::itemDoubleClicked, this, [this] { Eventlist_DblClick(); });

    // With this as the context object, Qt drops these connections when the window is destroyed,
    // even if the engine lives on.
    if (engine_) {
        connect(engine_, &ShowControl::cueShown, this, [this] { attempt([&] { showCue(); }); });
        connect(engine_, &ShowControl::eventAdded, this, [this](int16_t slot) { attempt([&] { listAdded(slot); }); });
        connect(engine_, &ShowControl::editModeChanged, this,
                [this](bool editing) { attempt([&] { showEditMode(editing); }); });
    }
}

void MscView::formLoad() {
    // The prefix is needed because the combo box members have the same names as the row tables and
    // hide them here.
    fillRows(catcombo, showcontrol::catcombo);
    fillRows(comcombo, showcontrol::comcombo);
    for (QComboBox* box : {devcombo, cont1combo, cont2combo, val1Combo, val2Combo, macrocombo, mmcdev})
        fillRows(box, hexValueRows);
    fillRows(actioncombo, showcontrol::actioncombo);
    // fillRows left the list at -1, so choosing row 0 is a real change and runs comcombo_Click,
    // which sets up the command's fields.
    comcombo->setCurrentIndex(0);
    catcombo->setCurrentIndex(0);
    actioncombo->setCurrentIndex(0);
    for (QComboBox* selector : {portcombo, port1, port2}) selector->setCurrentIndex(0);
    devcombo->setCurrentIndex(0);
    mmcdev->setCurrentIndex(0);
    const int16_t cue = cuePositions().selectedCue;
    // The cue number is read last, after the lists have their rows, so the fields are already set
    // up if the lookup throws.
    cuenum->setText(cueAt(cue).cueNumber);
}

// ---- the editor's values ---------------------------------------------------

TimeBoxes MscView::timeBoxes() const {
    // The values fill TimeBoxes by position, so their order has to follow the struct's.
    return {hours->text(), mins->text(), secs->text(), frames->text(), subframes->text()};
}

EditorValues MscView::editorValues() const {
    // Fields of all three tabs are read, disabled ones too, and tab records which page is in
    // front. A list without a chosen row gives -1.
    EditorValues v;
    v.tab = SSTab1->currentIndex();
    v.msc.catcombo = catcombo->currentIndex();
    v.msc.comcombo = comcombo->currentIndex();
    v.msc.devcombo = devcombo->currentIndex();
    v.msc.cont1combo = cont1combo->currentIndex();
    v.msc.cont2combo = cont2combo->currentIndex();
    v.msc.val1Combo = val1Combo->currentIndex();
    v.msc.val2Combo = val2Combo->currentIndex();
    v.msc.macrocombo = macrocombo->currentIndex();
    v.msc.hexstring = hexstring->text();
    v.msc.qnum = qnum->text();
    v.msc.qlist = qlist->text();
    v.msc.qpath = qpath->text();
    v.msc.time = timeBoxes();
    v.mscPort = portOf(portcombo);
    v.mmc.actioncombo = actioncombo->currentIndex();
    v.mmc.mmcdev = mmcdev->currentIndex();
    // The same five boxes feed both messages, so the MSC and MMC times in one snapshot are equal.
    v.mmc.time = timeBoxes();
    v.mmcPort = portOf(port1);
    v.sysexdata = sysexdata->text();
    v.sysexPort = portOf(port2);
    return v;
}

// ---- handlers --------------------------------------------------------------

void MscView::SSTab1_Click(int tab) {
    // Each switch sets the shared time boxes for the tab now in front. Returning to a command with
    // a time resets them to "00", so a time typed earlier does not survive a change of tab.
    switch (tab) {
    case 0:
        comcombo_Click();
        previewMsc();
        break;
    case 1:
        actioncombo_Click();
        previewMmc();
        break;
    // System-exclusive data has no time, so the boxes show their disabled texts here.
    default:
        disableTimeFields();
        previewSysex();
        sysexdata->setFocus();
        break;
    }
}

void MscView::comcombo_Click() {
    using namespace msccommand;
    // Without a chosen row the fields stay as they are, and previewMsc leaves the preview line
    // alone as well.
    const int row = comcombo->currentIndex();
    if (row >= 0) {
        switch (mscDataOf(row)) {
        case MscData::HexString:
            enableHexField();
            disableCueFields();
            disableControlFields();
            disableTimeFields();
            disableMacroField();
            break;
        case MscData::Cue:
        case MscData::TimedCue:
            disableHexField();
            enableCueFields();
            disableControlFields();
            disableMacroField();
            // Cue and TimedCue share the Q boxes and differ only in the time, so moving between
            // them keeps the Q texts but resets the time.
            if (mscDataOf(row) == MscData::TimedCue) enableTimeFields();
            else disableTimeFields();
            break;
        case MscData::Set:
            disableHexField();
            disableCueFields();
            enableControlFields();
            disableMacroField();
            enableTimeFields();
            break;
        case MscData::Macro:
            disableHexField();
            disableCueFields();
            disableControlFields();
            enableMacroField();
            disableTimeFields();
            break;
        case MscData::None:
            disableHexField();
            disableCueFields();
            disableControlFields();
            disableMacroField();
            disableTimeFields();
            break;
        case MscData::QList:
        case MscData::TimedQList:
            disableHexField();
            enableQListOnly();
            disableControlFields();
            disableMacroField();
            // The same split as for the cue commands: only the timed form opens the time boxes.
            if (mscDataOf(row) == MscData::TimedQList) enableTimeFields();
            else disableTimeFields();
            break;
        case MscData::QPath:
            disableHexField();
            enableQPathOnly();
            disableControlFields();
            disableMacroField();
            disableTimeFields();
            break;
        }
    }
    // Clearing fields above may already have refreshed the preview with some of them still to
    // change; this last call shows the final state.
    previewMsc();
}

void MscView::catcombo_Click() {
    if (isSeparatorRow(showcontrol::catcombo, catcombo->currentIndex())) {
        catcombo->setCurrentIndex(0);  // runs this handler again
        // The nested run for row 0 has already refreshed the preview.
        return;
    }
    previewMsc();
}

void MscView::actioncombo_Click() {
    // Among the machine-control actions only Locate sends a time. Choosing it resets the boxes to
    // "00", and choosing another action replaces their texts with the disabled ones.
    if (actioncombo->currentIndex() == kLocateRow) enableTimeFields();
    else disableTimeFields();
    previewMmc();
}

void MscView::timeChanged(TimeBox box) {
    QLineEdit* field = timeFields()[static_cast<std::size_t>(box)];
    const QString clamped = clampTimeText(box, field->text());
    // The nested run sees a text already in range and goes on to the preview: "75" in hours
    // becomes "23", which clamps to itself. Comparing first is what ends the recursion.
    if (clamped != field->text()) {
        field->setText(clamped);  // runs this handler again
        return;
    }
    // On the third tab nothing is refreshed. Switching there rewrites the time boxes, and a time
    // preview would otherwise land in the system-exclusive line.
    if (SSTab1->currentIndex() == 0) previewMsc();
    else if (SSTab1->currentIndex() == 1) previewMmc();
}

void MscView::previewMsc() {
    // The prefix selects the free function; without it the name would find this member.
    if (const std::optional<QString> text = showcontrol::previewMsc(editorValues().msc)) outputstring->setText(*text);
}

void MscView::previewMmc() { outputstring->setText(showcontrol::previewMmc(editorValues().mmc)); }

void MscView::previewSysex() { outputstring->setText(showcontrol::previewSysex(sysexdata->text())); }

// ---- buttons ---------------------------------------------------------------

void MscView::add_Click() {
    // The list is not touched here. A new line appears when engine_ emits eventAdded, which runs
    // listAdded.
    if (engine_) engine_->add(editorValues());
}

void MscView::del_Click() {
    QTreeWidgetItem* line = Eventlist->currentItem();
    // A line can be current without being selected, so both are asked for before an event is
    // deleted.
    if (!engine_ || Eventlist->topLevelItemCount() == 0 || !line || !line->isSelected()) return;
    engine_->deleteEvent(slotOf(line), editorValues());
}

void MscView::apply_Click() {
    if (engine_) engine_->apply(editorValues());
}

void MscView::test_Click() {
    if (engine_) engine_->test(editorValues());
}

// ---- the event list --------------------------------------------------------

void MscView::appendLine(const QString& text, int16_t slot) {
    // Giving the list as parent appends the item at the end and hands it to the list, which
    // deletes it on clear().
    auto* line = new QTreeWidgetItem(Eventlist, {text, QString::number(slot)});
    Q_UNUSED(line);
}

void MscView::showCue() {
    const Show& s = zel::show();
    const int16_t cue = cuePositions().selectedCue;
    attempt([&] { cuenum->setText(cueAt(s, cue).cueNumber); });
    Eventlist->clear();
    // Declared outside the attempt so the loop below can use it; if the cue lookup throws, it
    // stays empty and the list is left cleared.
    std::vector<int16_t> chain;
    attempt([&] { chain = chainOf(s, cue); });
    for (int16_t slot : chain)
        attempt([&] { appendLine(eventLine(s.mscEvents.at(static_cast<std::size_t>(slot)), false), slot); });
}

void MscView::listAdded(int16_t slot) {
    appendLine(eventLine(zel::show().mscEvents.at(static_cast<std::size_t>(slot)), true), slot);
    // appendLine adds at the end, so the last line is the new event. It is made current and
    // selected because del_Click needs both.
    QTreeWidgetItem* line = Eventlist->topLevelItem(Eventlist->topLevelItemCount() - 1);
    Eventlist->setCurrentItem(line);
    line->setSelected(true);
}

void MscView::eventlist_ItemClick(QTreeWidgetItem* line) {
    if (!line) return;
    const int16_t slot = slotOf(line);
    MscEvent e;
    try {
        // The event is copied, so the handlers that run while the fields are filled work beside a
        // fixed set of values. at() throws for a slot outside the pool, a negative one included,
        // and the fields then stay as they were.
        e = zel::show().mscEvents.at(static_cast<std::size_t>(slot));
    } catch (...) {
        logSkipped();
        return;
    }
    switch (e.eventType) {
    case MscEventType:
        // Opening the tab comes first because SSTab1_Click resets the time boxes and would wipe
        // times already loaded.
        attempt([&] { SSTab1->setCurrentIndex(0); });
        attempt([&] { catcombo->setCurrentIndex(e.category); });
        // The command has to be chosen before the fields that depend on it: comcombo_Click clears
        // or resets what a command does not use and sets its time boxes to "00".
        attempt([&] { comcombo->setCurrentIndex(e.command); });
        attempt([&] { cont1combo->setCurrentIndex(e.control1); });
        attempt([&] { cont2combo->setCurrentIndex(e.control2); });
        attempt([&] { devcombo->setCurrentIndex(e.device); });
        // Setting a time text runs timeChanged, so a stored value above the box's maximum shows as
        // the maximum: frames "45" becomes "29".
        attempt([&] { subframes->setText(e.subFrames); });
        attempt([&] { frames->setText(e.frames); });
        attempt([&] { hexstring->setText(e.hexString); });
        attempt([&] { hours->setText(e.hours); });
        attempt([&] { macrocombo->setCurrentIndex(e.macro); });
        attempt([&] { mins->setText(e.mins); });
        attempt([&] { qlist->setText(e.qList); });
        attempt([&] { qnum->setText(e.qNumber); });
        attempt([&] { qpath->setText(e.qPath); });
        attempt([&] { secs->setText(e.secs); });
        attempt([&] { val1Combo->setCurrentIndex(e.val1); });
        attempt([&] { val2Combo->setCurrentIndex(e.val2); });
        // A field given the value it already holds sends no signal, so the preview is refreshed
        // explicitly. The port is not part of the message and can follow.
        attempt([&] { previewMsc(); });
        attempt([&] { selectPort(portcombo, e.port); });
        break;
    case MmcEventType:
        attempt([&] { SSTab1->setCurrentIndex(1); });
        // As with the MSC command, the action goes before the times, because actioncombo_Click
        // rewrites all five boxes.
        attempt([&] { actioncombo->setCurrentIndex(e.command); });
        attempt([&] { mmcdev->setCurrentIndex(e.device); });
        attempt([&] { subframes->setText(e.subFrames); });
        attempt([&] { frames->setText(e.frames); });
        attempt([&] { hours->setText(e.hours); });
        attempt([&] { mins->setText(e.mins); });
        attempt([&] { secs->setText(e.secs); });
        attempt([&] { previewMmc(); });
        attempt([&] { selectPort(port1, e.port); });
        break;
    // Any other event type is shown as system-exclusive data, whose text is kept in hexString.
    default:
        attempt([&] { SSTab1->setCurrentIndex(2); });
        attempt([&] { sysexdata->setText(e.hexString); });
        attempt([&] { previewSysex(); });
        attempt([&] { selectPort(port2, e.port); });
        break;
    }
}

void MscView::Eventlist_DblClick() {
    QTreeWidgetItem* line = Eventlist->currentItem();
    // Unlike Delete, a double click needs only a current line. The window itself enters edit mode
    // later, when engine_ emits editModeChanged.
    if (!engine_ || Eventlist->topLevelItemCount() == 0 || !line) return;
    engine_->beginEdit(slotOf(line));
}

void MscView::showEditMode(bool editing) {
    // Apply is available exactly when Add, Delete and the list are not, so no other event can be
    // picked or removed from this window during an edit.
    apply->setEnabled(editing);
    add->setEnabled(!editing);
    del->setEnabled(!editing);
    Eventlist->setEnabled(!editing);
    QPalette list = Eventlist->palette();
    list.setColor(QPalette::All, QPalette::Base,
                  editing ? list.color(QPalette::Button) : list.color(QPalette::ToolTipBase));
    Eventlist->setPalette(list);
    QPalette button = apply->palette();
    // The normal colour is read from the window's palette, because the button's own Button role
    // may still hold the green of the edit.
    button.setColor(QPalette::All, QPalette::Button, editing ? kApplyGreen : palette().color(QPalette::Button));
    apply->setPalette(button);
}

// ---- field enabling --------------------------------------------------------

void MscView::enableTimeFields() {
    for (QLineEdit* box : timeFields()) {
        // The reset happens even if the boxes are already enabled, so a change from one timed
        // command to another drops the typed time. Code that loads a time has to set it after this
        // call.
        box->setText(QStringLiteral("00"));
        setFieldState(box, true);
    }
}

void MscView::disableTimeFields() {
    for (std::size_t i = 0; i < kTimeBoxes.size(); ++i) {
        // The placeholder text takes the place of the digits, so no old time remains to be read;
        // buildTimeBytes takes it as 0.
        timeFields()[i]->setText(disabledTimeText(kTimeBoxes[i]));
        setFieldState(timeFields()[i], false);
    }
}

void MscView::enableCueFields() {
    // Texts are left alone here, so Q entries carry over between commands that use all three
    // boxes.
    setFieldState(qnum, true, qnumlabel);
    setFieldState(qlist, true, qlistlabel);
    setFieldState(qpath, true, qpathlabel);
}

void MscView::disableCueFields() {
    // editorValues reads disabled boxes too, so they are emptied and not just greyed out.
    for (QLineEdit* box : {qnum, qlist, qpath}) box->clear();
    setFieldState(qnum, false, qnumlabel);
    setFieldState(qlist, false, qlistlabel);
    setFieldState(qpath, false, qpathlabel);
}

void MscView::enableQListOnly() {
    // The other two boxes are disabled but keep their texts. These stay out of the message, since
    // the list-only layouts send qlist alone, and are back in use when a cue command is chosen.
    setFieldState(qlist, true, qlistlabel);
    setFieldState(qnum, false, qnumlabel);
    setFieldState(qpath, false, qpathlabel);
}

void MscView::enableQPathOnly() {
    // Like enableQListOnly, this keeps the texts of the boxes it disables; the path layout sends
    // qpath alone.
    setFieldState(qpath, true, qpathlabel);
    setFieldState(qnum, false, qnumlabel);
    setFieldState(qlist, false, qlistlabel);
}

void MscView::enableControlFields() {
    for (QComboBox* box : {cont1combo, cont2combo, val1Combo, val2Combo}) setFieldState(box, true);
    // Each label serves two lists, so the labels are switched here and not through setFieldState.
    contlabel->setEnabled(true);
    vallabel->setEnabled(true);
}

void MscView::disableControlFields() {
    for (QComboBox* box : {cont1combo, cont2combo, val1Combo, val2Combo}) {
        // Returning to row 0 removes the old choice, and it also gives a list still at -1 after
        // fillRows a valid row.
        box->setCurrentIndex(0);
        setFieldState(box, false);
    }
    contlabel->setEnabled(false);
    vallabel->setEnabled(false);
}

void MscView::enableMacroField() { setFieldState(macrocombo, true, maclabel); }

void MscView::disableMacroField() {
    // The macro goes back to row 0, so a number chosen for one FIRE is not offered again after a
    // command without a macro.
    macrocombo->setCurrentIndex(0);
    setFieldState(macrocombo, false, maclabel);
}

void MscView::enableHexField() { setFieldState(hexstring, true, hexlabel); }

void MscView::disableHexField() {
    // The text is dropped, so returning to a command with a hex string starts from an empty box.
    hexstring->clear();
    setFieldState(hexstring, false, hexlabel);
}

// ---- keys, focus and close -------------------------------------------------

bool MscView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key preview: Enter applies while an edit is open, then goes on;
        // once, where the key arrives, not again at each parent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && keyArrivesFirst(watched) &&
            apply->isEnabled())
            apply_Click();
        const QString text = key->text();
        // Only printable characters and Backspace are filtered. Arrow keys, Enter and shortcuts
        // such as Ctrl+C carry no printable text and go on to the widget.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QChar(8))) {
            if (watched == hexstring || watched == sysexdata) {
                auto* box = static_cast<QLineEdit*>(watched);
                // The filter sees the text as it is before the key takes effect, which is what the
                // rule about a second blank needs.
                const std::optional<QChar> admitted = admitHexKey(box->text(), text[0]);
                if (!admitted) return true;
                // The box would insert the typed "a", so "A" is inserted here, replacing any
                // selection, and the original key is swallowed. A key admitted unchanged,
                // Backspace among them, is left to the box.
                if (*admitted != text[0]) {
                    box->insert(QString(*admitted));
                    return true;
                }
            }
            // Returning true swallows a refused key, so the box's text does not change and
            // timeChanged does not run.
            for (QLineEdit* box : timeFields())
                if (watched == box && !admitTimeKey(text[0])) return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Selecting is queued because the box is still handling the focus change, and a mouse
        // click would then place the caret and undo the selection. It runs once those events are
        // done.
        for (QLineEdit* box : timeFields())
            if (watched == box) QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut) {
        // A padded text counts as a change, so leaving a box with "5" sets "05" and runs
        // timeChanged. Disabled boxes are skipped and keep their placeholder.
        for (QLineEdit* box : timeFields())
            if (watched == box && box->isEnabled()) box->setText(normaliseTimeText(box->text()));
    }
    // Focus events and admitted keys are only observed above, and still reach the base class.
    return ToolWindow::eventFilter(watched, event);
}

void MscView::closeEvent(QCloseEvent* event) {
    // A persistent window: closing hides it, keeping its tab, fields and list.
    hideOnClose(*event, WindowId::MSC, Cmd::mnuShowControl);
}

}  // namespace zel::showcontrol
