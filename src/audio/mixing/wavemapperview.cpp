/*
 * Lets the operator choose between default and custom player names and edit the custom ones in
 * filtered boxes. Loading disables the other windows and fills the boxes from the show; unloading
 * enables them again. The event filter catches keys, pastes, drops and middle clicks on a box and
 * sends their text through insertFiltered one character at a time. OK and Enter run
 * checkPlayerNames, which goes on to savePlayerNames only when the whole set passes. Cancel and
 * the title bar's close button leave without saving.
 */
#include "audio/mixing/wavemapperview.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/settings.h"
#include "core/fittext.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zel {

waveMapper::waveMapper() : ToolWindow(WindowId::waveMapper) {
    setWindowTitle(QStringLiteral("WavPlayer Name Setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(4200), px(5400));

    auto* options = new QGroupBox(QStringLiteral("Naming Options"), this);
    place(options, 120, 60, 3960, 720);
    Option1 = named(new QRadioButton(QStringLiteral("Use Default"), options), "Option1");
    place(Option1, 120, 300, 1680, 300);
    Option2 = named(new QRadioButton(QStringLiteral("Use Custom Names"), options), "Option2");
    place(Option2, 1860, 300, 2000, 300);

    Custom = named(new QGroupBox(QStringLiteral("Custom"), this), "Custom");
    place(Custom, 120, 840, 3960, 3900);
    // The boxes run down columns of eight. Index 9 gives column 1, row 1: its label reads 10 and
    // sits at 2100, 660, with the box at 2460.
    for (int i = 0; i < kPlayerNameCount; ++i) {
        const int column = i / 8;
        const int top = 300 + (i % 8) * 360;
        auto* label = new QLabel(QString::number(i + 1), Custom);
        place(label, 120 + column * 1980, top, 360, 300);
        auto* box = new QLineEdit(Custom);
        box->setObjectName(QStringLiteral("playerName%1").arg(i));
        place(box, 480 + column * 1980, top, 1200, 300);
        box->installEventFilter(this);
        // Paste goes through the keys (Ctrl+V) or a drop, both filtered.
        box->setContextMenuPolicy(Qt::NoContextMenu);
        playerName[static_cast<std::size_t>(i)] = box;
    }
    auto* note = new QLabel(QStringLiteral("These names will appear in the Cuelist when in Expanded View and should "
                                           "be no longer than 5 characters in length"),
                            Custom);
    note->setWordWrap(true);
    place(note, 120, 3180, 3720, 660);

    const CancelOk buttons = addCancelOk(this, QRect(1800, 4860, 1080, 375), QRect(3000, 4860, 1080, 375),
                                         [this] { Command2_Click(); }, [this] { checkPlayerNames(); });
    Command2 = buttons.cancel;
    Command1 = buttons.ok;
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setObjectName(QStringLiteral("Command1"));
    // The clicked signal follows a click, not setChecked, so loadPlayerNames has to enable or
    // disable the boxes itself.
    connect(Option1, &QRadioButton::clicked, this, [this] { disableCustomNames(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { enableCustomNames(); });
    growToFitText(this);
}

void waveMapper::onLoad() {
    attempt([&] { startatcentre(); });
    attempt([] { declarations::disableAllWindows(); });
    attempt([&] { loadPlayerNames(); });
}

// Undoes the disabling done in onLoad; without it the other windows would stay frozen after this
// one has gone.
void waveMapper::onUnload() { attempt([] { declarations::enableAllWindows(); }); }

void waveMapper::startatcentre() { centreOnMainWindow(*this); }

void waveMapper::loadPlayerNames() {
    for (int i = 0; i < kPlayerNameCount; ++i) {
        playerName[static_cast<std::size_t>(i)]->setText(zel::show().playerNames[static_cast<std::size_t>(i)]);
    }
    if (settings().useWaveNames) {
        Option2->setChecked(true);
        enableCustomNames();
    } else {
        Option1->setChecked(true);
        disableCustomNames();
    }
}

void waveMapper::disableCustomNames() {
    Custom->setEnabled(false);
    for (QLineEdit* box : playerName) box->setEnabled(false);
}

// Sets the group and each box. Qt keeps a child disabled by its own setEnabled(false) even when
// its parent is enabled again, so enabling the group alone would leave the boxes dead.
void waveMapper::enableCustomNames() {
    Custom->setEnabled(true);
    for (QLineEdit* box : playerName) box->setEnabled(true);
}

playernames::Names waveMapper::names() const {
    playernames::Names n;
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = playerName[i]->text();
    return n;
}

// Checks the boxes' texts whichever option is chosen, disabled boxes included. A refusal shows its
// message and leaves the window open with nothing saved.
void waveMapper::checkPlayerNames() {
    if (const auto refusal = playernames::checkNames(names())) {
        attempt([&] { declarations::msgBox(*refusal, MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Error")); });
        return;
    }
    savePlayerNames();
}

void waveMapper::savePlayerNames() {
    playernames::savePlayerNames(names(), Option2->isChecked());
    closeDialogWindow(*this);
    // The cue list gets the focus only if it is shown, and only after this dialog has been closed.
    attempt([] {
        WindowRegistry& reg = registry();
        if (reg.windowShown(WindowId::clist)) reg.window(WindowId::clist)->setFocus();
    });
}

void waveMapper::Command2_Click() { closeDialogWindow(*this); }

// Refuses Qt's own close and takes the same route as Cancel, so both ways out end in
// closeDialogWindow.
void waveMapper::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeDialogWindow(*this);
}

void waveMapper::insertFiltered(QLineEdit* box, const QString& text) {
    // Each character passes the filter as if it had been typed.
    for (QChar c : text)
        if (const auto k = playernames::filterKey(c, static_cast<int>(box->text().size())); k && c.unicode() != 8)
            box->insert(QString(*k));
}

// Returning true keeps the event from the box, false lets the box handle it as usual. Text that
// insertFiltered has dealt with must return true, or the box would add it a second time.
bool waveMapper::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return ToolWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            checkPlayerNames();
            return true;
        }
        if (k->matches(QKeySequence::Paste)) {
            insertFiltered(box, QGuiApplication::clipboard()->text());
            return true;
        }
        // Backspace and keys without text, such as the arrows, stay with the line edit for
        // deleting and moving.
        if (k->key() == Qt::Key_Backspace || k->text().isEmpty()) return false;
        insertFiltered(box, k->text().left(1));
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Qt delivers the drop only if the drag was accepted beforehand.
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(event);
        insertFiltered(box, d->mimeData()->text());
        d->acceptProposedAction();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            insertFiltered(box, QGuiApplication::clipboard()->text(QClipboard::Selection));
            return true;
        }
        return false;
    case QEvent::FocusIn:
        // Queued so that the selection is made after the current event is done; a mouse press that
        // brought the focus would otherwise clear it. With box as context, the call is dropped if
        // the box is destroyed first.
        QMetaObject::invokeMethod(box, [box] { box->selectAll(); }, Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

// Handles Enter when the focus is outside the name boxes; inside them the event filter has already
// consumed it, so the check doesn't run twice.
void waveMapper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        checkPlayerNames();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

}  // namespace zel
