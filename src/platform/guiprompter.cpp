#include "platform/guiprompter.h"

#include <QApplication>
#include <QPointer>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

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

// The notices: a column over the lower right corner of the main window's
// work area (a window of its own that is never activated while there is
// no main window). Nothing on it takes the focus, so the show's keys go on
// reaching the control that has them, and a click on a notice's "OK"
// dismisses it without moving the focus either.
class NoticePanel : public QFrame {
public:
    explicit NoticePanel(QWidget* host) : QFrame(host), host_(host) {
        setObjectName(QStringLiteral("notices"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        if (!host)
            setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
        setFixedWidth(380);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(6);
        if (host) host->installEventFilter(this);
    }

    void add(const QString& key, const QString& title, const QString& text, std::function<void()> seen) {
        auto* entry = new QFrame(this);
        entry->setObjectName(QStringLiteral("notice"));
        entry->setFrameShape(QFrame::Box);
        entry->setFocusPolicy(Qt::NoFocus);
        entry->setAutoFillBackground(true);
        QPalette pal = entry->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
        entry->setPalette(pal);
        auto* row = new QHBoxLayout(entry);
        auto* words = new QVBoxLayout;
        auto* heading = new QLabel(title, entry);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        auto* body = new QLabel(text, entry);
        body->setObjectName(QStringLiteral("noticeText"));
        body->setWordWrap(true);
        for (QLabel* l : {heading, body}) {
            l->setTextFormat(Qt::PlainText);
            l->setFocusPolicy(Qt::NoFocus);
            words->addWidget(l);
        }
        row->addLayout(words, 1);
        auto* ok = new QToolButton(entry);
        ok->setObjectName(QStringLiteral("noticeOK"));
        ok->setText(QStringLiteral("OK"));
        ok->setFocusPolicy(Qt::NoFocus);
        row->addWidget(ok, 0, Qt::AlignTop);
        // Seen once the operator dismissed it, or once it went with its window.
        auto once = std::make_shared<std::function<void()>>(std::move(seen));
        QObject::connect(entry, &QObject::destroyed, [once] {
            if (const auto s = std::exchange(*once, nullptr)) s();
        });
        QObject::connect(ok, &QToolButton::clicked, this, [this, key, entry, once] {
            if (const auto it = entries_.find(key); it != entries_.end() && it->second.frame == entry) take(key);
            if (const auto s = std::exchange(*once, nullptr)) s();
        });
        entries_[key] = Entry{entry, heading, body, once};
        column_->addWidget(entry);
        entry->show();
        place();
    }

    // False when no notice of key is shown here.
    bool change(const QString& key, const QString& title, const QString& text) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return false;
        it->second.heading->setText(title);
        it->second.body->setText(text);
        place();
        return true;
    }

    // Taken down without being seen: a notice raised again with this key
    // meanwhile is a new one, which this one's end must not mark seen.
    void remove(const QString& key) {
        if (const auto it = entries_.find(key); it != entries_.end()) *it->second.seen = nullptr;
        take(key);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
        return QFrame::eventFilter(watched, event);
    }
    // What a notice needs changes after it was placed (its controls take
    // their style as they are first shown): the column is measured again,
    // so no notice is left with less room than its text needs.
    bool event(QEvent* event) override {
        const bool done = QFrame::event(event);
        if (event->type() == QEvent::LayoutRequest && !placing_) place();
        return done;
    }

private:
    struct Entry {
        QFrame* frame;
        QLabel* heading;
        QLabel* body;
        std::shared_ptr<std::function<void()>> seen;
    };

    void take(const QString& key) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return;
        QFrame* entry = it->second.frame;
        entries_.erase(it);
        entry->hide();
        entry->deleteLater();
        place();
    }

    void place() {
        placing_ = true;
        const auto done = qScopeGuard([this] { placing_ = false; });
        bool any = false;
        for (const QWidget* entry : findChildren<QWidget*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly))
            any = any || !entry->isHidden();
        if (!any) {
            hide();
            return;
        }
        ensurePolished();
        for (QWidget* w : findChildren<QWidget*>()) w->ensurePolished();
        column_->activate();
        QRect area;
        if (host_) area = host_->rect();
        else if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
        // As high as the wrapped text needs at the column's width (the
        // size hint's height is for the text's own, wider width, and would
        // cut the lines of a long text), within the window.
        const int high =
            column_->hasHeightForWidth() ? column_->totalHeightForWidth(width()) : column_->totalSizeHint().height();
        resize(width(), std::min(high, std::max(0, area.height() - 24)));
        move(area.right() - width() - 12, area.bottom() - height() - 12);
        show();
        raise();
    }

    QWidget* host_;
    bool placing_ = false;
    QVBoxLayout* column_ = nullptr;
    std::map<QString, Entry> entries_;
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

MsgAnswer GuiPrompter::showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                                      MsgAnswer defaultButton) {
    const FocusReturn focusReturn;
    const QString key = takeBoxKey();
    // On the heap: a dialog that owns the box may be unloaded while it is
    // open, and takes the box with it.
    const QPointer<QMessageBox> held = new QMessageBox(owner());
    QMessageBox& box = *held;
    if (!key.isEmpty()) keyedBoxes_[key] = held;
    const auto unkeyed = qScopeGuard([&] {
        if (!key.isEmpty()) keyedBoxes_.erase(key);
    });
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
    case MsgButtons::OK:
        set = QMessageBox::Ok;
        escape = QMessageBox::Ok;
        break;
    case MsgButtons::OKCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MsgButtons::AbortRetryIgnore: set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case MsgButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::RetryCancel:
        set = QMessageBox::Retry | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(set);
    // The default button is also the one with the focus: Enter presses the
    // default, Space the focused one, and both must press the same.
    const auto standard = [](MsgAnswer a) {
        switch (a) {
        case MsgAnswer::OK: return QMessageBox::Ok;
        case MsgAnswer::Cancel: return QMessageBox::Cancel;
        case MsgAnswer::Abort: return QMessageBox::Abort;
        case MsgAnswer::Retry: return QMessageBox::Retry;
        case MsgAnswer::Ignore: return QMessageBox::Ignore;
        case MsgAnswer::Yes: return QMessageBox::Yes;
        case MsgAnswer::No: return QMessageBox::No;
        }
        return QMessageBox::NoButton;
    };
    auto* byDefault = qobject_cast<QPushButton*>(box.button(standard(defaultButton)));
    if (!byDefault) byDefault = qobject_cast<QPushButton*>(box.button(standard(defaultAnswer(buttons))));
    if (byDefault) {
        box.setDefaultButton(byDefault);
        byDefault->setFocus(Qt::OtherFocusReason);
    }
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

void GuiPrompter::closeBox(const QString& key) {
    const auto it = keyedBoxes_.find(key);
    if (it == keyedBoxes_.end() || !it->second) return;
    // As the operator dismisses it: its escape button, else closed.
    QMessageBox& box = *it->second;
    if (QAbstractButton* escape = box.escapeButton()) escape->click();
    else box.reject();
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

void GuiPrompter::showNotice(const QString& key, const QString& title, const QString& text) {
    QWidget* host = owner_ ? owner_() : nullptr;
    if (!notices_ || notices_->parentWidget() != host) {
        // A main window made since: the notices go on it from now on.
        delete notices_.data();
        notices_ = new NoticePanel(host);
    }
    static_cast<NoticePanel*>(notices_.data())->add(key, title, text, [this, alive = std::weak_ptr<bool>(alive_), key] {
        if (alive.lock()) noticeSeen(key);
    });
}

void GuiPrompter::changeNotice(const QString& key, const QString& title, const QString& text) {
    if (notices_ && static_cast<NoticePanel*>(notices_.data())->change(key, title, text)) return;
    showNotice(key, title, text);
}

void GuiPrompter::hideNotice(const QString& key) {
    if (notices_) static_cast<NoticePanel*>(notices_.data())->remove(key);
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
