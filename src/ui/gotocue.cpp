/*
 * Turns a typed cue number into a row key, finds the cue through the cue list view and hands its
 * position to the cue engine to fire or to stand by. The three button handlers return at once when
 * finished_ is set and otherwise leave through finish(), so the modal hold is given back one time
 * however the dialog is left. openGotoCue() takes that hold before the window is shown and undoes
 * it if showing fails.
 */
#include "ui/gotocue.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "api/iclist.h"
#include "api/iclistview.h"
#include "core/win.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace zel {

namespace {

// Compared as text with what formatIfNumber returns, so a typed 0 is recognised only in its
// two-decimal form.
const QString kHeaderNumber = QStringLiteral("0.00");

QPushButton* colouredButton(QWidget* parent, const char* name, const QString& caption, const QColor& colour,
                            double points, bool bold) {
    auto* b = named(new QPushButton(caption, parent), name);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, colour);
    b->setPalette(pal);
    b->setAutoFillBackground(true);
    QFont f = b->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    b->setFont(f);
    return b;
}

}  // namespace

gotocue::gotocue() : ToolWindow(WindowId::gotocue) {
    setWindowTitle(QStringLiteral("Goto Cue..."));
    // CustomizeWindowHint drops the default frame buttons, which leaves the title and the close
    // box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Sizes and positions here are in twips, 1440 to the inch; px() converts them for Qt.
    setFixedSize(px(3375), px(1440));
    Label1 = named(new QLabel(QStringLiteral("Jump to Cue:"), this), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    place(Label1, 120, 165, 1500, 285);
    cuenum = named(new QLineEdit(this), "cuenum");
    place(cuenum, 1680, 120, 1560, 345);
    Command1 = colouredButton(this, "Command1", QStringLiteral("&Cancel"), QColor(0xFF, 0xC0, 0xC0), 8.25, false);
    place(Command1, 120, 660, 975, 555);
    standby = colouredButton(this, "standby", QStringLiteral("&Standby"), QColor(0xFF, 0xFF, 0xC0), 9.75, false);
    place(standby, 1200, 660, 975, 555);
    go = colouredButton(this, "go", QStringLiteral("&GO!"), QColor(0xC0, 0xFF, 0xC0), 9.75, true);
    place(go, 2265, 660, 975, 555);
    for (QPushButton* b : {Command1, standby, go}) b->setAutoDefault(false);
    go->setDefault(true);
    // Return in the field can reach go_Click twice, by this signal and again by keyPressEvent when
    // the key travels up to the dialog. finished_ turns the second call into nothing.
    connect(cuenum, &QLineEdit::returnPressed, this, [this] { attempt([this] { go_Click(); }); });
    connect(go, &QPushButton::clicked, this, [this] { attempt([this] { go_Click(); }); });
    connect(standby, &QPushButton::clicked, this, [this] { attempt([this] { standby_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { attempt([this] { Command1_Click(); }); });
}

void gotocue::onLoad() {
    attempt([] { declarations::attachTitleBar(); });
    // Centred across the screen, its lower edge on the screen's middle line.
    attempt([this] {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect s = screen->geometry();
            // On a screen 1080 high with a dialog 96 high, the top is (1080 - 192) / 2 = 444 and
            // the lower edge 540.
            move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - 2 * height()) / 2);
        }
    });
    cuenum->setFocus();
}

// A typed 5 gives Q5.00. HotEdit::OK_Click builds the same key by itself, so a change of the key's
// form has to be made in both places.
QString gotocue::rowKeyOf(const QString& typed) {
    return QStringLiteral("Q") + cuenumber::formatIfNumber(typed);
}

// Enter means GO whenever the control with the focus lets the key through. It is not passed on to
// the base class, which gets the other keys.
void gotocue::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        attempt([this] { go_Click(); });
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void gotocue::closeEvent(QCloseEvent* event) {
    // The close box: the dialog goes as by Cancel.
    event->ignore();
    // The event is ignored because finish() takes the window down through closeDialogWindow. It
    // sets finished_ first, so a close event arriving meanwhile does not start Cancel again.
    if (!finished_) Command1_Click();
}

// The flag goes first, so a handler entered again during the close returns at once; the modal hold
// is released before the window goes.
void gotocue::finish() {
    finished_ = true;
    releaseModal();
    closeDialogWindow(*this);
}

void gotocue::focusCueList() {
    attempt(declarations::focusCueList);
}

// An exception from the lookup is logged and counts as no row, the same as a negative answer. On
// false the dialog has already been closed and position is untouched, so the callers just return.
bool gotocue::findRow(int16_t& position) {
    int16_t cue = -1;
    try {
        cue = win<IclistView>().cueAtKey(rowKeyOf(cuenum->text()));
    } catch (...) {
        logSkipped();
        cue = -1;
    }
    if (cue >= 0) {
        position = cue;
        return true;
    }
    attempt([] {
        declarations::msgBox(QStringLiteral("Cue not found in cuelist"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Cuelist"));
    });
    finish();
    focusCueList();
    return false;
}

void gotocue::go_Click() {
    if (finished_) return;
    if (cuenumber::formatIfNumber(cuenum->text()) == kHeaderNumber) {
        // The dialog and its modal hold are gone before the restart begins, whereas an ordinary
        // cue is fired first and the dialog closed after it.
        finish();
        win<Iclist>().RestartShow();
        return;
    }
    int16_t position = 0;
    if (!findRow(position)) return;
    attempt([&] { win<Iclist>().fireCue(position, FireHow::goTo); });
    finish();
    focusCueList();
}

void gotocue::standby_Click() {
    if (finished_) return;
    // The header's number is not made standby: the dialog closes and the focus returns to the cue
    // list.
    if (cuenumber::formatIfNumber(cuenum->text()) == kHeaderNumber) {
        finish();
        focusCueList();
        return;
    }
    int16_t position = 0;
    if (!findRow(position)) return;
    attempt([&] {
        // Has to be set before Standbycue(), which takes no argument that could name the cue.
        cuePositions().selectedCue = position;
        win<Iclist>().Standbycue();
    });
    // The standby cue becomes the selected row and every window shows it,
    // as after a click on it: otherwise the notepad and the event windows
    // would go on showing the cue selected before while editing this one.
    attempt([this] { win<IclistView>().clickRowOfKey(rowKeyOf(cuenum->text())); });
    // The dialog goes only now, because the row key above is read from its field.
    finish();
    focusCueList();
}

void gotocue::Command1_Click() {
    if (finished_) return;
    finish();
    focusCueList();
}

void openGotoCue() {
    WindowRegistry& reg = registry();
    // The dialog holds the flag, so no way it goes can leave the flag behind.
    reg.window(WindowId::gotocue)->holdModal();
    try {
        reg.showWindow(WindowId::gotocue);
    } catch (...) {
        // A dialog that never opened must not hold the flag.
        if (ToolWindow* w = reg.loadedWindow(WindowId::gotocue)) w->releaseModal();
        // Cleared directly as well, since a failed opening may leave no window on which
        // releaseModal() could be called.
        reg.modalOpen = false;
        throw;
    }
}

}  // namespace zel
