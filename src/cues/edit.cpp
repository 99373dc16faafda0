/*
 * Runs the dialog that adds, inserts or edits one cue. The caller leaves the mode in editState();
 * showedit then refills the lists and branches to AddCue, InsertCue or EditCue, which load the
 * fields and end in showingSequence when the cue can be opened. OK_Click checks the link fields
 * and passes on to ProcessCue, which picks the commit by the same mode. Opening a timecode cue for
 * editing takes its key out of the show's timecode table, so an exit without a commit has to go
 * through restoreTimecodeKey before the mode is cleared.
 */
#include "cues/edit.h"

#include "core/attempt.h"
#include "core/colour.h"

#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/fittext.h"
#include "core/showtextnotice.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"
#include "cues/editstate.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <cmath>

namespace zel {

// One object serves the whole process, built on the first call. Callers get a reference and not a
// copy, so the mode and slots they write here are what the editor reads when it opens.
EditState& editState() {
    static EditState state;
    return state;
}

namespace {

// Twips are 1/1440 inch: at 96 dpi the form is 7650 / 15 = 510 pixels wide and 2505 / 15 = 167
// high.
constexpr int kWidthTwips = 7650;
constexpr int kHeightTwips = 2505;

inline constexpr char kDefaultAct[] = "<default>";

// The form's faces are narrow ones; where a machine lacks them a condensed
// face keeps the captions inside their laid-out places.
QFont editFont(const char* family, double points, bool bold = false) {
    QFont f;
    f.setFamilies({QString::fromLatin1(family), QStringLiteral("DejaVu Sans Condensed"),
                   QStringLiteral("Liberation Sans Narrow")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = named(new QLabel(QString::fromLatin1(text), parent), name);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

QLineEdit* textBox(QWidget* parent, const char* name, const char* text, int maxLength, const char* tip) {
    auto* box = named(new QLineEdit(QString::fromLatin1(text), parent), name, tip);
    box->setFont(editFont("MS Sans Serif", 9.75));
    // A maxLength of 0 leaves Qt's own default limit in place; it does not mean an empty field.
    if (maxLength > 0) box->setMaxLength(maxLength);
    return box;
}

QComboBox* dropDown(QWidget* parent, const char* name, const char* tip) {
    auto* c = named(new QComboBox(parent), name, tip);
    c->setEditable(false);
    c->setMaxVisibleItems(16);
    return c;
}

// The picture of the colour button: a small palette of colour spots.
QIcon paletteIcon() {
    QPixmap pm(20, 16);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon; a pixmap
        // should not be copied while a painter is still active on it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(90, 70, 40));
        p.setBrush(QColor(225, 200, 150));
        p.drawEllipse(QRectF(0.5, 1.5, 19, 13));
        const QColor spots[] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(240, 200, 0)};
        const QPointF at[] = {{5, 6}, {9.5, 4.5}, {14, 6}, {12, 10.5}};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(spots[i]);
            p.drawEllipse(at[i], 2.2, 2.2);
        }
    }
    return QIcon(pm);
}

// Sets a list to an entry; an entry the list does not have is a failure.
void setListIndex(QComboBox* list, int index) {
    // setCurrentIndex would quietly clear the choice for an index outside the list. The exception
    // instead takes a stored value that has no entry, such as frame 100 in a list of 100, to the
    // caller's failure handling.
    if (index < 0 || index >= list->count()) throw std::out_of_range("no such entry in the list");
    list->setCurrentIndex(index);
}

// The selected row of the cue list and its number (rows count from 1).
QTreeWidgetItem* selectedRow(clist* list, int* rowNumber = nullptr) {
    QTreeWidgetItem* item = list->cuelistlv->currentItem();
    // Throwing spares the callers a null check: InsertCue and EditCue both turn it into their
    // error message and give up the opening.
    if (!item) throw std::runtime_error("no row is selected in the cue list");
    if (rowNumber) *rowNumber = list->cuelistlv->indexOfTopLevelItem(item) + 1;
    return item;
}

// The link time as the editor writes it: the shortest decimal text (0, 5, 2.5).
QString shortLinkTime(float seconds) { return QString::number(static_cast<double>(seconds), 'g', 7); }

}  // namespace

Edit::Edit() : ToolWindow(WindowId::Edit) {
    setWindowTitle(QStringLiteral("Add/Edit Cue"));
    setFont(editFont("Tahoma", 8.25));
    buildControls();
}

Edit::~Edit() = default;

// Builds the controls once, in the constructor. Positions inside Frame1 and timecodeframe count
// from that frame's corner, not from the window's, because those controls are children of the
// frame.
void Edit::buildControls() {
    Label2 = label(this, "Label2", "Cue Number:");
    place(Label2, 120, 120, 1095, 255);
    cuenum = textBox(this, "cuenum", "1.00", 0,
                     "Unique number of this cue. This number must lie within the range of bounding cues");
    cuenum->setFont(editFont("Arial", 12, true));
    cuenum->setAlignment(Qt::AlignCenter);
    place(cuenum, 120, 360, 975, 375);
    Label11 = label(this, "Label11", "Page:");
    place(Label11, 1440, 120, 495, 255);
    pagenum = textBox(this, "pagenum", "0", 8,
                      "Page number reference of the cue. Appears at the bottom of the cuelist and Notes window");
    place(pagenum, 1440, 360, 795, 360);
    ShowTextNotice::watch(pagenum);
    Label6 = label(this, "Label6", "Act:");
    place(Label6, 135, 960, 495, 255);
    actCombo = named(new QComboBox(this), "actCombo", "Assign the cue to an act for grouping and rearranging cues");
    actCombo->setEditable(true);
    // A typed act name does not enter the drop-down by itself. The list is refilled from the
    // show's act names at each opening, and checkActName is what adds a new name there.
    actCombo->setInsertPolicy(QComboBox::NoInsert);
    ShowTextNotice::watch(actCombo);
    place(actCombo, 465, 915, 1800, 315);
    Label1 = label(this, "Label1", "Change Description:");
    place(Label1, 120, 1320, 1575, 255);
    cuename = textBox(this, "cuename", "New Cue", 80, "Description of cue as displayed in the cuelist");
    place(cuename, 120, 1560, 4095, 360);
    ShowTextNotice::watch(cuename);

    Frame1 = named(new QGroupBox(QStringLiteral("Link"), this), "Frame1");
    place(Frame1, 2400, 120, 1815, 1335);
    Label4 = label(Frame1, "Label4", "Link time (secs):");
    place(Label4, 120, 240, 735, 375);
    linktime = textBox(Frame1, "linktime", "0", 6,
                       "Specifiy an auto link time to the next cue of cue specified below. 0 = no link.");
    place(linktime, 960, 240, 735, 375);
    Label3 = label(Frame1, "Label3", "Link to Cue:");
    place(Label3, 120, 720, 615, 375);
    linkto = textBox(Frame1, "linkto", "", 0,
                     "Specify a cue to link to after link time has expired. Leave blank for Next cue.");
    place(linkto, 960, 720, 735, 375);

    // The four trigger buttons share the window as their parent, which is what makes Qt treat them
    // as one exclusive group. Moving one into a frame would take it out of the group.
    Option1 = named(new QRadioButton(QStringLiteral("Manual"), this), "Option1", "Fire Cue on Manual button press");
    place(Option1, 4440, 120, 1050, 255);
    Option2 = named(new QRadioButton(QStringLiteral("Note On:"), this), "Option2",
                    "Fire cue on receipt of a Note On Message");
    place(Option2, 4440, 435, 990, 255);
    noteoncombo = dropDown(this, "noteoncombo", "Specify Note On message to listen for to fire cue");
    place(noteoncombo, 4425, 735, 945, 315);
    Option3 = named(new QRadioButton(QStringLiteral("MIDI PC:"), this), "Option3",
                    "Fire cue on receipt of Program Change Message");
    place(Option3, 4440, 1095, 1020, 375);
    pccombo = dropDown(this, "pccombo", "Specify program change to listen for to fire cue");
    place(pccombo, 4440, 1440, 945, 315);
    Option4 = named(new QRadioButton(QStringLiteral("Timecode"), this), "Option4", "Fire cue based on MIDI Time Code");
    place(Option4, 4425, 1860, 1035, 255);

    timecodeframe = named(new QGroupBox(QStringLiteral("Timecode"), this), "timecodeframe");
    place(timecodeframe, 5580, 120, 1935, 2295);
    hourslabel = label(timecodeframe, "hourslabel", "Hours:");
    place(hourslabel, 240, 360, 615, 375);
    hourscombo = dropDown(timecodeframe, "hourscombo", "Set MTC Hours value");
    place(hourscombo, 960, 360, 735, 315);
    minslabel = label(timecodeframe, "minslabel", "Mins:");
    place(minslabel, 240, 840, 495, 255);
    minscombo = dropDown(timecodeframe, "minscombo", "Set MTC Minutes value");
    place(minscombo, 960, 840, 735, 315);
    secslabel = label(timecodeframe, "secslabel", "Secs:");
    place(secslabel, 240, 1320, 735, 375);
    secscombo = dropDown(timecodeframe, "secscombo", "Set MTC Seconds value");
    place(secscombo, 960, 1320, 735, 315);
    frameslabel = label(timecodeframe, "frameslabel", "Frames:");
    place(frameslabel, 240, 1800, 735, 375);
    framescombo = dropDown(timecodeframe, "framescombo", "Set MTC Frames value");
    place(framescombo, 960, 1800, 735, 315);

    cueColour = named(new QPushButton(this), "cueColour", "Colour a cue in the cuelist when in non-expanded view");
    cueColour->setIcon(paletteIcon());
    place(cueColour, 120, 2040, 615, 375);
    jump = named(new QCheckBox(QStringLiteral("Jump Over"), this), "jump", "Omit this cue from the cuelist running order");
    place(jump, 960, 2160, 1095, 270);
    Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel", "Cancel All Changes");
    Cancel->setFont(editFont("MS Sans Serif", 8.25));
    place(Cancel, 2160, 2040, 975, 375);
    OK = named(new QPushButton(QStringLiteral("OK"), this), "OK", "Accept new cue details");
    OK->setFont(editFont("MS Sans Serif", 8.25, true));
    place(OK, 3240, 2040, 975, 375);
    dataonly = named(new QCheckBox(QStringLiteral("Data Only"), this), "dataonly",
                     "Fire data in the cue only and dont alter cue stack position");
    place(dataonly, 4440, 2160, 1095, 255);

    // Neither button is a default or cancel button: the key handler decides.
    for (QPushButton* b : {cueColour, Cancel, OK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    connect(cueColour, &QPushButton::clicked, this, [this] { cueColour_Click(); });
    const std::array<QRadioButton*, 4> options = {Option1, Option2, Option3, Option4};
    for (int type = 0; type < 4; ++type)
        connect(options[static_cast<std::size_t>(type)], &QRadioButton::toggled, this, [this, type](bool on) {
            // toggled is sent for the button going off as well as for the one going on. Acting on
            // the latter alone keeps the old option's handler from overriding the new one,
            // whichever signal comes first.
            if (on) applyTriggerOption(type);
        });

    // The window sees every key first, and the fields' focus changes.
    installEventFilter(this);
    // findChildren returns what exists at this moment, nested controls and the line edit inside
    // actCombo included. A control created after this loop would miss the Enter, Escape and focus
    // handling, so new ones belong above it.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Outer size of the window, wider where the fallback font needs it.
    setFixedSize(px(kWidthTwips), px(kHeightTwips));
    growToFitText(this);
}

// ---- Window events -------------------------------------------------------------

void Edit::onLoad() {
    lastAct = QString::fromLatin1(kFirstAct);
    // The number stays locked until one of the opening routines has something to put in it and
    // unlocks it.
    cuenum->setReadOnly(true);
    selectTrigger(3);
}

void Edit::onUnload() { editState().editMode = kEditNone; }

// Reaching the editor through the registry has loaded it, hidden; nothing
// more is needed before its first opening.
void Edit::Preload() {}

// Returns whether there was an open editor to close. It goes through Cancel_Click and does not
// just hide the window, so that the timecode key is put back and the other windows are enabled
// again.
bool Edit::dismiss() {
    if (!isVisible()) return false;
    Cancel_Click();
    return true;
}

void Edit::closeEvent(QCloseEvent* event) {
    // OK and Cancel are the only ways out while the program runs.
    if (registry().appClosing) event->accept();
    else event->ignore();
}

bool Edit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter means OK wherever the focus is, even on the Cancel or colour button. Returning
            // true swallows the key, so the focused control does not act on it as well.
            OK_Click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) return true;  // Escape does nothing
        break;
    }
    case QEvent::FocusIn: {
        // The cast gives null for anything but a line edit, and null matches none of the four
        // boxes, so other controls fall through untouched.
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box == cuenum || box == pagenum) {
            // Queued, because the mouse click that brought the focus is handled after this event
            // and would place the cursor and drop the selection. With the box as context object,
            // the call is discarded if the box is gone by then.
            QMetaObject::invokeMethod(box, [box] { box->selectAll(); }, Qt::QueuedConnection);
        } else if (box == linktime || box == linkto) {
            // Ten characters cover the whole of linktime, which accepts six.
            QMetaObject::invokeMethod(box, [box] { box->setSelection(0, 10); }, Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only the focus moving to another control of the program counts,
        // not the window losing the focus to another program or a menu.
        if (watched == cuenum && !closing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            attempt([this] { cuenumLostFocus(); });
        break;
    }
    default: break;
    }
    return ToolWindow::eventFilter(watched, event);
}

void Edit::cuenumLostFocus() {
    using namespace cuenumber;
    // Tests the upper limit alone. A number above it is replaced by the next whole number after
    // the previous cue: 5.50 plus 1 is 6.50, cut down to 6.
    if (valueOf(cuenum->text()) > kHighestNumber) {
        platform().prompter().messageBox(QStringLiteral("Add/Edit Cue"),
                                         QStringLiteral("Cue Number must lie between 1.00 and 900.00"),
                                         MsgIcon::Critical, MsgButtons::OK);
        // A position recorded by an earlier use that no longer exists
        // counts as the header cue.
        const Show& s = zel::show();
        const int16_t prev = editState().editPrevCue;
        const QString prevNumber = prev >= 0 && static_cast<std::size_t>(prev) < s.cueList.size()
                                       ? cueAt(s, prev).cueNumber
                                       : QString::fromLatin1(kHeaderCueNumber);
        cuenum->setText(format((valueOf(prevNumber) + Value::whole(1)).floorWhole()));
    }
    cuenum->setText(formatText(cuenum->text()));
}

// ---- Trigger options -----------------------------------------------------------

int Edit::triggerType() const {
    // The numbers are those stored in a cue's trigType: 0 manual, 1 note on, 2 program change, 3
    // timecode. selectTrigger takes the same ones, and its array of buttons must stay in this
    // order. With no button checked the answer is manual.
    if (Option2->isChecked()) return 1;
    if (Option3->isChecked()) return 2;
    if (Option4->isChecked()) return 3;
    return 0;
}

void Edit::selectTrigger(int type) {
    const std::array<QRadioButton*, 4> options = {Option1, Option2, Option3, Option4};
    // A type outside 0 to 3 is ignored and the present choice stands.
    if (type < 0 || type > 3) return;
    // When the choice changes, toggled has already run the handler by the time this returns; the
    // direct call after it then repeats it, which is harmless because the handler does nothing but
    // set enabled states.
    options[static_cast<std::size_t>(type)]->setChecked(true);
    // Choosing the option already chosen runs its handler too.
    applyTriggerOption(type);
}

void Edit::applyTriggerOption(int type) {
    const bool timecode = type == 3;
    // Disabling leaves the values alone, so switching to another trigger and back loses nothing
    // the operator had set.
    timecodeframe->setEnabled(timecode);
    for (QWidget* w : std::initializer_list<QWidget*>{hourslabel, hourscombo, minslabel, minscombo, secslabel,
                                                       secscombo, frameslabel, framescombo})
        w->setEnabled(timecode);
    noteoncombo->setEnabled(type == 1);
    pccombo->setEnabled(type == 2);
    dataonly->setEnabled(type != 0);  // keeps its tick while disabled
}

// Joins the four entries in the order hours, minutes, seconds, frames: 1, 2, 3 and 4 give
// "01020304". EditCue looks this key up in the table that restoreTimecodeKey fills with
// timecodeKey, so both must have the same form.
QString Edit::shownTimecodeKey() const {
    return hourscombo->currentText() + minscombo->currentText() + secscombo->currentText() +
           framescombo->currentText();
}

// ---- Trigger lists -------------------------------------------------------------

void Edit::fillTriggerLists() {
    // offset counts only for the lists without two-digit text. Clearing and each entry are
    // attempted separately, so that one failing does not end the filling.
    auto fill = [](QComboBox* list, int count, bool twoDigit, int offset) {
        attempt([&] { list->clear(); });
        for (int i = 0; i < count; ++i)
            attempt([&] { list->addItem(twoDigit ? twoDigits(i) : QString::number(i + offset)); });
    };
    fill(hourscombo, 24, true, 0);
    fill(minscombo, 60, true, 0);
    fill(secscombo, 60, true, 0);
    fill(framescombo, 100, true, 0);
    fill(noteoncombo, 128, false, 0);
    // The setting shifts the text shown, not the index: with an offset of 1 the entries read 1 to
    // 128 while the indexes stay 0 to 127. trigPC is used as an index, so a cue keeps its program
    // whatever the setting.
    fill(pccombo, 128, false, settings().cuePC0);
}

void Edit::updatePC() {
    attempt([&] { pccombo->clear(); });
    for (int i = 0; i < 128; ++i) attempt([&] { pccombo->addItem(QString::number(i + settings().cuePC0)); });
    // Adding the first entry to an empty combo box selects it. This undoes that, leaving no
    // program chosen until an opening routine sets one.
    attempt([&] { pccombo->setCurrentIndex(-1); });
}

// ---- Act names -----------------------------------------------------------------

void Edit::buildActNames() {
    Show& s = zel::show();
    std::vector<int16_t> order;
    attempt([&] { order = cues::runningOrder(s); });
    // Starts at 1 to pass over the header cue. If the running order could not be read, order is
    // empty and nothing happens.
    for (std::size_t i = 1; i < order.size(); ++i) {
        attempt([&] {
            CueRecord& c = s.cueList.at(static_cast<std::size_t>(order[i]));
            // This writes to the show itself: a cue without an act gets the default name for good,
            // and each name serves as both key and value in the table.
            if (c.act.isEmpty()) c.act = QString::fromLatin1(kDefaultAct);
            if (!s.actNames.exists(c.act)) s.actNames.add(c.act, c.act);
        });
    }
}

void Edit::checkActName(const QString& act) {
    try {
        Show& s = zel::show();
        if (!s.actNames.exists(act)) s.actNames.add(act, act);
        // Past this point the old name is a candidate for removal. There is none when the cue had
        // no act or kept it, and kFirstAct stays in the table even if no cue uses it.
        if (previousAct.isEmpty() || previousAct == act || previousAct == QLatin1String(kFirstAct)) return;
        // Counted from the show's records, so the edited cue must already carry its new act when
        // this is called; otherwise it still counts as a use of the old one and the name stays.
        int uses = 0;
        const std::vector<int16_t> order = cues::runningOrder(s);
        for (std::size_t i = 1; i < order.size(); ++i)
            if (cueAt(s, order[i]).act == previousAct) ++uses;
        if (uses == 0 && s.actNames.exists(previousAct)) s.actNames.remove(previousAct);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Edit checkActName"),
                                QStringLiteral("Unable to successfully scan Act Dictionary. Entries may be inconsistent."),
                                QStringLiteral("Scan Act Names"));
    }
}

// ---- Opening -------------------------------------------------------------------

void Edit::showedit() {
    attempt([&] {
        // Centred across the screen, its lower edge at the screen's middle.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Leaves just this step: without a screen the editor still opens, at whatever position it
        // has.
        if (!screen) return;
        const QSize area = screen->geometry().size();
        const QSize size = this->size();
        QWidget* frame = this;
        // Inside the main window it is the frame around the form that has to be moved, not the
        // form itself.
        if (MainWindowBase* main = registry().mainWindow()) frame = main->addChild(this);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
            // Fixed single border, no minimise or maximise box.
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
            sub->setWindowTitle(windowTitle());
        }
        // Taking off the height twice before halving puts the lower edge in the middle: on a
        // screen 1080 high a form of 167 goes to (1080 - 334) / 2 = 373 and ends at 540.
        frame->move((area.width() - size.width()) / 2, (area.height() - 2 * size.height()) / 2);
    });
    attempt([&] {
        // Black is the start for a new cue; EditCue replaces it with the cue's own colour.
        editColour = 0;
        setDescriptionColour();
    });
    // Has to come before the mode is acted on: the opening routines select entries by index, and
    // setListIndex throws on a list that is still empty.
    attempt([&] { fillTriggerLists(); });
    attempt([&] {
        actCombo->clear();
        for (const auto& [key, name] : zel::show().actNames.entries()) actCombo->addItem(name);
        // Set after the entries, because adding the first one to the emptied box makes it current
        // and overwrites the text.
        actCombo->setEditText(lastAct);
    });
    // Every mode other than add and edit opens as an insert.
    const int16_t mode = editState().editMode;
    if (mode == kEditAdd) attempt([&] { AddCue(); });
    else if (mode == kEditEdit) attempt([&] { EditCue(); });
    else attempt([&] { InsertCue(); });
}

void Edit::showingSequence() {
    // Lets waiting events finish before the editor appears. Their handlers run in the middle of
    // the opening, with the mode and the fields already set.
    QCoreApplication::processEvents();
    registry().showWindow(WindowId::Edit);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->raise();
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    }
    // Keeps the operator in the editor while it is open. Cancel_Click and closeEdit hold the
    // matching enableAllWindows; a new way out must call it too, or the windows stay disabled.
    declarations::disableAllWindows();
    cuename->setFocus();
}

// The description is drawn in the cue's colour as a preview. It reads editColour, so that must be
// set first.
void Edit::setDescriptionColour() {
    QPalette pal = cuename->palette();
    pal.setColor(QPalette::Text, colourFromShow(editColour));
    cuename->setPalette(pal);
}

void Edit::resetFieldsForNewCue() {
    setDescriptionColour();
    cuename->setText(QStringLiteral("New Cue"));
    linkto->clear();
    linktime->setText(QStringLiteral("0"));
    // Selects the whole placeholder, so that the first key typed replaces it once showingSequence
    // gives the field the focus.
    cuename->setSelection(0, 32);
    pagenum->setText(QStringLiteral("0"));
    jump->setChecked(false);
    for (QComboBox* list : {hourscombo, minscombo, secscombo, framescombo}) setListIndex(list, 0);
    selectTrigger(0);
    setListIndex(noteoncombo, 0);
    setListIndex(pccombo, 0);
}

void Edit::AddCue() {
    const Show& s = zel::show();
    EditState& e = editState();
    attempt([&] { resetFieldsForNewCue(); });
    // The last cue of the running order: the highest slot that ends it.
    int16_t last = 0;
    // Testing before the decrement lets the unsigned index reach slot 0 without wrapping round. If
    // no slot ends the chain, last stays 0, the header's slot.
    for (std::size_t slot = s.cueList.size(); slot-- > 0;) {
        if (s.cueList[slot].nextCue == kEndOfChain) {
            last = static_cast<int16_t>(slot);
            break;
        }
    }
    e.editPrevCue = last;
    const std::optional<QString> proposal = cuenumber::proposeAdd(cueAt(s, last).cueNumber);
    if (!proposal) {
        cuenum->setText(
            cuenumber::format((cuenumber::valueOf(cueAt(s, last).cueNumber) + cuenumber::Value::whole(1)).floorWhole()));
        platform().prompter().messageBox(
            QStringLiteral("Add/Edit Cues"),
            QStringLiteral("Cannot add cue at this point. Cues must lie in the range 1.00 - 900.00"), MsgIcon::Critical,
            MsgButtons::OK);
        // The editor has not been shown here, so no OK or Cancel will follow to clear the mode.
        e.editMode = kEditNone;
        attempt(declarations::focusCueList);
        return;
    }
    cuenum->setText(*proposal);
    cuenum->setReadOnly(false);
    showingSequence();
}

void Edit::InsertCue() {
    try {
        cuenum->setReadOnly(false);
        resetFieldsForNewCue();
        const Show& s = zel::show();
        EditState& e = editState();
        // With nothing after the header there is no cue to insert beside, so the request turns
        // into an add. The mode must change as well, since ProcessCue chooses the commit by it.
        if (cueAt(s, 0).nextCue == kEndOfChain) {
            platform().prompter().messageBox(QStringLiteral("Insert Cue"),
                                             QStringLiteral("At least 1 cue needed to Insert"), MsgIcon::Exclamation,
                                             MsgButtons::OK);
            e.editMode = kEditAdd;
            AddCue();
            return;
        }
        cuename->setSelection(0, 32);
        cuenum->setText(e.proposedCueNumber);
        const QString number = selectedRow(cueListWindow())->text(cues::colCueNo);
        // Finds the slot by comparing the row's number text with the records; -1 marks no match,
        // as 0 is a real slot.
        int16_t after = -1;
        for (std::size_t slot = 0; slot < s.cueList.size(); ++slot)
            if (s.cueList[slot].cueNumber == number) {
                after = static_cast<int16_t>(slot);
                break;
            }
        if (after < 0) throw std::runtime_error("the selected cue is not in the show");
        e.insertAfterCue = after;
        // This is kEndOfChain when the selected cue is the last one, so it must be checked before
        // it is used as a slot.
        e.insertBeforeCue = cueAt(s, after).nextCue;
        showingSequence();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Edit InsertCue"), QStringLiteral("Unable to retrieve cue data. Cancel suggested"),
                                QStringLiteral("Edit Cue"));
        abandonOpening();
    }
}

// A cue the editor could not load is not shown: OK would store what the
// fields still hold from the cue before.
void Edit::abandonOpening() {
    // If the failure came after the window was shown, the mode has to stay: the operator can still
    // press Cancel, which needs it to put the timecode key back.
    if (registry().windowShown(WindowId::Edit)) return;
    editState().editMode = kEditNone;
    attempt(declarations::focusCueList);
}

void Edit::EditCue() {
    EditState& e = editState();
    Show& s = zel::show();
    auto failed = [] {
        declarations::showError(QStringLiteral("Edit EditCue"),
                                QStringLiteral("Cue data unavailable. Cancel operation suggested"),
                                QStringLiteral("Edit Cue"));
    };
    try {
        cuenum->setReadOnly(false);
        // Also stores the row number in editRow. The cue itself is found through the slot in the
        // row's own column, since rows and slots need not run in the same order.
        QTreeWidgetItem* item = selectedRow(cueListWindow(), &editRow);
        e.editCueIndex = static_cast<int16_t>(item->text(cues::colArraypos).toInt());
        const CueRecord& c = cueAt(s, e.editCueIndex);
        cuenum->setText(c.cueNumber);
        // The stored values are used as list indexes, which works because these lists start at 0.
        // They must be set before the timecode key is read from the boxes further down.
        setListIndex(hourscombo, c.mtcHours);
        setListIndex(minscombo, c.mtcMins);
        setListIndex(secscombo, c.mtcSecs);
        setListIndex(framescombo, c.mtcFrames);
        selectTrigger(c.trigType);
        setListIndex(noteoncombo, c.trigNote);
        setListIndex(pccombo, c.trigPC);
        pagenum->setText(c.page);
        actCombo->setEditText(c.act);
        editColour = c.colour;
        setDescriptionColour();
        jump->setChecked(c.jumpOver);
        dataonly->setChecked(c.dataOnly);
    } catch (...) {
        logSkipped();
        failed();
        abandonOpening();
        return;
    }
    // While the cue is edited its own timecode is free, so keeping it
    // passes the commit's check for a timecode in use.
    attempt([&] {
        const QString key = shownTimecodeKey();
        if (s.tcDict.exists(key) && cueAt(s, e.editCueIndex).trigType == 3) s.tcDict.remove(key);
    });
    try {
        const CueRecord& c = cueAt(s, e.editCueIndex);
        // Remembered so that checkActName can tell whether the act was changed and the old name
        // has gone out of use.
        previousAct = actCombo->currentText();
        cuename->setText(c.description);
        // linkTo is a slot, shown to the operator as that cue's number. A target numbered zero,
        // the header, stands for no particular cue and appears as a blank field.
        const QString target = cueAt(s, c.linkTo).cueNumber;
        linkto->setText(cuenumber::valueOf(target) == cuenumber::Value() ? QString() : target);
        linktime->setText(shortLinkTime(c.linkTime));
        cuename->selectAll();
        showingSequence();
    } catch (...) {
        logSkipped();
        failed();
        // Without a window there will be no Cancel to restore the key, so it is done here. It must
        // precede abandonOpening, which clears the mode that restoreTimecodeKey checks.
        if (!registry().windowShown(WindowId::Edit)) restoreTimecodeKey();
        abandonOpening();
    }
}

// ---- OK, Cancel and closing ----------------------------------------------------

void Edit::OK_Click() {
    using namespace cuenumber;
    try {
        const Value time = valueOf(linktime->text());
        // Both limits are allowed: 0 and 7200 pass. On a refusal the editor stays open with its
        // fields as they are.
        if (time > Value::whole(7200) || time < Value()) {
            platform().prompter().messageBox(QString(), QStringLiteral("Link time must lie in the range 0 - 7200s (120mins)"),
                                             MsgIcon::Information, MsgButtons::OK);
            return;
        }
        if (linkto->text().isEmpty()) {
            ProcessCue();
            return;
        }
        // Brings the typed number into the form the records use, since the search below compares
        // text and not values.
        const QString target = formatIfNumber(linkto->text());
        const Show& s = zel::show();
        bool found = false;
        for (const CueRecord& c : s.cueList)
            if (c.cueNumber == target) {
                found = true;
                break;
            }
        if (!isNumber(target)) throw std::invalid_argument("the link target is not a number");
        if (valueOf(target) == Value()) {
            platform().prompter().messageBox(QStringLiteral("Link Cue"), QStringLiteral("Cannot link to Default Header!"),
                                             MsgIcon::Exclamation, MsgButtons::OK);
            linkto->clear();
            // The link field is blank by now, so the commit goes on as if no target had been
            // entered.
            if (found) ProcessCue();
            return;
        }
        if (!found) {
            platform().prompter().messageBox(QStringLiteral("Link Cue"), QStringLiteral("Link Cue not found"),
                                             MsgIcon::Exclamation, MsgButtons::OK);
            linkto->clear();
            linkto->setFocus();
            return;
        }
        ProcessCue();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("edit Ok_Click"), QStringLiteral("Unable to successfully change cue data"),
                                QStringLiteral("Add/Edit Cue"));
    }
}

void Edit::ProcessCue() {
    switch (editState().editMode) {
    case kEditAdd: attempt([&] { ProcessAdd(); }); break;
    case kEditEdit: attempt([&] { ProcessEdit(); }); break;
    case kEditInsert: attempt([&] { ProcessInsert(); }); break;
    // With no mode set there is nothing to store, so OK just closes the window.
    default: attempt([&] { closeEdit(); }); break;
    }
}

// The cue opened for editing gets back the timecode key its opening took
// out of the table.
void Edit::restoreTimecodeKey() {
    EditState& e = editState();
    attempt([&] {
        // Add and insert take no key out of the table, so there is none to give back.
        if (e.editMode != kEditEdit) return;
        Show& s = zel::show();
        const CueRecord& c = cueAt(s, e.editCueIndex);
        if (c.trigType != 3) return;
        // Built from the stored cue and not from the boxes, so changes the operator made before
        // cancelling do not affect which key returns.
        const QString key = timecodeKey(c);
        // The check makes a second call harmless and leaves an entry that is already there as it
        // is.
        if (!s.tcDict.exists(key)) s.tcDict.add(key, e.editCueIndex);
    });
}

void Edit::Cancel_Click() {
    EditState& e = editState();
    // Must run before the mode is cleared, as it does nothing outside edit mode.
    restoreTimecodeKey();
    e.editMode = kEditNone;
    // Hiding the window takes the focus off its fields. The flag keeps eventFilter from checking
    // the cue number then, which could put up a message box during a cancel.
    closing_ = true;
    attempt([] { registry().hideWindow(WindowId::Edit); });
    closing_ = false;
    attempt([] { declarations::enableAllWindows(); });
    attempt(declarations::focusCueList);
}

void Edit::closeEdit() {
    closing_ = true;
    attempt([] { registry().hideWindow(WindowId::Edit); });
    closing_ = false;
    attempt([] { declarations::enableAllWindows(); });
    attempt(declarations::focusCueList);
    attempt([] {
        // Looks for a list window that is already loaded; if there is none, the cast gives null
        // and the status update is skipped.
        if (clist* list = qobject_cast<clist*>(registry().loadedWindow(WindowId::clist))) list->updatecuestatus();
    });
    editState().editMode = kEditNone;
}

void Edit::cueColour_Click() {
    const std::optional<QColor> chosen =
        platform().prompter().chooseColour(colourFromShow(editColour), QStringLiteral("Set Cue Colour"));
    // A dismissed colour dialog leaves the earlier colour.
    if (!chosen) return;
    // Kept in the editor for now; the show's record is not touched here, so Cancel drops the new
    // colour.
    editColour = colourToShow(*chosen);
    setDescriptionColour();
}

}  // namespace zel
