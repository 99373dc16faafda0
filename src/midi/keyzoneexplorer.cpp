/*
 * Edits the key names of one MIDI channel, sounds keys on the output and hands a picked key to
 * another window. The names live in the show: the two combo boxes select port and channel,
 * showZoneNames() copies that channel's names into the tree, and typing writes to tree and show
 * together. A key's number is its row index throughout, so the rows must keep the order in which
 * fillNoteList() adds them. For a pick the mode is set before the window is shown, a double-click
 * delivers the key, and onUnload() cleans up when none was taken.
 */
#include "midi/keyzoneexplorer.h"

#include "api/imidicontrol.h"
#include "api/imidiout.h"
#include "api/iseqdiag.h"
#include "core/attempt.h"
#include "midi/childdialog.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/midicommand.h"
#include "midi/mididefinitions.h"
#include "platform/log.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace zel {

namespace {

enum Column { IconColumn = 0, NoteColumn = 1, DescriptionColumn = 2 };
constexpr int kAuditionTwips = 300;  // the icon column
constexpr int kDefaultVelocity = 100;
const QColor kPickBackground(255, 255, 192);
const QString kCaption = QStringLiteral("MIDI Keyzone Explorer");

// Returns the show's own grid by reference, so an assignment through it edits the show. It is
// indexed by channel, counted from 1, and then by note, counted from 0.
Grid<QString>& namesOf(bool portA) { return portA ? show().keyzoneNamesA : show().keyzoneNamesB; }

}  // namespace

// The signals are connected last, so setting up the controls runs no handler. The lists stay empty
// until onLoad(), which relies on these connections to fill in the descriptions.
zoneExplorer::zoneExplorer() : ToolWindow(WindowId::zoneExplorer) {
    setWindowTitle(kCaption);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    chanCombo = named(new QComboBox(this), "chanCombo");
    chanCombo->setMinimumWidth(160);
    portCombo = named(new QComboBox(this), "portCombo");
    notesOff = named(new QPushButton(this), "notesOff", "All Notes Off");
    notesOff->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    top->addWidget(new QLabel(QStringLiteral("MIDI Channel:"), this));
    top->addWidget(chanCombo, 1);
    top->addWidget(new QLabel(QStringLiteral("Output Port:"), this));
    top->addWidget(portCombo);
    top->addWidget(notesOff);
    outer->addLayout(top);

    auto* descRow = new QHBoxLayout;
    description = named(new QLineEdit(this), "description");
    ShowTextNotice::watch(description);
    descRow->addWidget(new QLabel(QStringLiteral("Description:"), this));
    descRow->addWidget(description, 1);
    outer->addLayout(descRow);

    zoneList = named(new QTreeWidget(this), "zoneList");
    zoneList->setColumnCount(3);
    zoneList->setHeaderLabels({QString(), QStringLiteral("Note"), QStringLiteral("Description")});
    // No root decoration, no indentation and no movable columns: the icon column has to stay at
    // the left edge, because zoneList_MouseUp() recognises it by the x position alone.
    zoneList->setRootIsDecorated(false);
    zoneList->setIndentation(0);
    zoneList->setColumnWidth(IconColumn, px(kAuditionTwips));
    zoneList->setColumnWidth(NoteColumn, px(1200));
    zoneList->header()->setSectionsMovable(false);
    zoneList->setMinimumSize(px(5400), px(4000));
    // Mouse events of an item view arrive at its viewport, not at the tree itself.
    zoneList->viewport()->installEventFilter(this);
    outer->addWidget(zoneList, 1);

    auto* bottom = new QHBoxLayout;
    audVel = named(new QLineEdit(QString::number(kDefaultVelocity), this), "audVel");
    audVel->setFixedWidth(45);
    audVel->installEventFilter(this);
    audScroll = named(new QScrollBar(Qt::Vertical, this), "audScroll");
    audScroll->setRange(0, 127);
    audScroll->setInvertedAppearance(true);  // the upper end is 127
    audScroll->setInvertedControls(true);
    audScroll->setFixedSize(16, audVel->sizeHint().height());
    lastAudNote = named(new QLineEdit(QStringLiteral("---"), this), "lastAudNote");
    lastAudNote->setReadOnly(true);
    QPalette red = lastAudNote->palette();
    red.setColor(QPalette::Text, Qt::red);
    lastAudNote->setPalette(red);
    cancelLast = named(new QPushButton(this), "cancelLast", "Cancel Last Audition");
    cancelLast->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    bottom->addWidget(new QLabel(QStringLiteral("Audition Velocity:"), this));
    bottom->addWidget(audVel);
    bottom->addWidget(audScroll);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Last Audition Note:"), this));
    bottom->addWidget(lastAudNote);
    bottom->addWidget(cancelLast);
    outer->addLayout(bottom);

    connect(portCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { portCombo_Click(); }); });
    connect(chanCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { chanCombo_Click(); }); });
    connect(zoneList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* row) { attempt([&] { zoneList_Click(row); }); });
    connect(zoneList, &QTreeWidget::itemDoubleClicked, this, [this] { zoneList_DblClick(); });
    connect(description, &QLineEdit::textChanged, this, [this] { attempt([&] { description_Change(); }); });
    connect(audVel, &QLineEdit::textChanged, this, [this] { attempt([&] { audVel_Change(); }); });
    connect(audScroll, &QScrollBar::valueChanged, this, [this] { attempt([&] { audScroll_Change(); }); });
    connect(cancelLast, &QPushButton::clicked, this, [this] { attempt([&] { cancelLast_Click(); }); });
    connect(notesOff, &QPushButton::clicked, this, [this] { notesOff_Click(); });
}

void zoneExplorer::onLoad() {
    try {
        fillNoteList();
        // Leaves the first channel selected before the port is chosen. portCombo_Click() saves and
        // restores the channel index, and with an empty list it would restore -1, no channel.
        fillChannels(QStringLiteral("A"));
        {
            // A combo box selects its first item by itself when filled. The blocker hides that,
            // and going back to -1 makes the selection of 0 below a real change, so
            // portCombo_Click() runs once with both ports in the list.
            const QSignalBlocker quiet(portCombo);
            portCombo->addItems({QStringLiteral("A"), QStringLiteral("B")});
            portCombo->setCurrentIndex(-1);
        }
        portCombo->setCurrentIndex(0);
        // Brings the scroll bar to the starting velocity, 100. audScroll_Change() then finds the
        // box already equal and leaves it alone.
        audScroll->setValue(midicommand::boxNumber(audVel->text()));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("zoneExplorer form_load"), QStringLiteral("Unable to display deafult view"),
                                QStringLiteral("Keyzone Explorer"));
    }
}

void zoneExplorer::onUnload() {
    // A pick that closes the window sets the mode to Plain before the queued unload, so a mode
    // still set here belongs to a pick that was not completed this way.
    if (mode_ == AddToMidiCommand) attempt([] { declarations::enableAllWindows(); });
    if (mode_ == AddToSequence) {
        // Closed without a key taken: the event dialog is usable again.
        if (registry().windowLoaded(WindowId::seqDiag))
            attempt([] { registry().setWindowEnabled(WindowId::seqDiag, true); });
        // The dialog is enabled in either case, but the other windows only if this opening froze
        // them; otherwise the freeze belongs to the sequence editor.
        if (ownsFreeze_) attempt([] { declarations::enableAllWindows(); });
    }
    mode_ = Plain;
}

// Refuses Qt's own close, so that hiding and unloading both go through closeChild().
void zoneExplorer::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeChild(*this);
}

void zoneExplorer::startatcentre() {
    attempt([this] { centreChild(*this); });
}

// ---- Lists ---------------------------------------------------------------------

bool zoneExplorer::portAShown() const { return portCombo->currentText() != QLatin1String("B"); }

void zoneExplorer::fillNoteList() {
    zoneList->clear();
    const QIcon key = style()->standardIcon(QStyle::SP_MediaVolume);
    // Row n must stand for note n, as the other methods take the note from the row index. The
    // number is padded to three digits: note 7 is shown as 007, followed by its name.
    for (int note = 0; note < kKeyzoneNoteCount; ++note) {
        auto* row = new QTreeWidgetItem(zoneList);
        row->setIcon(IconColumn, key);
        row->setText(NoteColumn, QStringLiteral("%1   %2")
                                     .arg(note, 3, 10, QLatin1Char('0'))
                                     .arg(MIDIDefinitions::noteName(note)));
    }
}

void zoneExplorer::fillChannels(const QString& port) {
    try {
        const Show& s = zel::show();
        const auto& names = port == QLatin1String("A") ? s.channelNamesA : s.channelNamesB;
        {
            // As with the ports, the list is filled silently and left at -1, so that selecting 0
            // afterwards signals a change and runs chanCombo_Click() even if index 0 was selected
            // before. The name arrays count from 1, so index 0 is channel 1.
            const QSignalBlocker quiet(chanCombo);
            chanCombo->clear();
            for (int n = 1; n <= kMidiChannelCount; ++n) chanCombo->addItem(names[static_cast<std::size_t>(n)]);
            chanCombo->setCurrentIndex(-1);
        }
        chanCombo->setCurrentIndex(0);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("zoneExplorer fillChannels"),
                                QStringLiteral("Channels displayed incorrectly"), QStringLiteral("zoneExplorer"));
    }
}

void zoneExplorer::showZoneNames() {
    // With nothing selected the index is -1, which gives channel 0 and leaves the rows as they
    // are.
    const int channel = chanCombo->currentIndex() + 1;
    if (channel < 1) return;
    const Grid<QString>& names = namesOf(portAShown());
    for (int n = 0; n < zoneList->topLevelItemCount(); ++n)
        zoneList->topLevelItem(n)->setText(DescriptionColumn, names(channel, n));
}

void zoneExplorer::portCombo_Click() {
    // fillChannels() goes back to the first channel, so row and channel are saved here and
    // restored below. With index 4 selected, the list first shows channel 1 of the new port;
    // restoring 4 then runs chanCombo_Click(), which shows channel 5.
    const int row = zoneList->currentItem() ? zoneList->indexOfTopLevelItem(zoneList->currentItem()) : -1;
    const int channel = chanCombo->currentIndex();
    fillChannels(portCombo->currentText());
    showZoneNames();
    chanCombo->setCurrentIndex(channel);
    if (row >= 0) zoneList->setCurrentItem(zoneList->topLevelItem(row));
}

void zoneExplorer::chanCombo_Click() { showZoneNames(); }

// ---- Descriptions -----------------------------------------------------------------

void zoneExplorer::zoneList_Click(QTreeWidgetItem* row) {
    // Setting the text runs description_Change(), which writes the same text back to the current
    // row. That works because the mouse press has already made the clicked row current.
    if (row) description->setText(row->text(DescriptionColumn));
}

void zoneExplorer::description_Change() {
    QTreeWidgetItem* row = zoneList->currentItem();
    const int channel = chanCombo->currentIndex() + 1;
    if (!row || channel < 1) return;  // stored nowhere
    row->setText(DescriptionColumn, description->text());
    // Each keystroke is stored at once, an emptied box included. With combo index 2 and row 60
    // selected, the text goes to channel 3, note 60.
    namesOf(portAShown())(channel, zoneList->indexOfTopLevelItem(row)) = description->text();
}

// ---- Audition -------------------------------------------------------------------------

void zoneExplorer::zoneList_MouseUp(int x) {
    // Only x comes from the mouse; the note is that of the current row. Releases to the right of
    // the icon column play nothing.
    QTreeWidgetItem* row = zoneList->currentItem();
    if (x >= px(kAuditionTwips) || !row || chanCombo->currentIndex() < 0) return;
    const int channel = chanCombo->currentIndex();
    const int note = zoneList->indexOfTopLevelItem(row);
    const QString port = portAShown() ? QStringLiteral("A") : QStringLiteral("B");
    // 144 is the Note On status of the first channel, so the combo index is added as it is: 0
    // gives 144 and 15 gives 159. showLastAudition() takes the channel counted from 1 instead.
    win<Imidiout>().MIDISendNow(144 + channel, note, midicommand::boxNumber(audVel->text()), port);
    showLastAudition(channel + 1, note, port);
}

// Keeps channel, note and port apart from the combo boxes, so that the Note Off goes where the
// note went even if the selection has changed since. Channel 3, note 60 on port B reads "CH3 60
// [B]".
void zoneExplorer::showLastAudition(int channel, int note, const QString& port) {
    lastAudNote->setText(QStringLiteral("CH%1 %2 [%3]").arg(channel).arg(note).arg(port));
    lastChannel_ = channel;
    lastNote_ = note;
    lastPort_ = port;
}

void zoneExplorer::cancelLast_Click() {
    // Before any audition there is no note to turn off.
    if (lastChannel_ < 1) return;
    // Note Off statuses start at 128 and lastChannel_ counts from 1, hence 127: channel 1 gives
    // 128 and channel 16 gives 143.
    win<Imidiout>().MIDISendNow(127 + lastChannel_, lastNote_, 0,
                                lastPort_ == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("B"));
}

void zoneExplorer::notesOff_Click() {
    attempt([] { win<Imidiout>().ALLNOTESOFF(); });
}

// Box and scroll bar drive each other. An entry of 200 is replaced by 127, which runs this handler
// again and moves the bar; audScroll_Change() then sees equal numbers and the exchange ends.
void zoneExplorer::audVel_Change() {
    const int value = midicommand::boxNumber(audVel->text());
    if (value > 127) audVel->setText(QStringLiteral("127"));  // runs this handler again
    else if (value < 0) audVel->setText(QStringLiteral("0"));
    else audScroll->setValue(value);
}

void zoneExplorer::audScroll_Change() {
    // Numbers are compared, not text, so an entry that already has the bar's value is not
    // rewritten while the operator is typing.
    if (midicommand::boxNumber(audVel->text()) != audScroll->value())
        audVel->setText(QString::number(audScroll->value()));
}

// ---- Picking ---------------------------------------------------------------------------

void zoneExplorer::showFromMC() { showFrom(AddToMidiCommand, kCaption + QStringLiteral(" - Add to MIDI Command")); }

void zoneExplorer::showFromSE() { showFrom(AddToSequence, kCaption + QStringLiteral(" - Add to Sequence")); }

void zoneExplorer::showFrom(Mode mode, const QString& caption) {
    // Must come first, because isMdiChild() answers from the mode, both in the test below and for
    // anyone asking while the window is being shown.
    mode_ = mode;
    closeAfterPick_ = false;
    WindowRegistry& reg = registry();
    ownsFreeze_ = false;
    if (!isMdiChild()) {
        // Already shown inside the main window, it would stay under the
        // dialog it serves: it leaves its frame there for a window of its own.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            // The position is read while the old frame still holds the window, so the new window
            // can open in the same place.
            const QPoint at = sub->mapToGlobal(QPoint(0, 0));
            setParent(nullptr, Qt::Window);
            sub->deleteLater();
            move(at);
            // Giving a widget a new parent hides it, so a window that was on screen has to be
            // shown again.
            if (reg.windowShown(WindowId::zoneExplorer)) show();
        }
    }
    // A window that was already open skips this block: it freezes nothing and stays open after the
    // pick.
    if (!reg.windowShown(WindowId::zoneExplorer)) {
        reg.showWindow(WindowId::zoneExplorer);
        startatcentre();
        // Frozen with the others unless marked shown only afterwards.
        reg.setWindowShown(WindowId::zoneExplorer, false);
        // A pick for the MIDI Command window always freezes the others. One for the sequence
        // dialog does so only when no modal window is open, since otherwise they are frozen
        // already.
        ownsFreeze_ = mode != AddToSequence || !reg.modalOpen;
        if (ownsFreeze_) attempt([] { declarations::disableAllWindows(); });
        reg.setWindowShown(WindowId::zoneExplorer, true);
        closeAfterPick_ = true;
    }
    setListBackground(true);
    attempt([this] {
        if (isWindow()) raise();
        activateWindow();
        setFocus();
    });
    setWindowTitle(caption);
}

void zoneExplorer::setListBackground(bool picking) {
    QPalette pal = zoneList->palette();
    pal.setColor(QPalette::Base, picking ? kPickBackground : style()->standardPalette().color(QPalette::Base));
    zoneList->setPalette(pal);
}

void zoneExplorer::zoneList_DblClick() {
    attempt([this] { setWindowTitle(kCaption); });
    if (mode_ == Plain) return;
    QTreeWidgetItem* row = zoneList->currentItem();
    // Without a current row the note is passed on as -1. The channel is passed as the combo index,
    // counted from 0, and only the MIDI Command window is also told the port.
    const int note = row ? zoneList->indexOfTopLevelItem(row) : -1;
    if (mode_ == AddToMidiCommand) {
        attempt([&] {
            win<IMIDIControl>().zoneExplorerInput(static_cast<int16_t>(chanCombo->currentIndex()),
                                                  static_cast<int16_t>(note), description->text(),
                                                  portCombo->currentText());
        });
    } else {
        attempt([&] {
            win<IseqDiag>().ZoneExploreInput(static_cast<int16_t>(chanCombo->currentIndex()),
                                             static_cast<int16_t>(note), description->text());
        });
    }
    attempt([this] { setListBackground(false); });
    if (closeAfterPick_) {
        // Worked out before the mode is reset, as it depends on it. The mode must be Plain by the
        // time the queued unload runs, or onUnload() would treat the pick as abandoned and enable
        // windows that may still have to stay frozen.
        const bool release = mode_ != AddToSequence || ownsFreeze_;
        mode_ = Plain;
        closeChild(*this);
        if (release) attempt([] { declarations::enableAllWindows(); });
    }
    // Also ends the pick in a window that stays open, so a further double-click delivers nothing
    // until the next request.
    mode_ = Plain;
}

// ---- Keys and mouse -------------------------------------------------------------------------

bool zoneExplorer::eventFilter(QObject* watched, QEvent* event) {
    // The release is not consumed, so the tree still handles its own click after the audition.
    if (watched == zoneList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        attempt([&] { zoneList_MouseUp(x); });
    } else if (watched == audVel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Backspace and keys without a printable character pass through, so editing and cursor
        // keys keep working.
        if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text[0].isPrint()) {
            const bool digit = text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
            // Four characters fill the box. After "0100" another digit is taken only if at least
            // three characters are selected and will be replaced; a refused key is swallowed here.
            const bool room = audVel->text().size() < 4 || audVel->selectedText().size() >= 3;
            if (!digit || !room) return true;
        }
    } else if (watched == audVel && event->type() == QEvent::FocusOut) {
        attempt([&] { audVel_Change(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

}  // namespace zel
