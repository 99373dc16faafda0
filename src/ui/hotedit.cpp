/*
 * Edits the selected hot button of the page on view. load() copies the button from the show into
 * the controls and into font_ and colour_, and OK_Click checks the entries, finds the cue's row
 * and writes them back together. Only a shortcut taken from another button is changed in the show
 * earlier. openHotEdit() keeps to one editor at a time, and the program's windows, disabled by
 * load(), are enabled again by closeEvent or, failing that, by the destructor.
 */
#include "ui/hotedit.h"

#include "api/iclistview.h"
#include "core/attempt.h"
#include "core/colour.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/mainwindowbase.h"
#include "core/runningorder.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "ui/hotcues.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <stdexcept>

namespace zel {

namespace {

// As a button's caption this counts as not named yet, so OK_Click replaces it with one made from
// the cue number.
const QString kUnassigned = QStringLiteral("Unassigned");

// Handed out by reference so that opening and closing can set it. The QPointer turns null by
// itself when the editor is destroyed, so it never dangles.
QPointer<HotEdit>& openEditor() {
    static QPointer<HotEdit> editor;
    return editor;
}

void tint(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QLabel* label(QWidget* parent, const char* text, int left, int top, int width) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    place(l, left, top, width, 255);
    return l;
}

}  // namespace

// Only builds the controls; the button's values arrive with load().
HotEdit::HotEdit(HotCues* engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setObjectName(QStringLiteral("HotEdit"));
    setWindowTitle(QStringLiteral("Assign Hot Scene Button"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // close() also deletes the object, so a plain pointer to the editor must not be kept past it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(5640), px(2370));

    const QColor tooltipBack = palette().color(QPalette::ToolTipBase);
    label(this, "Page:", 120, 150, 600);
    page = named(new QLineEdit(this), "page");
    // The page number is for display only; the button colour behind it sets it apart from the
    // fields that can be edited.
    page->setReadOnly(true);
    tint(page, QPalette::Base, palette().color(QPalette::Button));
    place(page, 720, 120, 495, 315);
    label(this, "Description:", 1320, 150, 1000);
    pagedescription = named(new QLineEdit(this), "pagedescription");
    tint(pagedescription, QPalette::Base, tooltipBack);
    place(pagedescription, 2340, 120, 3180, 315);
    ShowTextNotice::watch(pagedescription);

    auto* frame = named(new QGroupBox(QStringLiteral("Button"), this), "Frame1");
    place(frame, 120, 480, 5400, 1260);
    label(frame, "Name:", 120, 300, 600);
    buttonname = named(new QLineEdit(frame), "buttonname");
    tint(buttonname, QPalette::Base, tooltipBack);
    place(buttonname, 720, 270, 1800, 315);
    ShowTextNotice::watch(buttonname);
    label(frame, "Assign to Cue:", 2640, 300, 1200);
    assigntocue = named(new QComboBox(frame), "assigntocue");
    // A cue number may be typed as well as picked. NoInsert keeps typed text from becoming an
    // entry of the list.
    assigntocue->setEditable(true);
    assigntocue->setInsertPolicy(QComboBox::NoInsert);
    assigntocue->setCompleter(nullptr);  // the text stays as typed
    place(assigntocue, 3840, 270, 1440, 315);
    buttoncolour = named(new QPushButton(QStringLiteral("Colour..."), frame), "buttoncolour");
    tint(buttoncolour, QPalette::Button, QColor(128, 255, 128));
    place(buttoncolour, 120, 720, 1200, 420);
    buttonfont = named(new QPushButton(QStringLiteral("Font..."), frame), "buttonfont");
    QFont antiqua(QStringLiteral("Book Antiqua"));
    antiqua.setPointSize(12);
    antiqua.setBold(true);
    buttonfont->setFont(antiqua);
    place(buttonfont, 1440, 720, 1200, 420);
    dataOnly = named(new QCheckBox(QStringLiteral("Data Only"), frame), "dataOnly");
    place(dataOnly, 2760, 780, 1100, 300);
    label(frame, "Key Shortcut:", 3900, 800, 1000);
    keyCut = named(new QLineEdit(frame), "keyCut");
    // One character is the limit of the field, but which characters get in is decided by
    // keyCutKey, which receives its key presses through the event filter.
    keyCut->setMaxLength(1);
    keyCut->setAlignment(Qt::AlignCenter);
    QFont bold = keyCut->font();
    bold.setBold(true);
    keyCut->setFont(bold);
    place(keyCut, 4920, 750, 360, 360);

    cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cancel");
    place(cancel, 3000, 1860, 1200, 375);
    OK = named(new QPushButton(QStringLiteral("OK"), this), "OK");
    OK->setFont(bold);
    place(OK, 4320, 1860, 1200, 375);
    for (QPushButton* b : {buttoncolour, buttonfont, cancel, OK}) b->setAutoDefault(false);

    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    connect(buttoncolour, &QPushButton::clicked, this, [this] { attempt([this] { buttoncolour_Click(); }); });
    connect(buttonfont, &QPushButton::clicked, this, [this] { attempt([this] { buttonfont_Click(); }); });
    // Comes after the last control has been created, as does the filter loop below: findChildren
    // returns only widgets that exist by then, so a control added later would bypass eventFilter.
    growToFitText(this);
    // The dialog sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

HotEdit::~HotEdit() {
    // However the dialog goes, the rest of the program is released.
    if (!unloaded_) attempt([] { declarations::enableAllWindows(); });
}

void HotEdit::load() {
    try {
        // Centred across the screen, its lower edge on the screen's middle line.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - 2 * height()) / 2);
        }
        const Show& s = zel::show();
        const HotButton& b = s.hotButtons(s.currentHotPage, s.currentHotButton);
        buttonname->setText(b.caption);
        font_ = QFont(b.fontName);
        // Qt accepts only sizes above zero, so a button with no stored size keeps the default one.
        if (b.fontSize > 0) font_.setPointSize(b.fontSize);
        font_.setBold(b.bold);
        font_.setItalic(b.italic);
        colour_ = colourFromShow(b.backColour);
        page->setText(QString::number(s.currentHotPage));
        pagedescription->setText(s.hotPages.at(static_cast<std::size_t>(s.currentHotPage)));
        assigntocue->clear();
        for (const int16_t slot : reachableRunningOrder(s))
            assigntocue->addItem(s.cueList[static_cast<std::size_t>(slot)].cueNumber);
        QString assigned;
        // An empty cue means the button is unassigned and leaves the field empty, which OK_Click
        // then refuses until a cue is chosen.
        if (!b.cue.isEmpty()) assigned = cueAt(s, b.cue.toInt()).cueNumber;
        // findText gives -1 for a cue that is not in the list, which selects no entry. The text is
        // set afterwards because changing the index rewrites it; this way the assigned number
        // shows even when the list lacks it.
        assigntocue->setCurrentIndex(assigntocue->findText(assigned));
        assigntocue->setEditText(assigned);
        keyCut->setText(b.shortcut);
        dataOnly->setChecked(b.dataOnly);
        // Left to the end, so that an exception in the steps above does not leave the other
        // windows disabled.
        declarations::disableAllWindows();
    } catch (const std::exception& e) {
        writeLog("hotcues", LogLevel::Warning, QStringLiteral("editor load: ") + QString::fromUtf8(e.what()));
        declarations::showError(QStringLiteral("Hot Edit form_load"), QStringLiteral("Unable to draw form"));
    }
}

void HotEdit::buttoncolour_Click() {
    // A cancelled chooser returns no value and colour_ stays as it was. The choice reaches the
    // show only with OK.
    if (const std::optional<QColor> c = platform().prompter().chooseColour(colour_)) colour_ = *c;
}

void HotEdit::buttonfont_Click() {
    if (const std::optional<QFont> f = platform().prompter().chooseFont(font_)) {
        // Only the four properties a hot button stores are taken over; others the chooser offers,
        // such as underline, are dropped.
        font_.setFamily(f->family());
        font_.setPointSizeF(f->pointSizeF());
        font_.setBold(f->bold());
        font_.setItalic(f->italic());
    }
}

void HotEdit::cannotStore() {
    declarations::msgBox(QStringLiteral("Cannot Store Cue: Cue either doesnt exist, or is unlinkable"),
                         MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Hot Scene Error"));
}

// Works in three stages: the shortcut and the caption, the cue's row, then the storing. A failure
// or a refusal in the first two returns with the dialog still open and the button itself
// unchanged.
void HotEdit::OK_Click() {
    if (unloaded_) return;
    Show& s = zel::show();
    // Page and button are read once at the start, so the whole OK works on the same button
    // although message boxes may come in between.
    const int16_t pageNo = s.currentHotPage;
    const int16_t index = s.currentHotButton;
    const QString cueText = assigntocue->currentText();
    const QString key = keyCut->text();
    QString name;
    try {
        if (cueText.isEmpty()) {
            declarations::msgBox(QStringLiteral("You must select a cue to assign button to!"), MsgIcon::Information,
                                 MsgButtons::OK, QStringLiteral("Hot Scene"));
            return;
        }
        // With no shortcut the search is skipped, since an empty text would match every button
        // that has none.
        if (!key.isEmpty()) {
            for (int16_t p = 1; p < kHotPageCount; ++p)
                for (int16_t n = 0; n < kHotButtonCount - 1; ++n) {
                    // The button being edited may keep its own shortcut without a question.
                    if (p == pageNo && n == index) continue;
                    const HotButton& other = s.hotButtons(p, n);
                    if (other.shortcut != key) continue;
                    const QString question = QStringLiteral("The shortcut key [") + key +
                                             QStringLiteral("] is already assigned to hotbutton: ") + other.caption +
                                             QStringLiteral(" on page ") + QString::number(p) +
                                             QStringLiteral(". Do you wish to overwrite?");
                    // Each button holding the key is asked about separately. Any answer but Yes
                    // ends the OK, and shortcuts already given up stay cleared.
                    if (platform().prompter().messageBox(QStringLiteral("Overwrite shortcut?"), question,
                                                         MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
                        return;
                    // Given up at once: the operator's answer stands even
                    // when a later one stops this OK.
                    s.hotButtons(p, n).shortcut.clear();
                }
        }
        name = buttonname->text();
        // Captions made from a cue number follow the assignment: Cue 5 reassigned to 12 becomes
        // Cue 12. The test looks at the first three letters only, so a caption typed by hand that
        // begins with Cue is replaced too.
        if (name == kUnassigned || name.left(3) == QLatin1String("Cue")) name = QStringLiteral("Cue ") + cueText;
    } catch (const std::exception& e) {
        writeLog("hotcues", LogLevel::Warning, QStringLiteral("editor OK: ") + QString::fromUtf8(e.what()));
        declarations::showError(QStringLiteral("Hot Scene Edit OK"), QStringLiteral("Unable to store cue information"));
        cannotStore();
        return;
    }

    QString slot;
    try {
        // A typed 5 is looked up as Q5.00, the key gotocue::rowKeyOf would give. Text that matches
        // no row ends in the cannot-store message, and the dialog stays open for another try.
        const int16_t cue = win<IclistView>().cueAtKey(QStringLiteral("Q") + cuenumber::formatIfNumber(cueText));
        if (cue < 0) throw std::out_of_range("no cue row for the text");
        // The position is kept as decimal text, the form HotCues::pushHotButton parses when the
        // button is pushed.
        slot = QString::number(cue);
    } catch (const std::exception& e) {
        writeLog("hotcues", LogLevel::Info, QStringLiteral("editor OK: ") + QString::fromUtf8(e.what()));
        cannotStore();
        return;
    }

    // Everything is known: store all of it.
    HotButton& b = s.hotButtons(pageNo, index);
    b.fontName = font_.family();
    b.italic = font_.italic();
    b.bold = font_.bold();
    b.backColour = colourToShow(colour_);
    // The show holds whole points; a half goes to the even neighbour, so 10.5 is stored as 10.
    b.fontSize = static_cast<int32_t>(std::nearbyint(font_.pointSizeF()));
    b.caption = name;
    b.cue = slot;
    b.shortcut = key;
    b.dataOnly = dataOnly->isChecked();
    s.hotPages.at(static_cast<std::size_t>(pageNo)) = pagedescription->text();
    // Emitted after the store, so a listener that reads the show gets the new values. The signals
    // belong to the engine, so a window needs no connection to this short-lived dialog.
    if (engine_) {
        emit engine_->buttonEdited(index);
        emit engine_->pageDescribed(pagedescription->text());
    }
    close();
}

void HotEdit::Cancel_Click() { close(); }

// Runs its release part once, with unloaded_ telling the destructor that it has been done. The
// open-editor pointer is cleared here because deletion on close happens later, and an opening in
// between must create a new editor instead of raising this one.
void HotEdit::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        unloaded_ = true;
        if (openEditor() == this) openEditor() = nullptr;
        attempt([] { declarations::enableAllWindows(); });
    }
    event->accept();
}

// Returns true in every case, so the field never handles a key press itself. A letter or digit is
// taken only while the field is empty: after q has become Q, a w is ignored until Backspace clears
// it. Upper case is what HotCues::HotKeyPress compares with.
bool HotEdit::keyCutKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace) {
        keyCut->clear();
        return true;
    }
    const QString typed = key->text().toUpper();
    if (typed.size() == 1 && keyCut->text().isEmpty()) {
        const QChar c = typed.at(0);
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            keyCut->setText(typed);
    }
    return true;  // every other key is dropped
}

bool HotEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the shortcut field's own handling, so Enter means OK there as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OK_Click();
            return true;
        }
        if (watched == keyCut) return keyCutKey(key);
    }
    // Selects the whole text on entry so that typing replaces it. The timer is tied to the field,
    // so the call is dropped if the field is destroyed first.
    if (event->type() == QEvent::FocusIn && (watched == buttonname || watched == pagedescription)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        // After the focus change has placed the cursor.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

// An editor already open is raised without loading it again, so entries not yet stored are kept.
// Returns null when the registered hot scene component is not a HotCues.
HotEdit* openHotEdit() {
    QPointer<HotEdit>& open = openEditor();
    if (open) {
        open->raise();
        return open;
    }
    auto* engine = dynamic_cast<HotCues*>(registry().component(WindowId::hotscene));
    if (!engine) return nullptr;
    auto* editor = new HotEdit(engine, registry().mainWindow());
    // Recorded before load(), which may show an error box; a second request arriving meanwhile
    // finds this editor.
    open = editor;
    editor->load();
    editor->show();
    return editor;
}

}  // namespace zel
