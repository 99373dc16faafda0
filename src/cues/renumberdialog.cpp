/*
 * Asks for a starting number and an increment, tidies what is typed, and hands both to the
 * renumbering engine. The event filter on the input boxes restricts keys and reformats a box when
 * it loses focus. OK_Click reads the boxes, has the values checked, and passes them with the first
 * cue to doRenumber, which refreshes the cue list and trigger list afterwards. A refused value
 * keeps the dialog open for correction; success and unexpected failure both close it.
 */
#include "cues/renumberdialog.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "api/iexttrig.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuemove.h"
#include "cues/engine/renumber.h"
#include "platform/log.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace zel {

renumber::renumber() : ToolWindow(WindowId::renumber) {
    setWindowTitle(QStringLiteral("Renumber Cues"));
    // CustomizeWindowHint with only a title hint gives a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(px(3360), px(1785));
    Label1 = named(new QLabel(QStringLiteral("Starting Cue Number:"), this), "Label1");
    place(Label1, 120, 120, 1680, 285);
    startCue = named(new QLineEdit(QStringLiteral("1.00"), this), "startCue");
    place(startCue, 1800, 120, 975, 285);
    Label2 = named(new QLabel(QStringLiteral("Increment Value:"), this), "Label2");
    place(Label2, 120, 480, 1680, 285);
    incValue = named(new QLineEdit(QStringLiteral("1.0"), this), "incValue");
    place(incValue, 1800, 480, 975, 285);
    Line1 = named(new QFrame(this), "Line1");
    Line1->setFrameShape(QFrame::HLine);
    place(Line1, 120, 840, 3120, 15);
    Option1 = named(new QRadioButton(QStringLiteral("Entire Cuelist"), this), "Option1");
    place(Option1, 120, 960, 1320, 255);
    // The radio buttons share a parent, so checking one clears the other, and OK_Click needs to
    // read Option2 alone.
    Option1->setChecked(true);
    Option2 = named(new QRadioButton(QStringLiteral("Start at Selected Cue"), this), "Option2");
    place(Option2, 1440, 960, 1920, 255);
    const CancelOk buttons = addCancelOk(this, QRect(1200, 1320, 975, 375), QRect(2280, 1320, 975, 375),
                                         [this] { Cancel_Click(); }, [this] { OK_Click(); });
    Cancel = buttons.cancel;
    OK = buttons.ok;
    startCue->installEventFilter(this);
    incValue->installEventFilter(this);
    growToFitText(this);
}

void renumber::onLoad() { startatcentre(); }

// A failure to centre is only logged, so it does not keep the dialog from opening.
void renumber::startatcentre() {
    try {
        centreOnMainWindow(*this);
    } catch (...) {
        logSkipped();
    }
}

// Takes Enter when the focus is outside the input boxes. Inside them the event filter consumes the
// key first, so OK_Click does not run twice for one press.
void renumber::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OK_Click();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

// Returning true swallows the event; returning false lets the box handle it as usual.
bool renumber::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            OK_Click();
            return true;
        }
        if (k->key() == Qt::Key_Backspace) return false;
        const QString text = k->text();
        if (text.isEmpty() || !text[0].isPrint()) return false;  // not a typed character
        const int limit = box == startCue ? 4 : 3;
        // The length is tested before the new character is added, so startCue accepts a fifth
        // character but no sixth, and incValue a fourth but no fifth.
        if (box->text().size() > limit) return true;
        return !(text[0] == QLatin1Char('.') || (text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')));
    }
    case QEvent::FocusIn:
        // Queued to run after the event that gave the focus; a mouse press still being handled
        // would otherwise place the cursor and clear the selection.
        QMetaObject::invokeMethod(box, [box] { box->selectAll(); }, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut: {
        const cuenumber::Value v = cuenumber::valueOf(box->text());
        if (box == startCue) {
            box->setText(cuenumber::format(v));
        } else {
            // One decimal, halves away from zero.
            constexpr int64_t tenth = cuenumber::Value::kUnit / 10;
            // Integer division truncates toward zero, so half a tenth is added with the sign of
            // the value. An entry of 1.25 becomes 13 tenths, then 130 hundredths, and dropping the
            // last character leaves one decimal.
            const int64_t u = v.units();
            const int64_t tenths = (u >= 0 ? u + tenth / 2 : u - tenth / 2) / tenth;
            box->setText(cuenumber::format(cuenumber::Value::fromHundredths(tenths * 10)).chopped(1));
        }
        return false;
    }
    default:
        return false;
    }
}

void renumber::OK_Click() {
    try {
        // Enter gets here without the box losing focus, so the text may not have been reformatted
        // yet and is parsed afresh.
        const cuenumber::Value start = cuenumber::valueOf(startCue->text());
        const cuenumber::Value increment = cuenumber::valueOf(incValue->text());
        const auto checked =
            cues::checkRenumber(start, increment, Option2->isChecked(), cuePositions().selectedCue);
        if (const QString* refusal = std::get_if<QString>(&checked)) {
            declarations::msgBox(*refusal, MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Renumber Cues"));
            return;
        }
        doRenumber(start, increment, std::get<int16_t>(checked));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("renumber OK_Click"), QStringLiteral("Unable to renumber cues successfully"),
                                QStringLiteral("Renumber Cues"));
    }
    closeDialog();
}

void renumber::doRenumber(cuenumber::Value start, cuenumber::Value increment, int16_t first) {
    if (first == kEndOfChain) return;
    try {
        cues::renumberCues(start, increment, first);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("renumber_doRenumber"),
                                QStringLiteral("Unable to renumber cues. The cuelist shows inconsistencies"),
                                QStringLiteral("Renumber Cues"));
        return;
    }
    // Reached only when the renumbering did not throw. These calls lie outside the try above, so
    // an exception from them ends in OK_Click's handler and its message.
    cueListWindow()->UpdateCuelist();
    win<IextTrig>().refreshTrigList();
}

void renumber::Cancel_Click() { closeDialog(); }

void renumber::closeDialog() { closeDialogWindow(*this); }

}  // namespace zel
