/*
 * Shows the engine's rows and targets in two list widgets and turns button presses, double clicks
 * and typed names into engine calls. The engine's lists hold the data: after a change the widgets
 * are cleared and filled again from them, so a widget row number is also the index into the
 * engine's list. showModal() blocks its caller in a local event loop, which ends when closeEvent()
 * emits closedForGood or the window is destroyed. closeEvent() refuses to close until the engine's
 * doneAccepted is set.
 */
#include "audio/mixing/bussremapview.h"

#include "core/attempt.h"
#include "core/fittext.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace zel {

namespace {

const QColor kBlue(0, 0, 255);
const QColor kGrey(200, 200, 200);
const QColor kBlack(0, 0, 0);

QFont boldened(QFont f, int points = 0) {
    f.setBold(true);
    if (points > 0) f.setPointSize(points);
    return f;
}

// Takes one width per column, in twips, where 0 hides the column. Hidden columns still hold their
// text, so column numbers count them too.
QTreeWidget* reportList(QWidget* parent, const char* name, const QStringList& headers,
                        const std::vector<int>& widthsTwips) {
    auto* list = named(new QTreeWidget(parent), name);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < static_cast<int>(widthsTwips.size()); ++c) {
        const int w = widthsTwips[static_cast<std::size_t>(c)];
        if (w == 0) {
            // Hidden columns stay hidden: the operator cannot drag them open.
            list->setColumnHidden(c, true);
        } else {
            list->setColumnWidth(c, px(w));
        }
    }
    list->header()->setSectionsMovable(false);
    return list;
}

}  // namespace

bussRemap::bussRemap() : ToolWindow(WindowId::bussRemap) {
    setWindowTitle(QStringLiteral("Device & Buss Remapper"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(12240), px(3900));

    auto* left = new QLabel(QStringLiteral("Devices and Mapping used in Loaded Show:"), this);
    left->setFont(boldened(left->font()));
    place(left, 120, 90, 7200, 285);
    // redraw() fills these seven columns by position and colours columns 1 and 3, and
    // bussList_MouseUp() tests column 2, so a change of order here has to be made there as well.
    bussList = reportList(this, "bussList",
                          {QString(), QStringLiteral("Device"), QStringLiteral("Description"),
                           QStringLiteral("Maps to:"), QStringLiteral("winIndex"), QStringLiteral("GUID"),
                           QStringLiteral("New Index")},
                          {300, 2850, 1200, 2850, 0, 0, 0});
    place(bussList, 120, 420, 7500, 2700);

    auto* right = new QLabel(QStringLiteral("Available Devices and Mapping in System:"), this);
    right->setFont(boldened(right->font()));
    place(right, 8520, 90, 3600, 285);
    AvailList = reportList(this, "AvailList",
                           {QStringLiteral("index"), QStringLiteral("Device"), QStringLiteral("winIndex"),
                            QStringLiteral("GUID")},
                           {0, 3500, 0, 0});
    place(AvailList, 8520, 420, 3600, 2700);

    addDevice = named(new QPushButton(QStringLiteral("<<"), this), "addDevice", "Map");
    remDevice = named(new QPushButton(QStringLiteral(">>"), this), "remDevice", "Unmap");
    for (QPushButton* b : {addDevice, remDevice}) {
        b->setFont(boldened(b->font(), 14));
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid gray; border-radius: 8px; }"));
        b->setFocusPolicy(Qt::NoFocus);  // the edit box stays open while mapping
    }
    place(addDevice, 7740, 1200, 660, 450);
    place(remDevice, 7740, 1860, 660, 450);

    Label3 = named(new QLabel(this), "Label3");
    place(Label3, 120, 3180, 10000, 285);
    Label4 = named(new QLabel(this), "Label4");
    place(Label4, 120, 3480, 10000, 285);
    done = named(new QPushButton(QStringLiteral("Done!"), this), "done");
    done->setFont(boldened(done->font()));
    place(done, 10800, 3240, 1320, 495);

    // As a child of the viewport the box shares the coordinates that sectionViewportPosition() and
    // visualItemRect() return, so bussList_MouseUp() can place it over a cell without converting.
    editlist = named(new QLineEdit(bussList->viewport()), "editlist");
    editlist->setMaxLength(remap::kNameLength);
    ShowTextNotice::watch(editlist);
    editlist->hide();
    editlist->installEventFilter(this);
    bussList->viewport()->installEventFilter(this);

    connect(addDevice, &QPushButton::clicked, this, [this] { addDevice_Click(); });
    connect(remDevice, &QPushButton::clicked, this, [this] { remDevice_Click(); });
    connect(done, &QPushButton::clicked, this, [this] { done_Click(); });
    connect(AvailList, &QTreeWidget::itemDoubleClicked, this, [this] { addDevice_Click(); });
    growToFitText(this);
}

// The edit box is hidden without a rename, so a half-typed name is dropped: its row number was
// taken from the lists as they stood before the engine ran.
void bussRemap::mapTest() {
    engine_.mapTest();
    editlist->hide();
    attempt([&] { redraw(); });
}

// Both quit connections are made before the wait starts; the one on destroyed keeps the loop from
// running on after the window is gone. If the engine has already accepted a mapping, the wait is
// skipped and the call returns with the window showing.
void bussRemap::showModal() {
    setWindowModality(Qt::ApplicationModal);
    centreOnMainWindow(*this);
    show();
    raise();
    registry().setWindowShown(WindowId::bussRemap, true);
    QPointer<bussRemap> self(this);
    QEventLoop loop;
    connect(this, &bussRemap::closedForGood, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The opening of the show waits here; timers and input go on being served.
    if (self && !engine_.doneAccepted) loop.exec();
}

// Returns -1 without a selection. The current item alone is not enough, since Qt can keep an item
// current that is not selected.
int bussRemap::selectedRow() const {
    QTreeWidgetItem* item = bussList->currentItem();
    return item && item->isSelected() ? bussList->indexOfTopLevelItem(item) : -1;
}

int bussRemap::selectedTarget() const {
    QTreeWidgetItem* item = AvailList->currentItem();
    return item && item->isSelected() ? AvailList->indexOfTopLevelItem(item) : -1;
}

void bussRemap::redraw() {
    // The positions are read first because clear() deletes the items that carry the selection.
    // They are restored by number further down, unless the list has become too short.
    const int row = selectedRow();
    const int target = selectedTarget();
    const remap::Lists& l = engine_.lists;
    bussList->clear();
    for (const remap::Row& r : l.rows) {
        auto* item = new QTreeWidgetItem(
            QStringList{r.number, r.device, r.description, r.mapsTo, r.winIndex, r.guid, r.newIndex});
        for (int c = 0; c < 7; ++c) item->setForeground(c, kBlack);
        item->setForeground(1, r.deviceBlue ? kBlue : kBlack);
        item->setForeground(3, r.mapsToBlue ? kBlue : kBlack);
        bussList->addTopLevelItem(item);
    }
    AvailList->clear();
    for (const remap::Target& t : l.targets) {
        auto* item = new QTreeWidgetItem(QStringList{t.index, t.device, t.winIndex, t.guid});
        item->setForeground(1, t.greyed ? kGrey : t.blue ? kBlue : kBlack);
        AvailList->addTopLevelItem(item);
    }
    if (row >= 0 && row < bussList->topLevelItemCount()) bussList->setCurrentItem(bussList->topLevelItem(row));
    if (target >= 0 && target < AvailList->topLevelItemCount())
        AvailList->setCurrentItem(AvailList->topLevelItem(target));
    Label3->setText(l.label3);
    Label4->setText(l.label4);
}

void bussRemap::addDevice_Click() {
    engine_.addDevice(selectedRow(), selectedTarget());
    attempt([&] { redraw(); });
}

void bussRemap::remDevice_Click() {
    engine_.remDevice(selectedRow());
    attempt([&] { redraw(); });
}

// Opens the edit box over the Description cell of the selected row. The row comes from the
// selection, not from the mouse position; x just decides whether the release fell strictly inside
// column 2. With the widths given to reportList() and no scrolling, that column runs from 300 +
// 2850 = 3150 to 4350 twips.
void bussRemap::bussList_MouseUp(int x) {
    const int row = selectedRow();
    if (row < 0) return;
    const int left = bussList->header()->sectionViewportPosition(2);
    const int right = left + bussList->header()->sectionSize(2);
    if (x <= left || x >= right) return;
    const QRect cell = bussList->visualItemRect(bussList->topLevelItem(row));
    editlist->setText(engine_.lists.rows[static_cast<std::size_t>(row)].description);
    editlist->setGeometry(left + 1, cell.top() + 1, bussList->header()->sectionSize(2) + 1, cell.height());
    // Stored one higher than the row, so row 0 becomes 1; commitEdit() takes the 1 off again.
    editIndex = row + 1;
    editlist->show();
    editlist->setFocus();
    editlist->selectAll();
}

// Enter, loss of focus and Done! end up here. The box is hidden before the rename because hiding
// it can itself send a FocusOut, which calls this method again; that second call finds the box
// hidden and returns, so the name is stored once.
void bussRemap::commitEdit() {
    if (editlist->isHidden()) return;
    editlist->hide();
    remap::rename(engine_.lists, editIndex - 1, editlist->text());
    attempt([&] { redraw(); });
}

void bussRemap::done_Click() {
    // A name being typed is taken before Done! looks at the list.
    commitEdit();
    // On a refusal the window stays open, and the redraw brings in whatever the engine changed in
    // its lists and label texts.
    if (!engine_.done()) {
        attempt([&] { redraw(); });
        return;
    }
    close();
}

void bussRemap::closeEvent(QCloseEvent* event) {
    // Ignored in both cases, so Qt does not hide the window itself; closeDialogWindow() is called
    // once a mapping is accepted. The signal comes last, as it lets showModal() return.
    event->ignore();
    if (!engine_.doneAccepted) return;
    closeDialogWindow(*this);
    emit closedForGood();
}

bool bussRemap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editlist) {
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                commitEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            commitEdit();
        }
        return false;
    }
    if (watched == bussList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton) bussList_MouseUp(m->position().toPoint().x());
    }
    return ToolWindow::eventFilter(watched, event);
}

}  // namespace zel
