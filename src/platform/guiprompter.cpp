#include "platform/guiprompter.h"

#include <QApplication>
#include <QPointer>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace zel {

void roomForTitle(QMessageBox& box, const QString& title) {
    // A box is as wide as its text, and the title bar cuts a longer title
    // (more so in a fallback font): the box keeps room for the whole title
    // in bold, with the bar's icon and buttons beside it.
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(title) + 8 * QFontMetrics(bold).height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

namespace {

// Gives the keyboard back to the control that had it before a box or
// dialog opened. Without it the focus can stay on no control of the window
// (the cue list then takes no GO key after Enter on a box GO raised).
class FocusReturn {
public:
    FocusReturn() : had_(QApplication::focusWidget()) {}
    ~FocusReturn() {
        if (!had_ || !had_->isVisible() || !had_->isEnabled()) return;
        had_->activateWindow();
        had_->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> had_;
};

}  // namespace

GuiPrompter::GuiPrompter(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}

QWidget* GuiPrompter::owner() const {
    // A box goes in front of the window it was asked from: the dialog that
    // holds the program modal, else a dialog the operator works in (a box
    // owned by the main window would bury it), else the main window.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active->windowType() == Qt::Dialog) return active;
    if (owner_) {
        if (QWidget* w = owner_()) return w;
    }
    return active;
}

MsgAnswer GuiPrompter::showMessageBox(const QString& title, const QString& text, MsgIcon icon,
                                      MsgButtons buttons) {
    const FocusReturn focusReturn;
    // On the heap: a dialog that owns the box may be unloaded while it is
    // open, and takes the box with it.
    const QPointer<QMessageBox> held = new QMessageBox(owner());
    QMessageBox& box = *held;
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    QMessageBox::StandardButtons set;
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    switch (buttons) {
    case MsgButtons::OK: set = QMessageBox::Ok; escape = QMessageBox::Ok; break;
    case MsgButtons::OKCancel: set = QMessageBox::Ok | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case MsgButtons::AbortRetryIgnore: set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case MsgButtons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(
        [&] {
            switch (defaultAnswer(buttons)) {
            case MsgAnswer::Yes: return QMessageBox::Yes;
            case MsgAnswer::Abort: return QMessageBox::Abort;
            case MsgAnswer::Retry: return QMessageBox::Retry;
            default: return QMessageBox::Ok;
            }
        }()));
    if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
    roomForTitle(box, title);
    const int chosen = box.exec();
    delete held.data();
    switch (chosen) {
    case QMessageBox::Ok: return MsgAnswer::OK;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: break;
    }
    // Closed from the title bar: the same as the box's escape choice.
    return dismissedAnswer(buttons);
}

std::optional<QString> GuiPrompter::showInputBox(const QString& title, const QString& prompt,
                                                 const QString& defaultText) {
    const FocusReturn focusReturn;
    bool ok = false;
    QString text = QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> GuiPrompter::showOpenFile(const FileDialogRequest& request) {
    const FocusReturn focusReturn;
    QString start = request.directory;
    if (!request.fileName.isEmpty()) start = QDir(request.directory).filePath(request.fileName);
    QString path = QFileDialog::getOpenFileName(owner(), request.title, start, request.filter);
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path);
}

std::optional<QString> GuiPrompter::showSaveFile(const FileDialogRequest& request) {
    const FocusReturn focusReturn;
    QString start = request.directory;
    if (!request.fileName.isEmpty()) start = QDir(request.directory).filePath(request.fileName);
    QFileDialog::Options options;
    if (!request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
    QString path = QFileDialog::getSaveFileName(owner(), request.title, start, request.filter, nullptr, options);
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path);
}

std::optional<QString> GuiPrompter::showChooseFolder(const QString& title, const QString& startFolder) {
    const FocusReturn focusReturn;
    QString path = QFileDialog::getExistingDirectory(owner(), title, startFolder);
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path);
}

std::optional<QColor> GuiPrompter::showChooseColour(const QColor& initial, const QString& title) {
    const FocusReturn focusReturn;
    QColor c = QColorDialog::getColor(initial, owner(), title);
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QFont> GuiPrompter::showChooseFont(const QFont& initial) {
    const FocusReturn focusReturn;
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, initial, owner());
    if (!ok) return std::nullopt;
    return f;
}

bool GuiPrompter::showPrintDialog(QPrinter& printer, const QString& title) {
    const FocusReturn focusReturn;
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, owner());
    if (!title.isEmpty()) dialog->setWindowTitle(title);
    // Every print of the program prints its whole document: a range or a
    // selection offered here would be ignored.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

}  // namespace zel
