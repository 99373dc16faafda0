/*
 * Builds the window's controls in code and ties them to the engine in both directions: a click
 * gathers the controls into EditorValues and calls the engine, while the engine's signals redraw
 * the list, the port names, the edit colours and the status line. The events themselves live in
 * the show; the list is a copy rebuilt from the selected cue's group. Entry 0 of a group is
 * skipped, so list row r stands for event r + 1. Edit mode belongs to the engine, and the Apply
 * button's enabled state mirrors it here.
 */
#include "control/serialview.h"

#include "control/serialtext.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zel::serial {

namespace {

const QColor kEditGreen(0xC0, 0xFF, 0xC0);

QPushButton* pictureButton(QWidget* parent, const char* name, const char* tip, const char* icon,
                           QStyle::StandardPixmap fallback) {
    auto* b = named(new QPushButton(parent), name, tip);
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon), parent->style()->standardIcon(fallback)));
    b->setFixedSize(32, 28);
    return b;
}

// The Test button's play mark, drawn here in the window's text colour: the
// desktop's icon themes draw theirs in a light grey that reads as a button
// that is switched off.
QIcon playMark(const QWidget& w) {
    QIcon icon;
    const QColor ink = w.palette().color(QPalette::Active, QPalette::ButtonText);
    for (const int side : {16, 24, 32}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const double m = side / 4.0;
        // A triangle pointing right, scaled to the side: for 16 pixels m is 4, which puts the
        // corners at (4, 3.2), (12.8, 8) and (4, 12.8).
        p.drawPolygon(QPolygonF{QPointF(m, m * 0.8), QPointF(side - m * 0.8, side / 2.0), QPointF(m, side - m * 0.8)});
        icon.addPixmap(pm);
    }
    return icon;
}

// Copies one role's present colour into Base. The source role stays untouched, so showEditMode can
// switch the list back and forth between two roles.
void setBase(QWidget* w, QPalette::ColorRole from) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, w->palette().color(from));
    w->setPalette(pal);
}

void showError(const char* location, const char* message) {
    declarations::showError(QString::fromLatin1(location), QString::fromLatin1(message),
                            QStringLiteral("Serial Events"));
}

}  // namespace

// The controls must exist before connectHandlers uses their pointers, and both come before the
// first fill. The load steps run in separate attempts, so a failure is reported for the step it
// belongs to.
SerialView::SerialView(SerialEngine* engine) : ToolWindow(WindowId::serial), engine_(engine) {
    setWindowTitle(QStringLiteral("Serial Control"));
    buildControls();
    connectHandlers();
    // The load: the port list, then the Hex option.
    attempt([this] { fillPortNames(); }, [] { showError("serial Form_Load", "Unable to display default view"); });
    // setChecked does not emit clicked, so hexFormat_Click does not run here.
    attempt([this] { hexFormat->setChecked(true); },
            [] { showError("serial Form_Load", "Unable to display default view"); });
    attempt([this] { showCue(); });
}

SerialView::~SerialView() = default;

void SerialView::buildControls() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    eventString = named(new QLineEdit(this), "eventString", "Enter Serial Data to Send with Cue");
    ShowTextNotice::watch(eventString);
    testEvent = pictureButton(this, "testEvent", "Test Serial Event", "media-playback-start", QStyle::SP_MediaPlay);
    testEvent->setIcon(playMark(*testEvent));
    top->addWidget(eventString, 1);
    top->addWidget(testEvent);
    outer->addLayout(top);

    auto* second = new QHBoxLayout;
    hexFormat = named(new QRadioButton(QStringLiteral("Hex"), this), "hexFormat", "Choose Hex Formatting");
    asciiFormat = named(new QRadioButton(QStringLiteral("ASCII"), this), "asciiFormat", "Choose ASCII Formatting");
    includeCR = named(new QCheckBox(QStringLiteral("Include CR"), this), "includeCR",
                      "Send Carriage Return after Data");
    portCombo = named(new QComboBox(this), "portCombo", "Select Output Port");
    second->addWidget(hexFormat);
    second->addWidget(asciiFormat);
    second->addWidget(includeCR);
    second->addStretch();
    second->addWidget(new QLabel(QStringLiteral("Port:"), this));
    second->addWidget(portCombo);
    outer->addLayout(second);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* third = new QHBoxLayout;
    third->addWidget(new QLabel(QStringLiteral("Cue no:"), this));
    cuenum = named(new QLineEdit(QString::fromLatin1(kHeaderCueNumber), this), "cuenum", "Cue to be edited");
    cuenum->setReadOnly(true);
    cuenum->setAlignment(Qt::AlignCenter);
    cuenum->setFont(QFont(QStringLiteral("Arial"), 10));
    cuenum->setFixedWidth(70);
    setBase(cuenum, QPalette::Button);
    third->addWidget(cuenum);
    third->addStretch();
    apply = pictureButton(this, "apply", "Apply Changes (Double click to Edit)", "dialog-ok-apply",
                          QStyle::SP_DialogApplyButton);
    // Stays off until showEditMode(true). The key filter reads this same state to decide whether
    // Enter applies an edit.
    apply->setEnabled(false);
    apply->setAutoFillBackground(true);
    addEvent = pictureButton(this, "addEvent", "Add Event to Cue", "list-add", QStyle::SP_ArrowDown);
    remEvent = pictureButton(this, "remEvent", "Remove Event from Cue", "list-remove", QStyle::SP_TrashIcon);
    third->addWidget(apply);
    third->addWidget(addEvent);
    third->addWidget(remEvent);
    outer->addLayout(third);

    serialEvents = named(new QTreeWidget(this), "serialEvents");
    serialEvents->setColumnCount(2);
    serialEvents->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Event")});
    serialEvents->setRootIsDecorated(false);
    serialEvents->setColumnWidth(0, 80);
    serialEvents->setToolTip(QStringLiteral("Command"));
    setBase(serialEvents, QPalette::ToolTipBase);
    // Without tracking, move events arrive only while a button is held, and the tooltip could not
    // follow the pointer.
    serialEvents->viewport()->setMouseTracking(true);
    // Mouse events of an item view go to its viewport, so the filter has to sit there. Installing
    // it again in the loop below does not make it run twice.
    serialEvents->viewport()->installEventFilter(this);
    outer->addWidget(serialEvents, 1);
    status = named(new QLabel(this), "status");
    outer->addWidget(status);

    // Keys reach the window before its controls (Enter applies an edit).
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The layout's own hint wins where fonts or styles need more room than the fixed measures
    // give.
    resize(std::max(px(4815), sizeHint().width()), std::max(px(4425), sizeHint().height()));
}

void SerialView::connectHandlers() {
    connect(addEvent, &QPushButton::clicked, this, &SerialView::addEvent_Click);
    connect(apply, &QPushButton::clicked, this, &SerialView::apply_Click);
    connect(remEvent, &QPushButton::clicked, this, &SerialView::remEvent_Click);
    connect(testEvent, &QPushButton::clicked, this, &SerialView::testEvent_Click);
    // Listens to clicked rather than toggled, so that selecting a row, which checks the option
    // from code, leaves the stored text as it is. The ASCII option has no handler: switching to it
    // keeps the entry unchanged.
    connect(hexFormat, &QRadioButton::clicked, this, &SerialView::hexFormat_Click);
    connect(serialEvents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* row) { serialEvents_ItemClick(row); });
    connect(serialEvents, &QTreeWidget::itemDoubleClicked, this, [this] { serialEvents_DblClick(); });
    // The buttons are connected even without an engine, so their handlers test engine_ themselves.
    if (!engine_) return;
    connect(engine_, &SerialEngine::cueShown, this, [this] { attempt([&] { showCue(); }); });
    connect(engine_, &SerialEngine::namesChanged, this, [this] { attempt([&] { fillPortNames(); }); });
    connect(engine_, &SerialEngine::editModeChanged, this, [this](bool on) { attempt([&] { showEditMode(on); }); });
    connect(engine_, &SerialEngine::statusChanged, status, &QLabel::setText);
}

void SerialView::onUnload() {
    // engine_ is a QPointer and turns null if the engine is destroyed before the window.
    if (engine_) engine_->closeSerial();
}

EditorValues SerialView::editorValues() const {
    // The values follow the member order of EditorValues. With an empty port list the index is -1,
    // and that is passed on as the port.
    return {eventString->text(), asciiFormat->isChecked(), includeCR->isChecked(),
            static_cast<int16_t>(portCombo->currentIndex())};
}

// ---- what the window shows ---------------------------------------------------------

void SerialView::fillPortNames() {
    portCombo->clear();
    if (engine_) portCombo->addItems(engine_->portNames());
    // A refill, also one caused by a changed name, puts the choice back to the first port.
    portCombo->setCurrentIndex(portCombo->count() > 0 ? 0 : -1);
}

void SerialView::updateEvents() {
    // Cleared before the group is looked up, so a cue without events (group 0) shows an empty
    // list.
    serialEvents->clear();
    const Show& s = zel::show();
    const int16_t g = cueAt(cuePositions().selectedCue).serialEvent;
    if (g == 0) return;
    const SerialEventGroup& group = s.serialEvents.at(static_cast<std::size_t>(g));
    for (std::size_t i = 1; i < group.data.size(); ++i) {
        attempt(
            [&] {
                // at() throws when the port list is shorter than the data. The attempt surrounds a
                // single event, so the error is reported for that one and the loop goes on.
                const int16_t slot = group.port.at(i);
                // A slot outside the show's ports leaves the first column blank, while the event's
                // data is still listed.
                const QString port = slot >= 0 && slot < static_cast<int16_t>(s.commPorts.size())
                                         ? s.commPorts[static_cast<std::size_t>(slot)].name
                                         : QString();
                serialEvents->addTopLevelItem(new QTreeWidgetItem(QStringList{port, group.data.at(i)}));
            },
            [] { showError("serial updateEvents", "A Parameter cannot be correctly displayed"); });
    }
}

void SerialView::showCue() {
    updateEvents();
    cuenum->setText(cueAt(cuePositions().selectedCue).cueNumber);
}

// Adding, removing and selecting are switched off during an edit, so from this window the event
// being edited keeps its position until Apply. The neutral button colour comes from the window's
// palette, because the button's own one may hold the green.
void SerialView::showEditMode(bool editing) {
    apply->setEnabled(editing);
    QPalette pal = apply->palette();
    pal.setColor(QPalette::Button, editing ? kEditGreen : palette().color(QPalette::Button));
    apply->setPalette(pal);
    addEvent->setEnabled(!editing);
    remEvent->setEnabled(!editing);
    serialEvents->setEnabled(!editing);
    setBase(serialEvents, editing ? QPalette::Button : QPalette::ToolTipBase);
}

// ---- handlers --------------------------------------------------------------------

void SerialView::normaliseEntry() {
    // Text in ASCII mode stays as typed. In hex, "1b2" is rewritten in the box as "1B 02", so the
    // user sees what is handed to the engine.
    if (!asciiFormat->isChecked()) eventString->setText(formatHexText(eventString->text()));
}

void SerialView::addEvent_Click() {
    if (!engine_) return;
    // The engine refuses to add to the header cue, so the entry is left as typed there. The result
    // of add is not used: the list is redrawn when cueShown arrives.
    if (cuenum->text() != QLatin1String(kHeaderCueNumber)) normaliseEntry();
    engine_->add(editorValues());
}

void SerialView::apply_Click() {
    // Enter reaches this through the key filter as well as the button, so the engine's own edit
    // state is checked again.
    if (!engine_ || !engine_->editing()) return;
    normaliseEntry();
    engine_->apply(editorValues());
}

void SerialView::remEvent_Click() {
    QTreeWidgetItem* row = serialEvents->currentItem();
    // A row can remain current after its selection is cleared; asking for both keeps Remove from
    // acting on a row that is not highlighted.
    if (!engine_ || !row || !row->isSelected()) return;
    engine_->remove(serialEvents->indexOfTopLevelItem(row) + 1);
}

void SerialView::testEvent_Click() {
    if (!engine_) return;
    attempt([&] {
        // Unlike Add, this normalises for the header cue too, since a test needs no cue to store
        // into.
        normaliseEntry();
        engine_->test(editorValues());
    });
}

void SerialView::hexFormat_Click() { attempt([&] { normaliseEntry(); }); }

// Loads the stored event into the controls, from where Add can copy it or Test can send it. The
// checked at() calls throw on a list that is too short, which ends the load inside the attempt.
void SerialView::serialEvents_ItemClick(QTreeWidgetItem* row) {
    attempt([&] {
        const int16_t g = cueAt(cuePositions().selectedCue).serialEvent;
        if (g == 0 || !row) return;
        const SerialEventGroup& group = zel::show().serialEvents.at(static_cast<std::size_t>(g));
        const auto k = static_cast<std::size_t>(serialEvents->indexOfTopLevelItem(row) + 1);
        eventString->setText(group.data.at(k));
        portCombo->setCurrentIndex(group.port.at(k));
        includeCR->setChecked(group.sendCR.at(k));
        (group.isAscii.at(k) ? asciiFormat : hexFormat)->setChecked(true);
    });
}

void SerialView::serialEvents_DblClick() {
    QTreeWidgetItem* row = serialEvents->currentItem();
    if (!engine_ || serialEvents->topLevelItemCount() == 0 || !row) return;
    // The first click of the pair has already filled the controls through serialEvents_ItemClick,
    // so only the engine has to learn which event is being edited.
    attempt([&] { engine_->beginEdit(serialEvents->indexOfTopLevelItem(row) + 1); });
}

void SerialView::serialEvents_MouseMove(const QPoint& at) {
    QTreeWidgetItem* row = serialEvents->itemAt(at);
    // Shows the event's data, which the column may cut off, and returns to the general text over
    // empty space.
    serialEvents->setToolTip(row ? row->text(1) : QStringLiteral("Command"));
}

bool SerialView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Works from whichever child control has the focus. Returning true consumes the key, so
        // that control does not act on it as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && apply->isEnabled()) {
            apply_Click();
            return true;
        }
        const QString text = key->text();
        // Arrows, Tab and Delete carry no printable text and pass on untouched; Backspace is let
        // in by its code 8 and admitted by admitKey.
        const bool typed = text.size() == 1 && (text[0].isPrint() || text[0] == QChar(8));
        // Ctrl combinations skip the filter so that shortcuts such as paste keep working. In hex
        // mode, pasted text is cleaned later by normaliseEntry.
        if (watched == eventString && typed && !(key->modifiers() & Qt::ControlModifier)) {
            const std::optional<QChar> admitted = admitKey(text[0], hexFormat->isChecked());
            if (!admitted) return true;
            // A "b" typed in hex mode is inserted here as "B", replacing any selection, and the
            // original key is consumed so that it is not entered twice. A key admitted unchanged
            // goes on to the line edit.
            if (*admitted != text[0]) {
                eventString->insert(QString(*admitted));
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseMove && watched == serialEvents->viewport()) {
        // The event is not consumed, so the list still gets its own mouse handling.
        serialEvents_MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return ToolWindow::eventFilter(watched, event);
}

void SerialView::closeEvent(QCloseEvent* event) {
    // A persistent window: closing hides it, keeping its controls and list.
    hideOnClose(*event, WindowId::serial, Cmd::mnuSerial);
}

}  // namespace zel::serial
