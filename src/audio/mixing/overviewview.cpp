/*
 * Turns the overview's row model into widgets and the operator's mouse work into calls on the
 * WavPlayer window. Every refresh goes through the model first and then render(), which compares
 * the model's change count with the last one drawn and so costs little when nothing changed.
 * Layout has a fixed order: fill the rows, size the columns and the window, place the bars over
 * column 2, then refresh the contents, since placing hides the bars. Because sizing the window
 * causes resize events that would start the layout again, resizing_ marks the sizes set by the
 * code itself. Mouse and drag events of the list arrive through an event filter, which feeds the
 * drag state machine.
 */
#include "audio/mixing/overviewview.h"
#include "core/commandtable.h"

#include "api/idsplayer.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <cmath>

namespace zel {

namespace {

// Widths of column 1 (with names, with numbers) and column 3 by list font size.
struct ColumnWidths {
    // The key of the table: sizeDSlist looks for exactly this size, and a size without an entry
    // leaves the column widths as they are.
    float fontSize;
    int names, numbers, progress;
};
constexpr ColumnWidths kWidths[] = {
    {8, 700, 300, 1300}, {10, 900, 360, 1320}, {12, 1000, 450, 1700}, {14, 1200, 500, 2000}, {18, 1500, 600, 2400}};

// Throws rather than returning null; rightClick, its caller here, catches that and reports it to
// the operator.
MainWindowBase& mainWindow() {
    MainWindowBase* main = registry().mainWindow();
    if (!main) throw std::runtime_error("no main window for the overview's pop-up menu");
    return *main;
}

// Rows dragged inside the list carry this type; drops of anything else are refused.
const QString kRowMime = QStringLiteral("application/x-zel-overview-row");

bool playerActive(int p) { return win<IDSplayer>().playerState(static_cast<int16_t>(p)).active; }

// The WavPlayer window shows the player the overview selects.
void showWavPlayer() {
    // A window already marked as shown is left alone. The mark is set after showWindow, so an
    // exception there leaves it unset and the next click tries again.
    WindowRegistry& reg = registry();
    if (reg.windowShown(WindowId::DSplayer)) return;
    reg.showWindow(WindowId::DSplayer);
    reg.setWindowShown(WindowId::DSplayer, true);
}

}  // namespace

CaptionBar::CaptionBar(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background for this widget, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// Visibility is compared with the widget's real state, the rest with the last look drawn. The old
// visible flag is copied into the comparison so that a mere show or hide asks for no extra
// update(); Qt repaints a widget it shows anyway.
void CaptionBar::display(const OverviewBar& b) {
    if (b.visible != isVisible()) setVisible(b.visible);
    OverviewBar drawn = b;
    drawn.visible = bar_.visible;
    const bool changed = !(drawn == bar_);
    bar_ = b;
    if (changed) update();
}

void CaptionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // The clamp keeps a value below 0 or above the maximum inside the bar, and a maximum of 0
    // gives an empty bar instead of a division by zero. Value 25 of 100 on a bar 200 pixels wide
    // fills 50.
    const double fraction =
        bar_.maximum > 0 ? std::clamp(static_cast<double>(bar_.value) / static_cast<double>(bar_.maximum), 0.0, 1.0)
                         : 0.0;
    const int filled = static_cast<int>(std::lround(fraction * r.width()));
    const QRect done(r.left(), r.top(), filled, r.height());
    const QRect rest(r.left() + filled, r.top(), r.width() - filled, r.height());
    p.fillRect(done, bar_.bar);
    p.fillRect(rest, bar_.background);
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The caption changes colour where the bar ends.
    p.save();
    // The caption is drawn twice at the same place, centred in the whole bar, each time clipped to
    // one side of the edge. A letter across the edge therefore shows both colours without
    // shifting.
    p.setClipRect(done);
    p.setPen(bar_.textOverBar);
    p.drawText(r, flags, bar_.caption);
    p.restore();
    p.setClipRect(rest);
    p.setPen(bar_.textOverBack);
    p.drawText(r, flags, bar_.caption);
}

void CaptionBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    // The base handler ignores the press, so Qt passes it on to the list's viewport. There the
    // event filter sees it, which lets a drag or a right-click begin on a bar as well as on the
    // bare row.
    QWidget::mousePressEvent(e);
}

dslist::dslist() : ToolWindow(WindowId::dslist) {
    setWindowTitle(QStringLiteral("WavPlayer File Overview"));
    dslv = named(new QTreeWidget(this), "dslv");
    dslv->setColumnCount(3);
    dslv->setHeaderLabels({QString(), QStringLiteral("File"), QStringLiteral("Progress")});
    dslv->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    dslv->setRootIsDecorated(false);
    dslv->setUniformRowHeights(true);
    dslv->setSelectionMode(QAbstractItemView::SingleSelection);
    dslv->setSelectionBehavior(QAbstractItemView::SelectRows);
    dslv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dslv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dslv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dslv->header()->setStretchLastSection(false);
    dslv->header()->setSectionsMovable(false);
    dslv->header()->setMinimumSectionSize(1);
    // The list itself is watched for losing focus, its viewport for mouse and drag events, which
    // Qt delivers to the viewport of a scroll area.
    dslv->installEventFilter(this);
    dslv->viewport()->installEventFilter(this);
    dslv->viewport()->setAcceptDrops(true);
    for (int i = 0; i < overview::kBars; ++i) {
        // The bars are children of the viewport, so the row rectangles from visualItemRect serve
        // as their coordinates unchanged.
        auto* b = new CaptionBar(dslv->viewport());
        b->setObjectName(QStringLiteral("pb%1").arg(i));
        pb_[static_cast<std::size_t>(i)] = b;
        // The row is made current here, before itemClick, so that selectedRow() agrees with the
        // player that was clicked. Index i counts from 0, rows and players from 1.
        connect(b, &CaptionBar::clicked, this, [this, i] {
            if (QTreeWidgetItem* item = dslv->topLevelItem(i)) dslv->setCurrentItem(item);
            itemClick(i + 1);
        });
    }
    connect(dslv, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { itemClick(dslv->indexOfTopLevelItem(item) + 1); });
    resize(px(7000), px(2000));
}

// Sizes the list twice: the first pass finds the columns and the height, the second shares out the
// width that setInnerWidth has brought. The flag is held during the first part so that the resize
// events do not run the layout on a half-built window.
void dslist::onLoad() {
    try {
        resizing_ = true;
        fillDSlist();
        sizeDSlist();
        setInnerWidth(px(7000));
        resizing_ = false;
        dslv->setGeometry(rect());
        sizeDSlist();
        placePB();
        updatedslist();
    } catch (const std::exception&) {
        resizing_ = false;
        logSkipped();
        declarations::showError("dslist form_load", "Unable to create default view", "WavPlayer Overview");
    }
}

// The height is the current one, since sizeDSlist fixes it from the number of rows.
QSize dslist::sizeHint() const { return {std::max(px(7000), minimumWidth()), height()}; }

void dslist::onUnload() {
    WindowRegistry& reg = registry();
    reg.setWindowShown(WindowId::dslist, false);
    attempt([] { commands().setTicked(Cmd::mnuDslist, false); });
}

void dslist::closeEvent(QCloseEvent* event) {
    registry().setWindowShown(WindowId::dslist, false);
    event->accept();
    // Queued, so that the window is not unloaded while its own close event is still being handled.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::dslist); }, Qt::QueuedConnection);
}

void dslist::fillDSlist() {
    model_.fill();
    dslv->clear();
    for (const OverviewRow& r : model_.rows) {
        auto* item = new QTreeWidgetItem(dslv, {r.name, r.file, r.progress});
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    // A value the model's counter does not reach in practice, so the next render() writes
    // everything to the new items.
    rendered_ = ~uint64_t(0);
}

void dslist::sizeDSlist() {
    const float size = zel::show().listFontSize;
    QFont f = dslv->font();
    // A size of 0 or less keeps the present font, as Qt takes only positive point sizes.
    if (size > 0) f.setPointSizeF(size);
    dslv->setFont(f);
    for (CaptionBar* b : pb_) b->setFont(f);
    const int rowHeight = std::max(1, dslv->topLevelItemCount() > 0 ? dslv->visualItemRect(dslv->topLevelItem(0)).height()
                                                                       : dslv->sizeHintForRow(0));
    const int rows = static_cast<int>(model_.rows.size());
    // One and a half row heights are added to the rows: 8 rows of 20 pixels make 190. Scroll bars
    // are switched off, so the height has to hold all the rows.
    const int listHeight = static_cast<int>(std::lround((rows + 1.5) * std::max(rowHeight, dslv->sizeHintForRow(0))));
    for (const ColumnWidths& w : kWidths) {
        if (w.fontSize != size) continue;
        dslv->setColumnWidth(0, px(settings().useWaveNames ? w.names : w.numbers));
        // A fallback font wider than the laid-out one still shows the whole time.
        const int fit = QFontMetrics(f).horizontalAdvance(QStringLiteral("00:00 / 00:00")) + 12;
        dslv->setColumnWidth(2, std::max(px(w.progress), fit));
    }
    if (isMinimized()) return;
    // The earlier state is kept and put back at the end, because callers such as redrawDSlist
    // already hold the flag and need it to stay set after this call.
    const bool wasResizing = resizing_;
    resizing_ = true;
    // Inside the work area the frame grows and shrinks with the rows, or
    // new rows would be cut off; its target is taken before the fixed
    // height, which the frame would otherwise clamp to.
    QWidget* frame = parentWidget();
    const bool framed = frame && frame->isWindow() == false;
    // The frame changes by the same amount as the contents, which preserves its borders: a frame
    // of 230 around 200 becomes 280 when the list needs 250.
    const int frameHeight = framed ? frame->height() + listHeight - height() : 0;
    setFixedHeight(listHeight);
    if (framed) frame->resize(frame->width(), frameHeight);
    int inner = width();
    const int c1 = dslv->columnWidth(0), c3 = dslv->columnWidth(2);
    // The frame cannot be narrowed past the width the rule below widens to.
    setMinimumWidth(c1 + c3 + px(300));
    // Column 2 gets what the other two leave, less px(100). If that would be px(100) or less, the
    // window is widened to leave px(300) beside them, which gives column 2 about px(200).
    if (inner - c1 - c3 - px(100) <= px(100)) {
        inner = c1 + c3 + px(300);
        setInnerWidth(inner);
    }
    dslv->setGeometry(0, 0, inner, listHeight);
    dslv->setColumnWidth(1, std::max(0, inner - c1 - c3 - px(100)));
    resizing_ = wasResizing;
}

// Takes the width wanted for the contents, not for the frame: with a frame of 510 around 500,
// asking for 600 makes the frame 610.
void dslist::setInnerWidth(int w) {
    // Inside the main window's work area the frame carries the size.
    if (QWidget* frame = parentWidget(); frame && frame->isWindow() == false)
        frame->resize(frame->width() + w - width(), frame->height());
    else
        resize(w, height());
}

// Lays each bar over column 2 of its row, so it needs the final column widths and row heights from
// sizeDSlist. It ends with the bars reset and hidden; the callers here run updatedslist afterwards
// to bring the active ones back.
void dslist::placePB() {
    if (isMinimized()) return;
    const int n = static_cast<int>(model_.rows.size());
    const int col2 = dslv->header()->sectionViewportPosition(1);
    const int width = dslv->columnWidth(1);
    for (int i = 1; i <= n; ++i)
        attempt([&] {
            QTreeWidgetItem* item = dslv->topLevelItem(i - 1);
            if (!item) return;
            const QRect row = dslv->visualItemRect(item);
            // The bar is a little lower than its row and centred in it. If px(70) is 4, a row of
            // 20 pixels at 40 gets a bar of 16 at 42. The lower limit of 1 keeps the size valid
            // for tiny rows.
            const int h = std::max(1, row.height() - px(70));
            bar(i)->setGeometry(col2 + px(83) / 2, row.top() + (row.height() - h) / 2, std::max(1, width - px(80)), h);
        });
    model_.resetBars();
    render();
}

void dslist::pbLoseSelect(int n) {
    model_.selectLook(n, palette().color(QPalette::Highlight));
    render();
}

void dslist::render() {
    if (model_.changes == rendered_) return;
    rendered_ = model_.changes;
    if (windowTitle() != model_.caption) setWindowTitle(model_.caption);
    // The smaller of the two counts, since the model's rows and the list's items are separate and
    // an index past either end must not be used.
    const int n = std::min<int>(static_cast<int>(model_.rows.size()), dslv->topLevelItemCount());
    for (int i = 1; i <= n; ++i) {
        QTreeWidgetItem* item = dslv->topLevelItem(i - 1);
        const OverviewRow& r = model_.row(i);
        if (item->text(0) != r.name) item->setText(0, r.name);
        if (item->text(1) != r.file) item->setText(1, r.file);
        if (item->text(2) != r.progress) item->setText(2, r.progress);
    }
    // Goes through all the bars, beyond the shown rows too, so that each widget follows the
    // model's visible flag.
    for (int i = 1; i <= overview::kBars; ++i) bar(i)->display(model_.bar(i));
}

void dslist::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // Sizes set by the layout code itself stop here, and so do events that come before onLoad has
    // filled the list.
    if (resizing_ || isMinimized() || dslv->topLevelItemCount() == 0) return;
    resizing_ = true;
    sizeDSlist();
    resizing_ = false;
    placePB();
    updatedslist();
}

// Rebuilds the list from the show, as needed when the number of rows, the names or the font size
// change. The flag spans the whole sequence, so resize events inside it do not start a second
// layout.
void dslist::redrawDSlist() {
    resizing_ = true;
    fillDSlist();
    sizeDSlist();
    placePB();
    updatedslist();
    resizing_ = false;
}

void dslist::updatedslist() {
    model_.updatedslist();
    render();
}

void dslist::updateposition() {
    model_.updateposition();
    render();
}

void dslist::enSearchMode() { model_.enSearchMode(); }

void dslist::disSearchMode() {
    model_.disSearchMode();
    // The model only drops its flag; this refresh rewrites the rows from the players, replacing
    // the wind positions.
    updatedslist();
}

void dslist::searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos) {
    attempt([&] { model_.searchUpdate(plyr, searchpos, clockpos); });
    render();
}

void dslist::updateSnapShot() {
    updatedslist();
    // The model works on every second call only, so this may change nothing; the full refresh
    // before it does not depend on that.
    updateposition();
}

int dslist::selectedRow() const {
    QTreeWidgetItem* item = dslv->currentItem();
    return item ? dslv->indexOfTopLevelItem(item) + 1 : 0;
}

void dslist::itemClick(int row) {
    // An item not found in the list has index -1 and arrives as row 0.
    if (row < 1) return;
    attempt([] { showWavPlayer(); });
    attempt([&] { win<IDSplayer>().dslistselect(static_cast<int16_t>(row)); });
    attempt([&] { pbLoseSelect(row); });
}

void dslist::rightClick(const QPoint& viewportPos) {
    try {
        QTreeWidgetItem* item = dslv->itemAt(viewportPos);
        const int n = item ? dslv->indexOfTopLevelItem(item) + 1 : 0;
        if (n > 0 && playerActive(n)) {
            // The row becomes current before the menu opens, because menuFade and cancelFade take
            // their player from selectedRow().
            dslv->setCurrentItem(item);
            showWavPlayer();
            win<IDSplayer>().dslistselect(static_cast<int16_t>(n));
            mainWindow().popupMenu(Popup::mnuWavoverview2)->popup(QCursor::pos());
            return;
        }
        // An idle row or the space below the rows: the window's options.
        mainWindow().popupMenu(Popup::mnuWavoverview)->popup(QCursor::pos());
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError("WavPlayer dslv MouseDown", "Object failed drag", "WavPlayer Overview");
    }
}

bool dslist::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dslv->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            rightClick(e->position().toPoint());
            // The press is consumed before dragEvent sees it, so the right button neither arms a
            // drag nor changes the selection by itself.
            return true;
        }
    }
    if (watched == dslv->viewport() && dragEvent(event)) return true;
    if (watched == dslv && event->type() == QEvent::FocusOut) {
        model_.plainLook();
        render();
    }
    return ToolWindow::eventFilter(watched, event);
}

bool dslist::dragEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const auto mods = e->modifiers();
            drag_.press(mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier);
            pressAt_ = e->position().toPoint();
            // Left to the list as well, which selects the pressed row; the drag later takes its
            // source from that selection.
            return false;
        }
        case QEvent::MouseButtonRelease: drag_.release(); return false;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!drag_.armed || !(e->buttons() & Qt::LeftButton)) return false;
            // Small movements during a click do not count as a drag until Qt's usual distance is
            // reached.
            if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
            drag_.start(selectedRow());
            auto mime = std::make_unique<QMimeData>();
            // The drop code checks only that this format is present; the source player itself
            // comes from drag_.
            mime->setData(kRowMime, QByteArray::number(drag_.dragSource));
            if (runDrag_) {
                runDrag_(std::move(mime));
            } else {
                auto* d = new QDrag(dslv);
                d->setMimeData(mime.release());
                d->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
            }
            // Runs once the drag has ended, whether dropped or abandoned. A drop has by then made
            // its target the current row, so that row is what complete() receives. release() is
            // called by hand, as the button's release may go to the drag instead of the list.
            drag_.complete(selectedRow());
            drag_.release();
            updatedslist();
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast fits both cases.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(kRowMime) && drag_.acceptsDrop()) e->acceptProposedAction();
            else e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasFormat(kRowMime) || !drag_.acceptsDrop()) {
                e->ignore();
                return true;
            }
            int target = 0;
            try {
                QTreeWidgetItem* item = dslv->itemAt(e->position().toPoint());
                if (item) dslv->setCurrentItem(item);
                else dslv->setCurrentItem(nullptr);
                // Stays 0 for a drop below the rows, where the selection has just been cleared.
                target = item ? dslv->indexOfTopLevelItem(item) + 1 : 0;
            } catch (const std::exception&) {
                logSkipped();
                declarations::showError("WavPLayer List View", "Unable to drop object");
                return true;
            }
            drag_.drop(target);
            e->acceptProposedAction();
            return true;
        }
        default: return false;
    }
}

void dslist::menuStop() { win<IDSplayer>().stopS_Click(); }

void dslist::menuPause() { win<IDSplayer>().Pause_Click(); }

void dslist::menuFade() {
    // The fade names the selected row's player, whereas stop and pause name none and leave that to
    // the WavPlayer window.
    attempt([&] { win<IDSplayer>().autoFadePlayer(7.0, static_cast<int16_t>(selectedRow())); });
}

void dslist::cancelFade() {
    attempt([&] { win<IDSplayer>().stopFade(static_cast<int16_t>(selectedRow())); });
    attempt([&] { updatedslist(); });
}

}  // namespace zel
