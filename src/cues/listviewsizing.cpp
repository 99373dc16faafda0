#include "cues/listviewsizing.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

namespace zel::listviewsizing {

namespace {

// Sits in front of the header's viewport. The header starts a divider drag
// (and a double-click fit) only for sections in Interactive mode, so making
// a zero-width section Fixed before the header handles the press refuses
// the drag; the hover cursor follows the same modes.
class ColumnLock : public QObject {
public:
    explicit ColumnLock(QHeaderView* header) : QObject(header), header_(header) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Enter: applyColumnLock(header_); break;
        default: break;
        }
        return false;
    }

private:
    QHeaderView* header_;
};

}  // namespace

void applyColumnLock(QHeaderView* header) {
    for (int i = 0; i < header->count(); ++i) {
        const auto mode = header->sectionSize(i) == 0 ? QHeaderView::Fixed : QHeaderView::Interactive;
        if (header->sectionResizeMode(i) != mode) header->setSectionResizeMode(i, mode);
    }
}

void lockHiddenColumns(QTreeView* view) {
    QHeaderView* header = view->header();
    header->viewport()->installEventFilter(new ColumnLock(header));
    applyColumnLock(header);
}

}  // namespace zel::listviewsizing
