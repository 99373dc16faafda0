/*
 * Lets the operator fill in one event and passes it to the list editor through a single SeqEvent
 * that the editor owns. Opening in add or edit mode loads the boxes from that record and fixes
 * what OK will do. Input is checked in stages: the event filter stops wrong keys, valueTyped
 * cleans what still gets in, and the ranges are enforced when a box is left. OK corrects the boxes
 * once more, writes the record, enables the editor's window and asks the editor to add or change
 * the row. The boxes can also be sent as a test message, or filled from the zone explorer.
 */
#include "sequences/seqeventdialog.h"

#include "api/imidiout.h"
#include "api/izoneexplorer.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "sequences/seqedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace zel::sequences {

namespace {

constexpr int kHighestVal1 = 128;  // a program, shown from 1
constexpr int kHighestValue = 127;

// Pads with zeros on the left, so 7 at width 3 gives "007". A number longer than the width is not
// cut.
QString zeroPadded(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

int boxNumber(const QString& text) { return cellInt(text); }

// The length limit caps the number of digits, not the value: 99 can still be typed for minutes
// until correctedTime brings it down to 59.
QLineEdit* timeBox(QWidget* parent, const char* name, int left, const QString& text, int maxLength, int width = 375) {
    auto* box = named(new QLineEdit(text, parent), name);
    place(box, left, 360, width, 285);
    box->setAlignment(Qt::AlignCenter);
    box->setMaxLength(maxLength);
    return box;
}

QComboBox* comboBox(QWidget* parent, const char* name, int left, int width, bool editable) {
    auto* box = named(new QComboBox(parent), name);
    place(box, left, 360, width, 315);
    box->setEditable(editable);
    // Otherwise Enter would add the typed text to the list, which has to stay a plain run of
    // numbers: ZoneExploreInput uses an item's place in it as the value.
    if (editable) box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void label(QWidget* parent, const char* text, int left, int top, int width) {
    place(new QLabel(QString::fromLatin1(text), parent), left, top, width, 255);
}

QPushButton* pictureButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* tip, int left,
                           int width) {
    auto* b = named(new QPushButton(parent), name, tip);
    b->setIcon(parent->style()->standardIcon(icon));
    place(b, left, 1440, width, 375);
    return b;
}

// Widens `w` to `needed` pixels when it is narrower (a fallback font's
// text), moving what stands to its right along and growing the dialog.
void growAcross(QWidget* form, QWidget* w, int needed) {
    const int extra = needed - w->width();
    if (extra <= 0) return;
    // The old right edge, read before `w` is resized, decides which controls count as standing to
    // its right.
    const int right = w->geometry().right();
    // Direct children only, since their positions are measured in the form. A combo box's inner
    // line edit moves along with its box.
    for (QWidget* other : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != w && other->x() > right) other->move(other->x() + extra, other->y());
    w->resize(needed, w->height());
    form->setFixedSize(form->width() + extra, form->height());
}

// Both ends are included, so item i holds from + i. In a list starting at 0 the index equals the
// value; in one starting at 1 it is one less.
void fillNumbers(QComboBox* box, int from, int to) {
    for (int n = from; n <= to; ++n) box->addItem(QString::number(n));
}

}  // namespace

// Clamps first and pads afterwards: "75" minutes becomes "59", and "7" milliseconds becomes "007".
QString correctedTime(TimeBox box, const QString& text) {
    int n = boxNumber(text);
    switch (box) {
    case TimeBox::Hours: n = std::clamp(n, 0, 23); break;
    case TimeBox::Minutes:
    case TimeBox::Seconds: n = std::clamp(n, 0, 59); break;
    case TimeBox::Milliseconds: n = std::clamp(n, 0, 999); break;
    }
    return zeroPadded(n, box == TimeBox::Milliseconds ? 3 : 2);
}

// Channels are shown from 1 to 16, so "0" becomes "1" and "20" becomes "16".
QString correctedChannel(const QString& text) { return QString::number(std::clamp(boxNumber(text), 1, 16)); }

// Decides on a key before it reaches the box. With four characters already there, a further one
// passes only when at least three are selected and so will be replaced; apart from that, any digit
// passes and nothing else does.
bool valueKeyPasses(const QString& text, int selected, QChar key) {
    if (text.size() > 3 && selected < 3) return false;
    return key >= u'0' && key <= u'9';
}

SeqEventDialog::SeqEventDialog(SeqEdit* editor, QWidget* parent) : ToolWindow(WindowId::seqDiag, parent), editor_(editor) {
    setWindowTitle(windowCaption(WindowId::seqDiag));
    // No close box: the dialog ends with OK, Enter or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(px(5880), px(1905));

    label(this, "Time (h:m:s:ms):", 120, 120, 1215);
    timeHr = timeBox(this, "timeHr", 120, QStringLiteral("00"), 2);
    timeMin = timeBox(this, "timeMin", 480, QStringLiteral("00"), 2);
    timeSec = timeBox(this, "timeSec", 840, QStringLiteral("00"), 2);
    timeMs = timeBox(this, "timeMs", 1200, QStringLiteral("000"), 3);
    label(this, "Chan:", 1680, 120, 495);
    chnCombo = comboBox(this, "chnCombo", 1680, 615, true);
    label(this, "Event:", 2400, 120, 1695);
    eventCombo = comboBox(this, "eventCombo", 2400, 1695, false);
    label(this, "Val 1:", 4200, 120, 495);
    val1Combo = comboBox(this, "val1Combo", 4200, 735, true);
    label(this, "Val 2:", 5040, 120, 735);
    val2Combo = comboBox(this, "val2Combo", 5040, 735, true);
    label(this, "Comment:", 120, 720, 735);
    comment = named(new QLineEdit(this), "comment");
    place(comment, 120, 960, 5655, 315);
    ShowTextNotice::watch(comment);
    testEvent = pictureButton(this, "testEvent", QStyle::SP_MediaPlay, "Test Event", 120, 855);
    notesOff = pictureButton(this, "notesOff", QStyle::SP_MediaStop, "All Notes Off", 1080, 855);
    showZone = pictureButton(this, "showZone", QStyle::SP_FileDialogDetailedView, "Keyzone Explorer", 2040, 495);
    const CancelOk buttons = addCancelOk(this, QRect(3360, 1440, 1095, 375), QRect(4680, 1440, 1095, 375),
                                         [this] { Cancel_Click(); }, [this] { OK_Click(); });
    Cancel = buttons.cancel;
    Cancel->setText(QStringLiteral("&Cancel"));
    OK = buttons.ok;
    OK->setText(QStringLiteral("&OK"));

    connect(testEvent, &QPushButton::clicked, this, [this] { test_click(); });
    connect(notesOff, &QPushButton::clicked, this, [this] { notesOff_Click(); });
    connect(showZone, &QPushButton::clicked, this, [this] { showZone_Click(); });
    // This signal also fires when the code changes the index, so filling the dialog from an event
    // or from the explorer adapts the Val 1 list as well.
    connect(eventCombo, &QComboBox::currentIndexChanged, this, [this] { attempt([&] { eventCombo_Click(); }); });
    // Typing is held to 128 whatever the event, and val1Left later lowers it to 127 unless the
    // event is a program change.
    connect(val1Combo, &QComboBox::editTextChanged, this,
            [this] { attempt([&] { valueTyped(val1Combo, kHighestVal1); }); });
    connect(val2Combo, &QComboBox::editTextChanged, this,
            [this] { attempt([&] { valueTyped(val2Combo, kHighestValue); }); });

    // The dialog sees every key before its controls do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The dialog watches itself too, for keys that arrive while none of its controls has the
    // focus.
    installEventFilter(this);
    growToFitText(this);
    // The boxes hold their widest texts whole in the font the machine has.
    for (QLineEdit* t : {timeHr, timeMin, timeSec}) fitWidestText(t, QStringLiteral("00"));
    fitWidestText(timeMs, QStringLiteral("000"));
    // The event names are put in here just to measure the box, and cleared again below.
    // fillEventCombos fills it for use.
    for (int t = 0; t < kEventTypes; ++t) eventCombo->addItem(eventname(t));
    // Runs after growToFitText, and pushes the controls to the right of the event box along with
    // it.
    growAcross(this, eventCombo, eventCombo->sizeHint().width());
    eventCombo->clear();
}

void SeqEventDialog::onLoad() { fillEventCombos(); }

void SeqEventDialog::onUnload() {
    // However the dialog goes, the editor is usable again.
    if (registry().windowLoaded(WindowId::SeqEdit))
        attempt([] { registry().setWindowEnabled(WindowId::SeqEdit, true); });
}

// The event itself is refused, so that the window goes through closeDialog like every other end of
// the dialog.
void SeqEventDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeDialog();
}

void SeqEventDialog::closeDialog() {
    if (closing_) return;
    // Set before the window is closed, because that can bring a further close event back here.
    // OK_Click tests it too.
    closing_ = true;
    closeDialogWindow(*this);
}

// ---- Opening -------------------------------------------------------------------------------

void SeqEventDialog::fillEventCombos() {
    // Clearing and filling would otherwise run valueTyped and eventCombo_Click on half-filled
    // boxes.
    const QSignalBlocker q1(val1Combo), q2(val2Combo), q3(chnCombo), q4(eventCombo);
    val1Combo->clear();
    val2Combo->clear();
    fillNumbers(val1Combo, 0, kHighestValue);
    fillNumbers(val2Combo, 0, kHighestValue);
    chnCombo->clear();
    fillNumbers(chnCombo, 1, 16);
    eventCombo->clear();
    for (int t = 0; t < kEventTypes; ++t) eventCombo->addItem(eventname(t));
    // With nothing chosen, picking the first type later counts as a change and runs
    // eventCombo_Click.
    eventCombo->setCurrentIndex(-1);
}

// Opens for a new event. Time, channel, type and Val 2 are taken from the editor's record, while
// Val 1 starts at 0 and the comment empty. The editor has to set up the record before this call.
void SeqEventDialog::seqAddMode() {
    add_ = true;
    row_ = 0;
    fillEventCombos();
    fillFromEvent(false);
    startatcentre();
}

// Opens for an existing event, which must already be in the editor's record. The row is not looked
// at here, just handed back to changeEvent on OK.
void SeqEventDialog::seqEditMode(int32_t row) {
    add_ = false;
    row_ = row;
    fillEventCombos();
    fillFromEvent(true);
    startatcentre();
}

void SeqEventDialog::fillFromEvent(bool edit) {
    const SeqEvent& e = editor_->seqEditEvent();
    chnCombo->setEditText(QString::number(e.channel));
    timeHr->setText(zeroPadded(e.hours, 2));
    timeMin->setText(zeroPadded(e.mins, 2));
    timeSec->setText(zeroPadded(e.secs, 2));
    timeMs->setText(zeroPadded(e.ms, 3));
    comment->setText(edit ? e.comment : QString());
    // Must come before Val 1 is set, because a change of type runs eventCombo_Click, which refills
    // Val 1 and rewrites its number. A type outside the known range leaves no event chosen.
    eventCombo->setCurrentIndex(e.eventType >= 0 && e.eventType < kEventTypes ? e.eventType : -1);
    val1Combo->setEditText(edit ? QString::number(e.data1) : QStringLiteral("0"));
    val2Combo->setEditText(QString::number(e.data2));
}

void SeqEventDialog::startatcentre() {
    attempt([this] { centreOnMainWindow(*this); });
}

// ---- Boxes ------------------------------------------------------------------------------------

bool SeqEventDialog::programChange() const { return eventCombo->currentIndex() == kProgramChange; }

int SeqEventDialog::channelNumber() const { return boxNumber(chnCombo->currentText()); }

void SeqEventDialog::eventCombo_Click() {
    // Read before clear(), which would take the number with it.
    const int n = boxNumber(val1Combo->currentText());
    // Keeps valueTyped from running on each text that passes through the box while it is refilled.
    const QSignalBlocker quiet(val1Combo);
    val1Combo->clear();
    // The number shown is kept, not the byte behind it: 60 stays 60 when the type becomes a
    // program change, though it is then sent as 59. At the ends it is clamped, so 0 becomes 1 on
    // the way in and 128 becomes 127 on the way out.
    if (programChange()) {
        fillNumbers(val1Combo, 1, kHighestVal1);
        val1Combo->setEditText(QString::number(std::clamp(n, 1, kHighestVal1)));
    } else {
        fillNumbers(val1Combo, 0, kHighestValue);
        val1Combo->setEditText(QString::number(std::clamp(n, 0, kHighestValue)));
    }
}

void SeqEventDialog::valueTyped(QComboBox* box, int highest) {
    const QString text = box->currentText();
    // A paste passes the same filter as keys: digits only, four at most.
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9' && digits.size() < 4) digits += c;
    QString held = digits;
    // A pasted "1a300" gives the digits 1300, which is over 128, so the box gets "128". Empty text
    // is left empty, so that a number can be deleted and typed anew.
    if (!digits.isEmpty() && boxNumber(digits) > highest) held = QString::number(highest);
    if (held != text) box->setEditText(held);  // runs this handler again, which then changes nothing
}

// A box that is none of the first three counts as milliseconds, so this must be called with one of
// the four time boxes.
void SeqEventDialog::timeLeft(QLineEdit* box) {
    const TimeBox which = box == timeHr    ? TimeBox::Hours
                          : box == timeMin ? TimeBox::Minutes
                          : box == timeSec ? TimeBox::Seconds
                                           : TimeBox::Milliseconds;
    box->setText(correctedTime(which, box->text()));
}

void SeqEventDialog::channelLeft() { chnCombo->setEditText(correctedChannel(chnCombo->currentText())); }

void SeqEventDialog::val1Left() {
    const int n = boxNumber(val1Combo->currentText());
    // Lowers a 128 to 127 when the event is not a program change, and lifts a 0 to 1 when it is.
    const int held = programChange() ? std::clamp(n, 1, kHighestVal1) : std::clamp(n, 0, kHighestValue);
    if (QString::number(held) != val1Combo->currentText()) val1Combo->setEditText(QString::number(held));
}

// Val 2 needs no step here, as valueTyped already holds it to 127 at each change of its text.
void SeqEventDialog::correctAll() {
    // The box being left may not have had the focus as far as the window
    // system knows (a key sent while the dialog was not active); every
    // other box was corrected when it was left, so correcting again changes
    // nothing there.
    for (QLineEdit* t : {timeHr, timeMin, timeSec, timeMs}) attempt([&] { timeLeft(t); });
    // Each correction has its own attempt, so one that fails does not keep the others from
    // running.
    attempt([this] { channelLeft(); });
    attempt([this] { val1Left(); });
}

bool SeqEventDialog::eventFilter(QObject* watched, QEvent* event) {
    // The box and its inner line edit are separate objects, and an event may arrive at either.
    const bool val1 = watched == val1Combo || watched == val1Combo->lineEdit();
    const bool val2 = watched == val2Combo || watched == val2Combo->lineEdit();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is consumed here, so the control with the focus does not act on it as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && keyArrivesFirst(watched)) {
            OK_Click();
            return true;
        }
        if (val1 || val2) {
            QComboBox* box = val1 ? val1Combo : val2Combo;
            const QString text = key->text();
            // Just single printable characters are tested. Tab, the arrows and shortcuts such as
            // paste go through, and valueTyped then filters the text a paste brings in.
            if (key->key() != Qt::Key_Backspace && text.size() == 1 && text[0].isPrint() &&
                !valueKeyPasses(box->currentText(), static_cast<int>(box->lineEdit()->selectedText().size()), text[0]))
                return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // A time box is normally full, with "00" at a limit of two characters, and would take no
        // further digit. With all of it selected, the next digit replaces the old value.
        for (QLineEdit* t : {timeHr, timeMin, timeSec, timeMs})
            if (watched == t) QTimer::singleShot(0, t, &QLineEdit::selectAll);  // after the click that focused it
    } else if (event->type() == QEvent::FocusOut) {
        // Ranges are enforced here and not on each key, since a half-typed number can be out of
        // range or short of its digits.
        for (QLineEdit* t : {timeHr, timeMin, timeSec, timeMs})
            if (watched == t) attempt([&] { timeLeft(t); });
        // An editable combo box takes the focus for its line edit, so the
        // focus leaves the box itself.
        if (watched == chnCombo || watched == chnCombo->lineEdit()) attempt([&] { channelLeft(); });
        if (val1) attempt([&] { val1Left(); });
    }
    // Focus events and the keys let through still have to reach their control.
    return ToolWindow::eventFilter(watched, event);
}

// ---- Hand-over ------------------------------------------------------------------------------------

void SeqEventDialog::FillDataHolder() {
    // A reference to the editor's own record, so each assignment below takes effect there at once
    // and not when the method ends.
    SeqEvent& e = editor_->seqEditEvent();
    try {
        const int type = eventCombo->currentIndex();
        const int channel = channelNumber();
        // The status byte is the event's base plus the channel counted from 0, hence the 1 taken
        // off: a base of 144 with channel 3 gives 146. With no event chosen there is no status,
        // and the text stays empty.
        const QString statusText = type < 0 ? QString() : QString::number(channel + statusBase(type) - 1);
        e.channel = static_cast<int16_t>(channel);
        e.comment = comment->text();
        e.eventType = static_cast<int16_t>(type);
        e.hours = static_cast<int16_t>(boxNumber(timeHr->text()));
        e.mins = static_cast<int16_t>(boxNumber(timeMin->text()));
        e.secs = static_cast<int16_t>(boxNumber(timeSec->text()));
        e.ms = static_cast<int16_t>(boxNumber(timeMs->text()));
        // A program is shown from 1 but stored from 0, so program 10 is written as 9. Other values
        // go in as shown.
        e.data1 = static_cast<int16_t>(boxNumber(val1Combo->currentText()) - (type == kProgramChange ? 1 : 0));
        e.data2 = static_cast<int16_t>(boxNumber(val2Combo->currentText()));
        const int status = boxNumber(statusText);
        // Checked before the cast, as uint8_t would silently wrap 256 to 0.
        if (statusText.isEmpty() || status < 0 || status > 255) throw std::out_of_range("no status byte");
        e.status = static_cast<uint8_t>(status);
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("Data Error!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Sequence"));
    }
}

void SeqEventDialog::applyEvent() {
    // Has to run first: neither addEvent nor changeEvent is given the event, so they depend on the
    // record.
    FillDataHolder();
    attempt([] { registry().setWindowEnabled(WindowId::SeqEdit, true); });
    if (add_)
        editor_->addEvent();
    else
        editor_->changeEvent(row_);
}

void SeqEventDialog::OK_Click() {
    // A second Enter or click while the dialog is closing must not add the event twice.
    if (closing_) return;
    // Comes before the values are read, as Enter can arrive while a box still holds an uncorrected
    // number.
    correctAll();
    attempt([this] { OK->setFocus(); });
    // A failure here does not keep the dialog open, because closeDialog runs in any case.
    attempt([this] { applyEvent(); });
    closeDialog();
}

void SeqEventDialog::Cancel_Click() { closeDialog(); }

// Sends the event as it stands in the boxes, without touching the editor's record or closing the
// dialog.
void SeqEventDialog::test_click() {
    try {
        const int type = eventCombo->currentIndex();
        // An incomplete event is passed over without a message.
        if (val1Combo->currentText().isEmpty() || chnCombo->currentText().isEmpty() || type < 0) return;
        if (val2Combo->currentText().isEmpty()) {
            // A Note On with velocity 0 means note off in MIDI, so an empty box is given an
            // audible 100, which also stays visible in the box. A control change or pitch bend has
            // no sensible default and is not sent.
            if (type == kNoteOn)
                val2Combo->setEditText(QStringLiteral("100"));
            else if (type == kControlChange || type == kPitchBend)
                return;
        }
        // The boxes may not have been left yet: what is sent is held to what the wire carries.
        const int channel = std::clamp(channelNumber(), 1, 16);
        // The same shift as in FillDataHolder, but clamped after it: a 0 typed for a program would
        // give -1 and is sent as 0.
        const int data1 = std::clamp(boxNumber(val1Combo->currentText()) - (type == kProgramChange ? 1 : 0), 0,
                                     kHighestValue);
        // A program change has no second data byte, and a note off is sent with velocity 0
        // whatever the box shows.
        const int data2 =
            type == kNoteOff || type == kProgramChange ? 0 : std::clamp(boxNumber(val2Combo->currentText()), 0, kHighestValue);
        // Any port setting other than "A" counts as "B".
        const QString port = editor_->state().testPort == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("B");
        win<Imidiout>().MIDISendNow(statusBase(type) + channel - 1, data1, data2, port);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("seqDiag test_click"), QStringLiteral("Unable to send Test MIDI message"),
                                QStringLiteral("Seq Edit Dialogue"));
    }
}

void SeqEventDialog::notesOff_Click() {
    attempt([] { win<Imidiout>().ALLNOTESOFF(); });
}

void SeqEventDialog::showZone_Click() {
    attempt([] { win<IzoneExplorer>().showFromSE(); });
    // ZoneExploreInput disables the explorer once a zone has been picked, so it has to be enabled
    // again for each visit.
    attempt([] { registry().setWindowEnabled(WindowId::zoneExplorer, true); });
    // The dialog takes no input while the explorer is in use. ZoneExploreInput turns it on again.
    attempt([this] { setWindowEnabled(false); });
}

// Receives a zone picked in the explorer and makes a Note On of it. Each step stands in its own
// attempt, so a bad channel or note leaves that box as it was while the others are still filled.
void SeqEventDialog::ZoneExploreInput(int16_t channel, int16_t note, const QString& description) {
    WindowRegistry& reg = registry();
    attempt([&] {
        if (reg.windowShown(WindowId::zoneExplorer)) reg.setWindowEnabled(WindowId::zoneExplorer, false);
    });
    attempt([this] {
        // Enabled before it is activated, since a disabled window cannot take the focus.
        setWindowEnabled(true);
        activateWindow();
        setFocus();
    });
    // Must come before the note is set. If a program change was chosen, Val 1 lists 1 to 128 and
    // item 60 would read 61; the change to Note On refills it from 0, so that item 60 reads 60.
    attempt([this] { eventCombo->setCurrentIndex(kNoteOn); });
    attempt([&] {
        // The channel is counted from 0 and used as an index into the list of 1 to 16, so 0 shows
        // as "1" and 15 as "16".
        if (channel < 0 || channel >= chnCombo->count()) throw std::out_of_range("no such channel");
        chnCombo->setCurrentIndex(channel);
        chnCombo->setEditText(chnCombo->itemText(channel));
    });
    attempt([&] {
        if (note < 0 || note >= val1Combo->count()) throw std::out_of_range("no such note");
        val1Combo->setEditText(val1Combo->itemText(note));
    });
    // The explorer gives no velocity, so the note gets the same 100 that the test uses.
    attempt([this] { val2Combo->setEditText(QStringLiteral("100")); });
    attempt([&] { comment->setText(description); });
}

}  // namespace zel::sequences
