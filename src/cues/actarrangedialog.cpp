/*
 * Lets the operator reorder the acts of the show in a tree and writes the order back on OK.
 * actList is the working copy: a move changes only this list and rebuilds the tree from it, and
 * the show gets the new order in OK_Click, after a Yes. Loading disables the program's windows and
 * unloading enables them again, so every way of closing has to end in the unload.
 */
#include "cues/actarrangedialog.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "cues/engine/actarrange.h"
#include "cues/engine/cuerows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zel {

namespace {
// Each tree node stores a text key under this role, by which node() finds it again after a
// rebuild. The act "Act 1" has the key "$ACT$Act 1"; the prefixes keep an act and a cue with the
// same text apart.
constexpr int kArrangeKeyRole = Qt::UserRole;
const QString kActPrefix = QStringLiteral("$ACT$");
const QString kCuePrefix = QStringLiteral("$CUE$");

QPushButton* arrangeButton(QWidget* parent, const char* name, const QString& text, const QString& tip = QString()) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}
}  // namespace

actArrange::actArrange() : ToolWindow(WindowId::actArrange) {
    setWindowTitle(QStringLiteral("Cue Management"));
    cueAssign = new QTabWidget(this);
    cueAssign->setObjectName(QStringLiteral("cueAssign"));
    // Made without a parent; addTab() below hands it to the tab widget, which then owns it and the
    // controls on it.
    auto* page = new QWidget;
    cuesByAct = new QTreeWidget(page);
    cuesByAct->setObjectName(QStringLiteral("cuesByAct"));
    cuesByAct->setHeaderHidden(true);
    moveDown = arrangeButton(page, "moveDown", QStringLiteral("Move Down (-)"), QStringLiteral("Move Selected Act down the list"));
    moveUp = arrangeButton(page, "moveUp", QStringLiteral("Move Up (+)"), QStringLiteral("Move Selected Act up the list"));
    expandList = arrangeButton(page, "expandList", QStringLiteral("+"), QStringLiteral("Expand All Acts to Show Cues"));
    collapseList = arrangeButton(page, "collapseList", QStringLiteral("-"), QStringLiteral("Collapse all Acts to Hide cues"));
    expandList->setCheckable(true);
    collapseList->setCheckable(true);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {moveUp, moveDown, expandList, collapseList}) side->addWidget(b);
    side->addStretch(1);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(cuesByAct, 1);
    pageLayout->addLayout(side);
    cueAssign->addTab(page, QStringLiteral("Cue Management"));
    bCancel = arrangeButton(this, "bCancel", QStringLiteral("Cancel"));
    OK = arrangeButton(this, "OK", QStringLiteral("OK"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(bCancel);
    bottom->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cueAssign, 1);
    layout->addLayout(bottom);
    resize(420, 460);

    connect(moveUp, &QPushButton::clicked, this, [this] { moveUp_Click(); });
    connect(moveDown, &QPushButton::clicked, this, [this] { moveDown_Click(); });
    connect(expandList, &QPushButton::clicked, this, [this] { expandList_Click(); });
    connect(collapseList, &QPushButton::clicked, this, [this] { collapseList_Click(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
}

void actArrange::onLoad() {
    // Centres the dialog on the main window if that is loaded. With a main window 1000 wide at x =
    // 100 and a dialog 420 wide, x becomes 500 + 100 - 210 = 390.
    if (const QWidget* main = registry().loadedMainWindow())
        move(main->width() / 2 + main->x() - width() / 2, main->height() / 2 + main->y() - height() / 2);
    // Nothing may change the cues while the acts are arranged.
    declarations::disableAllWindows();
    // Must be false before collapseList_Click() below, or setView() would return without setting
    // the buttons.
    settingBoxes = false;
    actsMoved = false;
    collectActs();
    collapseList_Click();
}

void actArrange::onUnload() {
    // Enabling comes first, because Qt gives the focus to no disabled widget.
    declarations::enableAllWindows();
    // The keys go back to the cue list, where the next Space is a GO.
    attempt(declarations::focusCueList);
}

void actArrange::closeEvent(QCloseEvent* event) {
    // Keeps Qt from closing the widget itself, so the title bar's close takes the same path as
    // Cancel.
    event->ignore();
    closeDialog();
}

void actArrange::closeDialog() { closeDialogWindow(*this); }

void actArrange::collectActs() {
    actList = cues::collectActs(zel::show());
    if (actList.empty()) return;
    showActTree();
    addCueNodes();
}

// Rebuilds the root and the acts from actList. clear() deletes every item, so item pointers held
// from before are dead, the selection is lost, and addCueNodes() has to follow to bring the cues
// back.
void actArrange::showActTree() {
    cuesByAct->clear();
    auto* root = new QTreeWidgetItem(cuesByAct, QStringList{zel::show().showTitle});
    root->setData(0, kArrangeKeyRole, QStringLiteral("root"));
    for (const QString& act : actList) {
        auto* item = new QTreeWidgetItem(root, QStringList{act});
        item->setData(0, kArrangeKeyRole, kActPrefix + act);
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    root->setExpanded(true);
}

void actArrange::addCueNodes() {
    const Show& s = zel::show();
    cues::ChainWalker walker(s);
    // Follows the chain, not the record order, and starts behind record 0, which gets no node
    // itself. With links 0 to 3, 3 to 1 and 1 to the end, cue 3 is added before cue 1.
    for (int16_t c = walker.next(0); c != kEndOfChain; c = walker.next(c)) {
        const CueRecord& cue = s.cueList.at(static_cast<std::size_t>(c));
        QTreeWidgetItem* act = node(kActPrefix + cue.act);
        // A cue whose act is not in actList is left out of the tree.
        if (!act) continue;
        auto* item = new QTreeWidgetItem(act, QStringList{cue.cueNumber + QStringLiteral("  ") + cue.description});
        item->setData(0, kArrangeKeyRole, kCuePrefix + cue.cueNumber);
        if (cuesShown) act->setExpanded(true);
    }
}

QTreeWidgetItem* actArrange::node(const QString& key) const {
    for (QTreeWidgetItemIterator it(cuesByAct); *it; ++it)
        if ((*it)->data(0, kArrangeKeyRole).toString() == key) return *it;
    return nullptr;
}

void actArrange::moveSelectedAct(int delta) {
    QTreeWidgetItem* selected = cuesByAct->currentItem();
    const QString key = selected ? selected->data(0, kArrangeKeyRole).toString() : QString();
    // Only an act can move. The root, a cue or no selection at all (an empty key) falls through to
    // the focus step.
    if (key.startsWith(kActPrefix)) {
        const QString act = key.mid(kActPrefix.size());
        const auto it = std::find(actList.begin(), actList.end(), act);
        if (it != actList.end() && cues::moveAct(actList, static_cast<int>(it - actList.begin()), delta)) {
            // Never taken back by a later move: an act moved up and down again still makes OK ask
            // its question.
            actsMoved = true;
            showActTree();
            addCueNodes();
            // The rebuild has deleted `selected`, so the act is looked up by its key; selecting it
            // again lets the next press move the same act on.
            if (QTreeWidgetItem* again = node(key)) cuesByAct->setCurrentItem(again);
        }
    }
    // The button press may have taken the focus; the tree gets it back even when nothing moved.
    cuesByAct->setFocus();
}

void actArrange::moveUp_Click() { moveSelectedAct(-1); }
void actArrange::moveDown_Click() { moveSelectedAct(+1); }

void actArrange::setView(bool showCues, QPushButton* pressed) {
    if (settingBoxes) return;
    settingBoxes = true;
    // A click toggles a checkable button by itself, so both checks are set again even when the
    // view stays the same: pressing "+" twice would otherwise leave it unchecked.
    expandList->setChecked(pressed == expandList);
    collapseList->setChecked(pressed == collapseList);
    // Folding is done by a rebuild: addCueNodes() reads cuesShown to decide whether to open the
    // acts, so it is set first.
    if (cuesShown != showCues) {
        cuesShown = showCues;
        showActTree();
        addCueNodes();
    }
    settingBoxes = false;
}

void actArrange::collapseList_Click() { setView(false, collapseList); }
void actArrange::expandList_Click() { setView(true, expandList); }

void actArrange::OK_Click() {
    if (actsMoved) {
        const MsgAnswer answer = declarations::msgBox(
            QStringLiteral("Be aware this action will reset all Cue Numbers! Are you sure you want to continue?"),
            MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Apply Changes"));
        if (answer == MsgAnswer::Yes) {
            cues::applyActOrder(actList, zel::show());
            // Without a first cue in the chain there is no list to refresh and no current row to
            // look up.
            if (zel::show().cueList.at(0).nextCue != kEndOfChain) {
                cueListWindow()->UpdateCuelist();
                CuePositions& p = cuePositions();
                // currentCue is an index into cueList and is not changed here; only its row is
                // read afresh, once UpdateCuelist() has run.
                p.currentRow = zel::show().cueList.at(static_cast<std::size_t>(p.currentCue)).listRow;
            }
        }
    }
    // Reached on every answer: after a No the dialog closes too, and the arranged order is dropped
    // with it.
    closeDialog();
}

void actArrange::bCancel_Click() { closeDialog(); }

}  // namespace zel
