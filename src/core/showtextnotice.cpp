#include "core/showtextnotice.h"

#include "core/binarycodec.h"
#include "core/showstrings.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <algorithm>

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

// Room between the note and what is around it.
constexpr int kGap = 2;

// The window a field is in: a window of its own, or one in a work area.
QWidget* formOf(QWidget* field) {
    for (QWidget* w = field; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget())) return w;
    return field->window();
}

// What is resized to resize the form: the form, or its frame in the work area.
QWidget* frameOf(QWidget* form) { return form->isWindow() ? form : form->parentWidget(); }

// A window held at one height keeps being held, at the new one.
void moveHeightLimits(QWidget* w, int delta) {
    const bool held = w->minimumHeight() == w->maximumHeight();
    const auto lower = [&] {
        if (held) w->setMinimumHeight(std::max(0, w->minimumHeight() + delta));
    };
    const auto upper = [&] {
        if (w->maximumHeight() < QWIDGETSIZE_MAX) w->setMaximumHeight(std::max(0, w->maximumHeight() + delta));
    };
    if (delta > 0) {
        upper();
        lower();
    } else {
        lower();
        upper();
    }
}

}  // namespace

ShowTextNotice::ShowTextNotice(QWidget* field) : QObject(field), field_(field) { field->installEventFilter(this); }

// The note belongs to the form, not to the field: it goes with the field.
// (An editor that is closed is hidden first, which gave the strip back.)
ShowTextNotice::~ShowTextNotice() { delete note_.data(); }

ShowTextNotice* ShowTextNotice::watch(QLineEdit* field) {
    auto* n = new ShowTextNotice(field);
    connect(field, &QLineEdit::textChanged, n, [n](const QString& t) { n->textChanged(t); });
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
        if (auto* n = dynamic_cast<ShowTextNotice*>(child); n && n->noteShown()) return n->note_;
    return nullptr;
}

void ShowTextNotice::textChanged(const QString& typed) {
    const QString outside = charactersOutsideWindows1252(typed);
    bool gained = false;
    for (qsizetype i = 0; i < outside.size() && !gained; ++i) {
        const qsizetype len = outside[i].isHighSurrogate() && i + 1 < outside.size() ? 2 : 1;
        gained = !held_.contains(outside.mid(i, len));
        i += len - 1;
    }
    held_ = outside;
    if (outside.isEmpty()) {
        hideNote();
        return;
    }
    // The operator types into the field that has the focus; a text the
    // program puts in (another cue's notes, a dialog's first value) is only
    // where the next typing starts from. A shown note keeps naming all that
    // the text holds.
    if (!noteShown() && !(gained && field_->hasFocus())) return;
    if (!note_) {
        // A plain part of the field's window: no window of its own that the
        // window system could give a click or a key to.
        form_ = formOf(field_);
        form_->installEventFilter(this);
        note_ = new QLabel(form_);
        note_->setObjectName(QString::fromLatin1(kNoteName));
        note_->setAttribute(Qt::WA_TransparentForMouseEvents);
        note_->setFocusPolicy(Qt::NoFocus);
        note_->setForegroundRole(QPalette::ToolTipText);
        note_->setBackgroundRole(QPalette::ToolTipBase);
        note_->setAutoFillBackground(true);
        note_->setFrameShape(QFrame::Box);
        note_->setMargin(2);
    }
    note_->setText(text(outside));
    placeNote();
    note_->show();
    note_->raise();
}

void ShowTextNotice::placeNote() {
    if (!note_ || !form_ || placing_) return;
    placing_ = true;
    QWidget* form = form_;
    const int room = std::max(1, form->width() - 2 * kGap);
    note_->setWordWrap(false);
    QSize size = note_->sizeHint();
    if (size.width() > room) {
        note_->setWordWrap(true);
        size = QSize(room, note_->heightForWidth(room));
    }
    const QRect field(field_->mapTo(form, QPoint(0, 0)), field_->size());
    const int x = std::clamp(field.left(), kGap, std::max(kGap, form->width() - size.width() - kGap));
    // Just under the field, else just above it, where that is free; once the
    // window has grown for the note, the note stays in its strip.
    if (strip_ == 0) {
        for (const QRect& r :
             {QRect(QPoint(x, field.bottom() + 1), size), QRect(QPoint(x, field.top() - size.height()), size)}) {
            if (form->rect().contains(r) && isFree(r)) {
                note_->setGeometry(r);
                placing_ = false;
                return;
            }
        }
    }
    const int need = size.height() + 2 * kGap;
    if (need != strip_) growStrip(need - strip_);
    note_->setGeometry(QRect(QPoint(x, form->height() - strip_ + kGap), size));
    placing_ = false;
}

bool ShowTextNotice::isFree(const QRect& r) const {
    QWidget* top = form_->window();
    for (QWidget* w : form_->findChildren<QWidget*>()) {
        if (w == note_ || !w->isVisibleTo(form_) || w->window() != top) continue;
        if (QRect(w->mapTo(form_, QPoint(0, 0)), w->size()).intersects(r)) return false;
    }
    return true;
}

void ShowTextNotice::growStrip(int delta) {
    QWidget* form = form_;
    QWidget* frame = frameOf(form);
    const int before = frame->height();
    strip_ += delta;
    moveHeightLimits(form, delta);
    if (frame != form) moveHeightLimits(frame, delta);
    // What the window lays out, or sizes to its contents, stays clear of the
    // strip (a layout may grow the window for it at once).
    const QMargins m = form->contentsMargins();
    form->setContentsMargins(m.left(), m.top(), m.right(), m.bottom() + delta);
    if (QLayout* layout = form->layout()) layout->activate();
    // A window that cannot grow (maximised) gives the strip from what it has.
    const int resizeBy = delta > 0 ? delta : std::max(delta, -grown_);
    if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    frame->resize(frame->width(), before + resizeBy);
    grown_ += frame->height() - before;
    if (delta > 0) {
        keepInWorkArea();
        return;
    }
    // Back down by what the window gave back, where the notice left it; a
    // window the operator moved meanwhile stays where it was put.
    if (raised_ > 0 && frame->pos() != raisedTo_) raised_ = 0;
    const int down = strip_ == 0 ? raised_ : std::min(raised_, before - frame->height());
    if (down > 0) {
        frame->move(frame->pos() + QPoint(0, down));
        raised_ -= down;
        raisedTo_ = frame->pos();
    }
}

void ShowTextNotice::keepInWorkArea() {
    QWidget* frame = frameOf(form_);
    // The frame's outer rectangle and its work area, in the same coordinates.
    const bool own = frame->isWindow();
    QScreen* screen = frame->screen();
    if (!own && !frame->parentWidget()) return;
    if (own && !screen) return;
    const QRect area = own ? screen->availableGeometry() : frame->parentWidget()->rect();
    const auto outer = [&] { return own ? frame->frameGeometry() : frame->geometry(); };
    const int below = outer().bottom() - area.bottom();
    if (below <= 0) return;
    if (raised_ > 0 && frame->pos() != raisedTo_) raised_ = 0;
    const int up = std::min(below, std::max(0, outer().top() - area.top()));
    if (up > 0) {
        frame->move(frame->pos() - QPoint(0, up));
        raised_ += up;
        raisedTo_ = frame->pos();
    }
    // A window taller than its work area gives the rest of the strip from
    // what it has, as a maximised one does.
    const int still = std::min(outer().bottom() - area.bottom(), grown_);
    if (still > 0) {
        const int height = frame->height();
        frame->resize(frame->width(), height - still);
        grown_ -= height - frame->height();
    }
}

bool ShowTextNotice::noteShown() const { return note_ && !note_->isHidden(); }

void ShowTextNotice::hideNote() {
    if (!note_ || placing_) return;
    note_->hide();
    if (strip_ == 0 || !form_) return;
    placing_ = true;
    growStrip(-strip_);
    placing_ = false;
}

bool ShowTextNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::FocusOut:
            // A click on a window of the work area (where the note lies, for
            // one) gives its frame the focus on the way back to the field.
            if (form_ && QApplication::focusWidget() == frameOf(form_) && frameOf(form_) != form_.data()) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!field_->hasFocus()) hideNote();
                    },
                    Qt::QueuedConnection);
                break;
            }
            hideNote();
            break;
        case QEvent::Hide: hideNote(); break;
        case QEvent::Move:
        case QEvent::Resize:
            if (noteShown()) placeNote();
            break;
        default: break;
        }
    } else if (watched == form_ && event->type() == QEvent::Resize && noteShown()) {
        placeNote();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zel
