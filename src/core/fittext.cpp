#include "core/fittext.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace zel {

namespace {

// Frames and plain panels hold controls of their own; other widgets with
// children (combo boxes, spin boxes) are single controls.
bool isContainer(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return m == &QGroupBox::staticMetaObject || m == &QFrame::staticMetaObject || m == &QWidget::staticMetaObject;
}

// The width a push button needs for its caption in `font`. Not the style's
// size hint: that has a minimum width of its own.
int buttonTextWidth(const QPushButton* button, const QFont& font) {
    const QStyle* style = button->style();
    return QFontMetrics(font).horizontalAdvance(button->text()) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

// The width the control's text needs, 0 when it has none to fit.
int textWidth(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) return button->text().isEmpty() ? 0 : buttonTextWidth(button, button->font());
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return 0;
        return group->fontMetrics().horizontalAdvance(group->title()) + 4 * group->fontMetrics().averageCharWidth();
    }
    return 0;
}

// Fits the controls inside `box`; returns the width `box` now needs (never
// less than it has).
int fitChildren(QWidget* box) {
    std::vector<QWidget*> children;
    for (QObject* o : box->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow()) children.push_back(w);
    }
    if (children.empty()) return box->width();
    int rightmost = 0;
    for (QWidget* w : children) rightmost = std::max(rightmost, w->geometry().right());
    const int margin = std::max(0, box->width() - 1 - rightmost);

    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    std::vector<int> designedLeft;
    for (QWidget* w : children) designedLeft.push_back(w->x());

    // Moves what stands right of `was` in its band along by `by`.
    const auto moveRightOf = [&](const QRect& was, QWidget* except, int by) {
        for (QWidget* other : children) {
            const QRect g = other->geometry();
            if (other == except || g.left() < was.right()) continue;
            if (g.bottom() < was.top() || g.top() > was.bottom()) continue;
            other->move(g.left() + by, g.top());
        }
    };
    for (QWidget* w : children) {
        int needed = textWidth(w);
        if (isContainer(w)) needed = std::max(needed, fitChildren(w));
        const int grow = needed - w->width();
        if (grow <= 0) continue;
        const QRect was = w->geometry();
        w->resize(needed, w->height());
        moveRightOf(was, w, grow);
    }
    // Controls the form lines up in a column stay lined up: each moves as
    // far as the one of its column that moved most (left to right, so what
    // a column's move pushes along is lined up after it).
    for (std::size_t i = 0; i < children.size(); ++i) {
        int target = children[i]->x();
        for (std::size_t j = 0; j < children.size(); ++j)
            if (designedLeft[j] == designedLeft[i]) target = std::max(target, children[j]->x());
        const QRect was = children[i]->geometry();
        if (target == was.x()) continue;
        children[i]->move(target, was.y());
        moveRightOf(was, children[i], target - was.x());
    }
    rightmost = 0;
    for (QWidget* w : children) rightmost = std::max(rightmost, w->geometry().right());
    return std::max(box->width(), rightmost + 1 + margin);
}

}  // namespace

void growToFitText(QWidget* form) {
    const bool fixed = form->minimumSize() == form->maximumSize();
    const int width = fitChildren(form);
    if (width == form->width()) return;
    if (fixed) form->setFixedWidth(width);
    else form->resize(width, form->height());
}

int textRoom(const QLineEdit* box) {
    QStyleOptionFrame o;
    o.initFrom(box);
    o.rect = box->rect();
    o.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, box) : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &o, box);
    const QMargins m = box->textMargins();
    return contents.width() - m.left() - m.right() - 4;
}

void fitWidestText(QLineEdit* box, const QString& widest) {
    QFont f = box->font();
    const auto need = [&] { return QFontMetrics(f).horizontalAdvance(widest); };
    while (need() > textRoom(box) && f.pointSizeF() > 6.0) f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.25));
    box->setFont(f);
    const int missing = need() - textRoom(box);
    if (missing > 0) box->setGeometry(box->x() - (missing + 1) / 2, box->y(), box->width() + missing, box->height());
}

void fitColumnTexts(QTreeView* list) {
    const QHeaderView* header = list->header();
    for (int c = 0; c < header->count(); ++c) {
        if (list->isColumnHidden(c)) continue;
        // The list's own measure of its rows (public on the base).
        const int rows = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c);
        const int need = std::max(header->sectionSizeHint(c), rows);
        if (list->columnWidth(c) < need) list->setColumnWidth(c, need);
    }
}

void fitButtonText(QPushButton* button) {
    QFont f = button->font();
    while (buttonTextWidth(button, f) > button->width() && f.pointSizeF() > 6.0)
        f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.25));
    if (f != button->font()) button->setFont(f);
}

void roomForCaption(QWidget* window) {
    const QFont font = QApplication::font("QMdiSubWindowTitleBar");
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // The icon at the left, the close button at the right, a margin each side.
    const int need = QFontMetrics(font).horizontalAdvance(window->windowTitle().trimmed()) + 3 * bar;
    if (window->width() >= need) return;
    if (window->minimumWidth() == window->maximumWidth()) {
        window->setFixedWidth(need);
        return;
    }
    window->setMinimumWidth(need);
    window->resize(need, window->height());
}

}  // namespace zel
