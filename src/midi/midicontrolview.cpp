#include "midi/midicontrolview.h"

#include "api/imidiout.h"
#include "core/attempt.h"
#include "core/commands.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "api/iclist.h"
#include "api/iexpandedview.h"
#include "api/izoneexplorer.h"
#include "midi/midicontrol.h"
#include "midi/midievents.h"
#include "platform/log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace zel {

namespace {

constexpr int kSlotColumn = 1;
const QColor kApplyGreen(192, 255, 192);

QPushButton* pictureButton(QWidget* parent, QStyle::StandardPixmap picture, const char* name, const char* tip) {
    auto* b = named(new QPushButton(parent), name, tip);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(32, 30);
    return b;
}

// A key goes first to the focus widget, then up its parents.
QComboBox* valueBox(QWidget* parent, const char* name) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(16);
    return box;
}

// An empty list is filled without running its handler; nothing chosen.
void fillQuietly(QComboBox* box, const QStringList& items) {
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
}

}  // namespace

MIDIControl::MIDIControl(MIDIControlEngine* engine) : ToolWindow(WindowId::MIDIControl), engine_(engine) {
    setWindowTitle(windowCaption(WindowId::MIDIControl));
    buildControls();
    connectHandlers();
}

MIDIControl::~MIDIControl() = default;

int16_t MIDIControl::slotOf(const QTreeWidgetItem* line) {
    return line ? static_cast<int16_t>(line->text(kSlotColumn).toInt()) : int16_t{0};
}

// ---- Building ----------------------------------------------------------------

void MIDIControl::buildControls() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    DeviceCombo = named(new QComboBox(this), "DeviceCombo");
    DeviceCombo->setMinimumWidth(160);
    portCombo = named(new QComboBox(this), "portCombo");
    ActionCombo = named(new QComboBox(this), "ActionCombo");
    Val1Combo = valueBox(this, "Val1Combo");
    Val2Combo = valueBox(this, "Val2Combo");
    comment = named(new QLineEdit(this), "comment");
    comment->setMaxLength(40);
    ShowTextNotice::watch(comment);
    grid->addWidget(new QLabel(QStringLiteral("Device:"), this), 0, 0);
    grid->addWidget(DeviceCombo, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Output Port:"), this), 0, 4);
    grid->addWidget(portCombo, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("Action:"), this), 1, 0);
    grid->addWidget(ActionCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Val 1:"), this), 1, 2);
    grid->addWidget(Val1Combo, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Val 2:"), this), 1, 4);
    grid->addWidget(Val2Combo, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Comment:"), this), 2, 0);
    grid->addWidget(comment, 2, 1, 1, 5);
    outer->addLayout(grid);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    outer->addWidget(rule);

    auto* cueRow = new QHBoxLayout;
    cueRow->addWidget(new QLabel(QStringLiteral("Cue no:"), this));
    cuenum = named(new QLineEdit(this), "cuenum");
    cuenum->setReadOnly(true);
    cuenum->setAlignment(Qt::AlignCenter);
    cuenum->setFixedWidth(70);
    cueRow->addWidget(cuenum);
    cueRow->addStretch();
    openZone = pictureButton(this, QStyle::SP_FileDialogContentsView, "openZone", "Show Keyzone Explorer");
    Add = pictureButton(this, QStyle::SP_FileDialogNewFolder, "Add", "Add Event to Current Cue");
    Del = pictureButton(this, QStyle::SP_TrashIcon, "Del", "Delete Event");
    Test = pictureButton(this, QStyle::SP_MediaPlay, "Test", "Test Single Event");
    for (QPushButton* b : {openZone, Add, Del, Test}) cueRow->addWidget(b);
    outer->addLayout(cueRow);

    auto* frame = new QGroupBox(QStringLiteral("Events for Current Cue (Double Click to Edit)"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    EventList = named(new QTreeWidget(frame), "EventList");
    EventList->setColumnCount(2);
    EventList->setHeaderHidden(true);
    EventList->setRootIsDecorated(false);
    EventList->setColumnWidth(0, px(3900));
    EventList->setColumnHidden(kSlotColumn, true);
    EventList->setMinimumHeight(160);
    frameLayout->addWidget(EventList);
    outer->addWidget(frame, 1);

    auto* bottom = new QHBoxLayout;
    Apply = pictureButton(this, QStyle::SP_DialogApplyButton, "Apply", "Apply Changes to Event");
    Apply->setEnabled(false);
    Apply->setAutoFillBackground(true);
    reset = pictureButton(this, QStyle::SP_MediaStop, "reset", "All Notes Off");
    testAll = pictureButton(this, QStyle::SP_MediaSeekForward, "testAll", "Test All Events");
    bottom->addWidget(Apply);
    bottom->addStretch();
    bottom->addWidget(reset);
    bottom->addWidget(testAll);
    outer->addLayout(bottom);
    showEditMode(false);

    // Key preview: the window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    installEventFilter(this);
}

void MIDIControl::connectHandlers() {
    connect(portCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { portCombo_Click(); }); });
    connect(DeviceCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { DeviceCombo_Click(); }); });
    connect(ActionCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { ActionCombo_Click(); }); });
    // Typing into Val 1 chooses the entry the text names, or none.
    connect(Val1Combo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        const int entry = Val1Combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry == Val1Combo->currentIndex()) return;
        const int cursor = Val1Combo->lineEdit()->cursorPosition();
        const QSignalBlocker quiet(Val1Combo);
        Val1Combo->setCurrentIndex(entry);
        Val1Combo->setEditText(text);
        Val1Combo->lineEdit()->setCursorPosition(cursor);
    });
    connect(Add, &QPushButton::clicked, this, [this] { Add_Click(); });
    connect(Del, &QPushButton::clicked, this, [this] { Del_Click(); });
    connect(Test, &QPushButton::clicked, this, [this] { Test_Click(); });
    connect(Apply, &QPushButton::clicked, this, [this] { Apply_Click(); });
    connect(testAll, &QPushButton::clicked, this, [this] { testAll_Click(); });
    connect(reset, &QPushButton::clicked, this, [this] { reset_Click(); });
    connect(openZone, &QPushButton::clicked, this, [this] { openZone_Click(); });
    connect(EventList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { eventlist_ItemClick(item); });
    connect(EventList, &QTreeWidget::itemDoubleClicked, this, [this] { EventList_DblClick(); });

    if (engine_) {
        connect(engine_, &MIDIControlEngine::eventListChanged, this, [this] { UpdateMIDI(); });
        connect(engine_, &MIDIControlEngine::channelsChanged, this,
                [this](bool portA) { attempt([&] { fillChannels(portA); }); });
        connect(engine_, &MIDIControlEngine::zoneInput, this,
                [this](int16_t chan, int16_t d1, const QString& description, const QString& port) {
                    zoneExplorerInput(chan, d1, description, port);
                });
        connect(engine_, &MIDIControlEngine::editModeChanged, this,
                [this](bool editing) { attempt([&] { showEditMode(editing); }); });
    }
}

void MIDIControl::onLoad() {
    try {
        formLoad();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl form_load"), QStringLiteral("Unable to create default view"),
                                QStringLiteral("MIDI Control"));
    }
}

void MIDIControl::formLoad() {
    if (!engine_) throw std::logic_error("the MIDI Command window has no engine");
    engine_->load();  // the note names, and the output ports (re)opened
    QStringList actions;
    for (const char* action : midievents::kActions) actions << QString::fromLatin1(action);
    fillQuietly(ActionCombo, actions);
    fillQuietly(portCombo, {QStringLiteral("A"), QStringLiteral("B")});
    cuenum->setText(cueAt(cuePositions().selectedCue).cueNumber);
    comment->clear();
    portCombo->setCurrentIndex(0);
    fillNumberCombo(0);
    Val1Combo->setEditText(QStringLiteral("0"));
    QStringList values;
    for (int v = 0; v <= 127; ++v) values << QString::number(v);
    fillQuietly(Val2Combo, values);
    Val2Combo->setEditText(QStringLiteral("0"));
    noteMode = false;
    fillChannels(true);
    showEditMode(engine_->editing());
}

// ---- Reading the fields -----------------------------------------------------------

bool MIDIControl::portAShown() const { return portCombo->currentText() == QLatin1String("A"); }

midicommand::PortFlags MIDIControl::shownFlags() const {
    return midicommand::flagsOf(zel::show(), DeviceCombo->currentIndex(),
                                portAShown() ? midicommand::kPortA : midicommand::kPortB);
}

int MIDIControl::chosenNote() const {
    return Val1Combo->findText(Val1Combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

midicommand::Fields MIDIControl::fields() const {
    midicommand::Fields f;
    f.channel = DeviceCombo->currentIndex();
    f.action = ActionCombo->currentText();
    f.val1Text = Val1Combo->currentText();
    f.noteIndex = chosenNote();
    f.val2Text = Val2Combo->currentText();
    f.comment = comment->text();
    f.portA = portAShown();
    f.noteMode = noteMode;
    f.pcFromZero = pcFromZero;
    return f;
}

// ---- Port, channel and action -----------------------------------------------------

void MIDIControl::choose(QComboBox* box, int index, const std::function<void()>& handler) {
    if (box->currentIndex() == index) handler();
    else box->setCurrentIndex(index);
}

void MIDIControl::fillChannels(bool portA) {
    const Show& s = zel::show();
    QStringList names;
    for (int n = 0; n < kMidiChannelCount; ++n)
        names << s.midiChannelNames[static_cast<std::size_t>(portA ? n : kMidiChannelCount + n)];
    fillQuietly(DeviceCombo, names);
    if (engine_) engine_->setListedPort(portA);
}

void MIDIControl::portCombo_Click() {
    const int channel = DeviceCombo->currentIndex();
    fillChannels(portAShown());
    DeviceCombo->setCurrentIndex(channel);
}

void MIDIControl::DeviceCombo_Click() {
    const midicommand::PortFlags flags = shownFlags();
    const QString action = ActionCombo->currentText();
    if ((midicommand::isProgramChange(action) && flags.pc0 != pcFromZero) ||
        (midicommand::isNoteAction(action) && flags.notes != noteMode))
        attempt([&] { ActionCombo_Click(); });
    if (!Apply->isEnabled()) comment->clear();
}

void MIDIControl::fillNumberCombo(int from) {
    QStringList values;
    for (int v = from; v <= from + 127; ++v) values << QString::number(v);
    fillQuietly(Val1Combo, values);
}

void MIDIControl::fillNoteCombo() {
    QStringList names;
    for (int n = 0; n <= 127; ++n) names << (engine_ ? engine_->noteNames().at(static_cast<std::size_t>(n)) : QString());
    fillQuietly(Val1Combo, names);
}

void MIDIControl::ActionCombo_Click() {
    const QString remembered = noteMode ? QString::number(chosenNote()) : Val1Combo->currentText();
    if (DeviceCombo->currentIndex() >= 0) {
        const midicommand::PortFlags flags = shownFlags();
        noteMode = flags.notes;
        pcFromZero = flags.pc0;
    }
    const QString action = ActionCombo->currentText();
    const auto bringBack = [&](int bottom, int top) {
        Val1Combo->setEditText(QString::number(std::clamp<int>(midicommand::boxNumber(remembered), bottom, top)));
    };
    if (midicommand::isNoteAction(action)) {
        if (noteMode) {
            fillNoteCombo();
            const int entry = midicommand::boxNumber(remembered);
            Val1Combo->setCurrentIndex(entry >= 0 && entry < Val1Combo->count() ? entry : -1);
        } else {
            fillNumberCombo(0);
            Val1Combo->setEditText(remembered);
        }
    } else if (midicommand::isProgramChange(action)) {
        fillNumberCombo(pcFromZero ? 0 : 1);
        bringBack(pcFromZero ? 0 : 1, pcFromZero ? 127 : 128);
        noteMode = false;
    } else if (ActionCombo->currentIndex() >= 0) {
        fillNumberCombo(0);
        bringBack(0, 127);
        noteMode = false;
    }
    if (!Apply->isEnabled()) comment->clear();
}

// ---- Value boxes ------------------------------------------------------------------

void MIDIControl::clampVal1() {
    const QString action = ActionCombo->currentText();
    if (noteMode && !midicommand::isProgramChange(action)) {
        // A chosen note is in range; a typed number chooses its note.
        if (chosenNote() >= 0 || !midicommand::beginsWithNumber(Val1Combo->currentText())) return;
        Val1Combo->setCurrentIndex(std::clamp<int>(midicommand::boxNumber(Val1Combo->currentText()), 0, 127));
        return;
    }
    if (const auto text = midicommand::clampedText(Val1Combo->currentText(), midicommand::val1Range(action, pcFromZero)))
        Val1Combo->setEditText(*text);
}

void MIDIControl::clampVal2() {
    if (const auto text = midicommand::clampedText(Val2Combo->currentText(), {0, 127})) Val2Combo->setEditText(*text);
}

// ---- Add, Apply, Delete, Test -------------------------------------------------------

bool MIDIControl::programAccepted(const midicommand::Fields& f) {
    if (midicommand::programSendable(f)) return true;
    declarations::msgBox(QString::fromLatin1(midicommand::kProgramRefusedText).arg(midicommand::boxNumber(f.val1Text)),
                         MsgIcon::Critical, MsgButtons::OK, QStringLiteral("MIDI Command"));
    return false;
}

bool MIDIControl::fieldsAccepted() {
    const midicommand::Fields f = fields();
    if (f.channel < 0 || ActionCombo->currentIndex() < 0 || f.val1Text.trimmed().isEmpty()) return false;
    // A value typed in note names that names no note is no value.
    if (noteMode && midicommand::isNoteAction(f.action) && f.noteIndex < 0) return false;
    if (!programAccepted(f)) return false;
    if (cuenum->text() == QLatin1String(kHeaderCueNumber)) {
        declarations::msgBox(QStringLiteral("Cannot add data to default header cue!"), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("MIDI Command"));
        return false;
    }
    if (portCombo->currentIndex() < 0) portCombo->setCurrentIndex(0);
    if (f.val2Text.trimmed().isEmpty()) {
        if (f.action == QLatin1String("Note On")) Val2Combo->setEditText(QStringLiteral("100"));
        else if (midicommand::needsVal2(f.action)) return false;
    }
    return true;
}

void MIDIControl::Add_Click() {
    if (!engine_ || EventList->topLevelItemCount() >= midicommand::kMaxWindowEvents) return;
    attempt([&] {
        clampVal1();
        clampVal2();
    });
    try {
        if (!fieldsAccepted()) return;
        const midicommand::Fields f = fields();
        const int16_t slot = engine_->addEvent(midicommand::eventOf(f));
        appendLine(midicommand::addedLine(DeviceCombo->currentText(), f), slot);
        QTreeWidgetItem* line = EventList->topLevelItem(EventList->topLevelItemCount() - 1);
        EventList->setCurrentItem(line);
        line->setSelected(true);
        if (settings().expandedView) win<IExpandedView>().addexpanded();
        if (settings().colMem != 0) refreshMem(cuePositions().selectedCue);
        comment->clear();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl add_click"), QStringLiteral("Unable to add new MIDI item"),
                                QStringLiteral("MIDI Control"));
    }
}

void MIDIControl::Apply_Click() {
    if (!engine_ || !engine_->editing()) return;
    attempt([&] {
        clampVal1();
        clampVal2();
    });
    const int16_t cue = engine_->editCue();
    try {
        if (!fieldsAccepted()) return;
        engine_->applyEdit(midicommand::eventOf(fields()));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDI Control apply_click"),
                                QStringLiteral("Unable to successfully update event"), QStringLiteral("MIDI Control"));
        attempt([&] { UpdateMIDI(); });
        return;
    }
    UpdateMIDI();
    if (settings().expandedView) attempt([&] { win<IExpandedView>().editMIDIExp(cue); });
    if (settings().colMem != 0) attempt([&] { refreshMem(cue); });
}

void MIDIControl::Del_Click() {
    QTreeWidgetItem* line = EventList->currentItem();
    if (!engine_ || EventList->topLevelItemCount() == 0 || !line || !line->isSelected()) return;
    try {
        const int16_t slot = slotOf(line);
        const MidiEvent& e = zel::show().midiEvents.at(static_cast<std::size_t>(slot));
        if (!midicommand::fieldsDescribe(fields(), e)) return;
        if (!engine_->deleteEvent(slot)) throw std::out_of_range("the event is not in the selected cue's chain");
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl del_click"),
                                QStringLiteral("Unable to successfully delete event"), QStringLiteral("MIDI Control"));
        return;
    }
    UpdateMIDI();
    if (settings().expandedView) attempt([] { win<IExpandedView>().delexpanded(); });
    if (settings().colMem != 0) attempt([&] { refreshMem(cuePositions().selectedCue); });
}

void MIDIControl::Test_Click() {
    if (!engine_) return;
    attempt([&] {
        clampVal1();
        clampVal2();
    });
    try {
        const midicommand::Fields f = fields();
        if (f.channel < 0 || ActionCombo->currentIndex() < 0 || f.val1Text.trimmed().isEmpty()) return;
        if (noteMode && midicommand::isNoteAction(f.action) && f.noteIndex < 0) return;
        if (!programAccepted(f)) return;
        if (portCombo->currentIndex() < 0) portCombo->setCurrentIndex(0);
        if (f.val2Text.trimmed().isEmpty()) {
            if (f.action == QLatin1String("Note On")) Val2Combo->setEditText(QStringLiteral("100"));
            else if (midicommand::needsVal2(f.action)) return;
        }
        engine_->sendEvent(midicommand::eventOf(fields()));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl test_click"),
                                QStringLiteral("Unable to send Test MIDI message"), QStringLiteral("MIDI Control"));
    }
}

void MIDIControl::testAll_Click() {
    if (engine_) engine_->CueMIDI(cuePositions().selectedCue);
}

void MIDIControl::reset_Click() {
    attempt([] { win<Imidiout>().ALLNOTESOFF(); });
}

void MIDIControl::openZone_Click() {
    attempt([] { win<IzoneExplorer>().showFromMC(); });
}

// ---- The event list ----------------------------------------------------------------

void MIDIControl::appendLine(const QString& text, int16_t slot) {
    new QTreeWidgetItem(EventList, {text, QString::number(slot)});
}

void MIDIControl::UpdateMIDI() {
    EventList->clear();
    const Show& s = zel::show();
    const int16_t cue = cuePositions().selectedCue;
    std::vector<int16_t> chain;
    attempt([&] { chain = midievents::chainOf(s, cue); });
    static const std::vector<QString> kNoNames;
    const std::vector<QString>& names = engine_ ? engine_->noteNames() : kNoNames;
    for (int16_t slot : chain)
        attempt([&] {
            appendLine(midicommand::eventLine(s, s.midiEvents.at(static_cast<std::size_t>(slot)), names), slot);
        });
    attempt([&] { cuenum->setText(cueAt(s, cue).cueNumber); });
}

void MIDIControl::eventlist_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    MidiEvent e;
    try {
        e = zel::show().midiEvents.at(static_cast<std::size_t>(slotOf(item)));
    } catch (...) {
        logSkipped();
        return;
    }
    attempt([&] {
        fillChannels(e.port != 0);
        portCombo->setCurrentIndex(e.port != 0 ? 0 : 1);
    });
    attempt([&] { DeviceCombo->setCurrentIndex(e.channel); });
    attempt([&] { choose(ActionCombo, ActionCombo->findText(e.action), [this] { ActionCombo_Click(); }); });
    attempt([&] { comment->setText(e.comment); });
    const midicommand::PortFlags flags = midicommand::flagsOf(zel::show(), e.channel, e.port);
    attempt([&] {
        if (midicommand::isNoteAction(e.action)) {
            noteMode = flags.notes;
            if (noteMode) Val1Combo->setCurrentIndex(e.val1 >= 0 && e.val1 < Val1Combo->count() ? e.val1 : -1);
            else Val1Combo->setEditText(QString::number(e.val1));
            if (e.action == QLatin1String("Note On")) Val2Combo->setEditText(QString::number(e.val2));
        } else if (midicommand::isProgramChange(e.action)) {
            pcFromZero = flags.pc0;
            Val1Combo->setEditText(QString::number(flags.pc0 ? e.val1 : e.val1 + 1));
        } else {
            Val1Combo->setEditText(QString::number(e.val1));
            Val2Combo->setEditText(QString::number(e.val2));
        }
    });
}

void MIDIControl::EventList_DblClick() {
    QTreeWidgetItem* line = EventList->currentItem();
    if (!engine_ || EventList->topLevelItemCount() == 0 || !line) return;
    engine_->beginEdit(slotOf(line), cuePositions().selectedCue);
}

void MIDIControl::showEditMode(bool editing) {
    Apply->setEnabled(editing);
    Add->setEnabled(!editing);
    Del->setEnabled(!editing);
    EventList->setEnabled(!editing);
    if (QTreeWidgetItem* line = EventList->currentItem(); line && editing) EventList->scrollToItem(line);
    QPalette list = EventList->palette();
    list.setColor(QPalette::All, QPalette::Base,
                  editing ? list.color(QPalette::Button) : list.color(QPalette::ToolTipBase));
    // While editing, the disabled list keeps the edited line marked; once
    // edit mode ends, the chosen line shows only while the list has the focus.
    const QPalette standard = QApplication::palette(EventList);
    for (const auto group : {QPalette::Inactive, QPalette::Disabled}) {
        list.setColor(group, QPalette::Highlight,
                      editing ? standard.color(QPalette::Active, QPalette::Highlight) : list.color(group, QPalette::Base));
        list.setColor(group, QPalette::HighlightedText,
                      editing ? standard.color(QPalette::Active, QPalette::HighlightedText) : list.color(group, QPalette::Text));
    }
    EventList->setPalette(list);
    QPalette button = Apply->palette();
    button.setColor(QPalette::All, QPalette::Button, editing ? kApplyGreen : palette().color(QPalette::Button));
    Apply->setPalette(button);
}

void MIDIControl::refreshMem(int16_t cue) {
    if (registry().windowLoaded(WindowId::clist) || registry().component(WindowId::clist))
        win<Iclist>().showMem(cue);
}

// ---- Keyzone Explorer ----------------------------------------------------------------

void MIDIControl::zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port) {
    attempt([&] { choose(portCombo, portCombo->findText(port), [this] { portCombo_Click(); }); });
    attempt([&] { choose(DeviceCombo, chan, [this] { DeviceCombo_Click(); }); });
    attempt([&] {
        choose(ActionCombo, ActionCombo->findText(QStringLiteral("Note On")), [this] { ActionCombo_Click(); });
    });
    attempt([&] { comment->setText(description); });
    attempt([&] {
        if (d1 < 0 || d1 >= Val1Combo->count()) throw std::out_of_range("no such note");
        Val1Combo->setCurrentIndex(d1);
        Val1Combo->setEditText(Val1Combo->itemText(d1));
    });
    attempt([&] { Val2Combo->setEditText(QStringLiteral("100")); });
    Add_Click();
}

// ---- Keys, focus and close -------------------------------------------------------------

bool MIDIControl::eventFilter(QObject* watched, QEvent* event) {
    const bool val1 = watched == Val1Combo || watched == Val1Combo->lineEdit();
    const bool val2 = watched == Val2Combo || watched == Val2Combo->lineEdit();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter anywhere applies an open edit and goes on. Taken where the
        // key arrives first, not again as it is passed up to the parents.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && keyArrivesFirst(watched) &&
            Apply->isEnabled())
            Apply_Click();
        if (val1 || val2) {
            QComboBox* box = val1 ? Val1Combo : Val2Combo;
            const QString text = key->text();
            const bool backspace = key->key() == Qt::Key_Backspace;
            if (!backspace && text.size() == 1 && text[0].isPrint() &&
                !midicommand::admitValueKey(box->currentText(), box->lineEdit()->selectedText().size(), text[0]))
                return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (val1) attempt([&] { clampVal1(); });
        if (val2) attempt([&] { clampVal2(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

void MIDIControl::closeEvent(QCloseEvent* event) {
    // A persistent window: closing hides it, keeping its fields, its list and an open edit.
    hideOnClose(*event, WindowId::MIDIControl, Cmd::mnuControl);
}

}  // namespace zel
