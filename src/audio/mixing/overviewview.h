#pragma once
// The wave player overview window: one row per shown player in a three
// column list, and over column 2 of each row a bar that draws its caption
// over itself. It draws the row model (overview.h) and turns the
// operator's clicks into the players' operations.

#include "api/idslist.h"
#include "audio/mixing/overview.h"
#include "core/toolwindow.h"

#include <array>
#include <functional>
#include <memory>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel {

// A progress bar with a caption drawn over it: value and maximum (32-bit),
// four colours and the font. It repaints only when what it shows changes.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit CaptionBar(QWidget* parent);
    void display(const OverviewBar& b);
    const OverviewBar& shown() const { return bar_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    OverviewBar bar_;
};

class dslist : public ToolWindow, public Idslist {
    Q_OBJECT
public:
    dslist();

    void onLoad() override;
    void onUnload() override;
    // 7000 wide when it opens; the height always fits the rows.
    QSize sizeHint() const override;

    void updatedslist() override;
    void redrawDSlist() override;
    void updateposition() override;
    void enSearchMode() override;
    void disSearchMode() override;
    void searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos) override;
    void updateSnapShot() override;
    void menuStop() override;
    void menuPause() override;
    void menuFade() override;
    void cancelFade() override;

    void placePB();
    void pbLoseSelect(int n);

    // The row of a click, 1-based (as the operator's click selects it).
    void itemClick(int row);
    // A right-click at a point of the list's rows area.
    void rightClick(const QPoint& viewportPos);

    OverviewModel& model() { return model_; }
    OverviewDrag& drag() { return drag_; }
    CaptionBar* bar(int player) { return pb_.at(static_cast<std::size_t>(player - 1)); }

    QTreeWidget* dslv = nullptr;

    // Carries out a drag of the list's row data and returns when it has
    // ended. Unset, Qt's drag does (the platform delivers its events to
    // the list); set, the drag's enter, move and drop events are the
    // runner's to deliver, as where the platform has no drag of its own.
    using DragRunner = std::function<void(std::unique_ptr<QMimeData>)>;
    void setDragRunner(DragRunner r) { runDrag_ = std::move(r); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDSlist();
    void sizeDSlist();
    void setInnerWidth(int w);
    // Writes the model's texts and bars to the widgets.
    void render();
    int selectedRow() const;

    // The list's own drags of a row onto another.
    bool dragEvent(QEvent* event);

    OverviewModel model_;
    OverviewDrag drag_;
    QPoint pressAt_;
    DragRunner runDrag_;
    std::array<CaptionBar*, overview::kBars> pb_{};
    bool resizing_ = false;
    uint64_t rendered_ = ~uint64_t(0);
};

}  // namespace zel
