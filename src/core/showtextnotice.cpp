#include "core/showtextnotice.h"

#include "core/binarycodec.h"
#include "core/showstrings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextEdit>

namespace zel {

namespace {

const char* const kNoteName = "showTextNotice";

// The list's own editors, each with its notice.
class NoticeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) ShowTextNotice::watch(line);
        return editor;
    }
};

}  // namespace

ShowTextNotice::ShowTextNotice(QWidget* field) : QObject(field), field_(field) { field->installEventFilter(this); }

ShowTextNotice* ShowTextNotice::watch(QLineEdit* field) {
    auto* n = new ShowTextNotice(field);
    connect(field, &QLineEdit::textEdited, n, [n](const QString& t) { n->textChanged(t); });
    return n;
}

ShowTextNotice* ShowTextNotice::watch(QTextEdit* field) {
    auto* n = new ShowTextNotice(field);
    connect(field, &QTextEdit::textChanged, n, [n, field] { n->textChanged(field->toPlainText()); });
    return n;
}

ShowTextNotice* ShowTextNotice::watch(QPlainTextEdit* field) {
    auto* n = new ShowTextNotice(field);
    connect(field, &QPlainTextEdit::textChanged, n, [n, field] { n->textChanged(field->toPlainText()); });
    return n;
}

ShowTextNotice* ShowTextNotice::watch(QComboBox* field) {
    auto* n = new ShowTextNotice(field);
    connect(field, &QComboBox::editTextChanged, n, [n](const QString& t) { n->textChanged(t); });
    return n;
}

void ShowTextNotice::watchEditors(QAbstractItemView* view) { view->setItemDelegate(new NoticeDelegate(view)); }

QString ShowTextNotice::text(const QString& characters) {
    return QStringLiteral("The show file cannot keep ") + spacedCharacters(characters) +
           QStringLiteral(": saved, each becomes \"?\".");
}

QLabel* ShowTextNotice::shownFor(const QWidget* field) {
    for (QObject* child : field->children())
        if (auto* n = dynamic_cast<ShowTextNotice*>(child); n && n->note_ && n->note_->isVisible()) return n->note_;
    return nullptr;
}

void ShowTextNotice::textChanged(const QString& typed) {
    const QString outside = charactersOutsideWindows1252(typed);
    if (outside.isEmpty()) {
        hideNote();
        return;
    }
    QString fresh;
    for (qsizetype i = 0; i < outside.size(); ++i) {
        const qsizetype len = outside[i].isHighSurrogate() && i + 1 < outside.size() ? 2 : 1;
        const QString ch = outside.mid(i, len);
        i += len - 1;
        if (!named_.contains(ch)) fresh += ch;
    }
    // Characters named before are not named again; a shown note keeps
    // naming all that the text holds.
    if (fresh.isEmpty() && !(note_ && note_->isVisible())) return;
    named_ += fresh;
    if (!note_) {
        // A window of its own that takes neither the focus nor a key.
        note_ = new QLabel(field_, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        note_->setObjectName(QString::fromLatin1(kNoteName));
        note_->setAttribute(Qt::WA_ShowWithoutActivating);
        note_->setAttribute(Qt::WA_TransparentForMouseEvents);
        note_->setFocusPolicy(Qt::NoFocus);
        note_->setForegroundRole(QPalette::ToolTipText);
        note_->setBackgroundRole(QPalette::ToolTipBase);
        note_->setAutoFillBackground(true);
        note_->setMargin(3);
    }
    note_->setText(text(outside));
    note_->adjustSize();
    note_->move(field_->mapToGlobal(QPoint(0, field_->height())));
    note_->show();
}

void ShowTextNotice::hideNote() {
    if (note_) note_->hide();
}

bool ShowTextNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: hideNote(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zel
