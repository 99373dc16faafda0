/*
 * Draws the sequence manager's list, buttons and assignment labels, and passes clicks to the
 * engine with the selected row's library position. Data comes back through two signals:
 * listChanged refills the list and assignChanged rewrites the labels. The view holds no copy of
 * the library beyond the item texts, and the position travels as text in a hidden column. It
 * registers with the engine at the end of its constructor and withdraws in its destructor, while
 * closing_ keeps a close from being reported twice.
 */
#include "sequences/seqmanagerview.h"

#include "core/attempt.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace zel::sequences {

namespace {

// Outer width in twips; less the frame's 90 it gives an inner width of 6780.
constexpr int kManagerWidthTwips = 6870;
// What the frame and caption take of the laid-out outer size.
constexpr int kFrameTwips = 90;
constexpr int kCaptionTwips = 405;

// The order must match the header labels and the strings fillList puts into an item. A column
// moved in one place alone would make selectedIndex read the wrong text.
enum ManagerColumn { colTitle, colTempo, colSize, colModified, colIndex };

QLabel* boldLabel(QWidget* parent, const char* name) {
    auto* l = named(new QLabel(parent), name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

SeqManagerView::SeqManagerView(SeqManager& engine, QWidget* parent)
    : ToolWindow(WindowId::seqManager, parent), engine_(engine) {
    setWindowTitle(QStringLiteral("MIDI Sequence Manager"));
    place(new QLabel(QStringLiteral("Sequences currently Loaded into memory:"), this), 120, 120, 3135, 255);
    seqList = place(named(new QTreeWidget(this), "seqList"), 120, 480, 6615, 3300);
    seqList->setColumnCount(5);
    seqList->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Tempo"), QStringLiteral("Size"),
                              QStringLiteral("Modified"), QStringLiteral("Array Index")});
    seqList->setRootIsDecorated(false);
    seqList->setSelectionMode(QAbstractItemView::SingleSelection);
    seqList->setColumnWidth(colTitle, px(2200));
    seqList->setColumnWidth(colSize, px(1200));
    seqList->setColumnWidth(colModified, px(1900));
    // The position is the list's own key: never shown, never dragged open.
    seqList->setColumnHidden(colIndex, true);
    QPalette pal = seqList->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    seqList->setPalette(pal);

    openSeq = place(named(new QPushButton(QStringLiteral("Open"), this), "openSeq", "Open ZMS file"), 120, 3960, 1215, 375);
    deleteSequence = place(named(new QPushButton(QStringLiteral("Remove"), this), "deleteSequence",
                                 "Remove selected from memory"),
                           2520, 3960, 855, 375);
    editSeqBut = place(named(new QPushButton(QStringLiteral("Edit"), this), "editSeqBut", "Edit selected MIDI Sequence"),
                       3600, 3960, 855, 375);
    recordNew = place(named(new QPushButton(QStringLiteral("Record New"), this), "recordNew",
                            "Create New MIDI Sequence"),
                      5520, 3960, 1215, 375);

    auto* line = place(new QFrame(this), 120, 4560, 6600, 15);
    line->setFrameShape(QFrame::HLine);
    place(new QLabel(QStringLiteral("Player:"), this), 120, 4680, 555, 255);
    place(new QLabel(QStringLiteral("Cue:"), this), 960, 4680, 420, 255);
    place(new QLabel(QStringLiteral("Current Sequence:"), this), 2160, 4680, 1440, 255);
    playerDisp = place(boldLabel(this, "playerDisp"), 675, 4680, 255, 255);
    CueDisp = place(boldLabel(this, "CueDisp"), 1380, 4680, 735, 255);
    curSeq = place(boldLabel(this, "curSeq"), 3600, 4680, 3135, 255);
    addToSeq = place(named(new QPushButton(QStringLiteral("Add Sequence"), this), "addToSeq",
                           "Add selected MIDI sequence to specified Player"),
                     120, 5040, 1575, 375);
    remSeq = place(named(new QPushButton(QStringLiteral("Remove Sequence"), this), "remSeq",
                         "Remove sequence from specified Player"),
                   2160, 5040, 1575, 375);
    Command8 = place(named(new QPushButton(QStringLiteral("Cancel"), this), "Command8", "Unload Sequence Manager"),
                     5640, 5040, 1095, 375);

    // The handlers ask for the selection at the moment of the click, so a list refilled in between
    // cannot hand over an old position.
    connect(openSeq, &QPushButton::clicked, this, [this] { engine_.opensequenceBut(); });
    connect(deleteSequence, &QPushButton::clicked, this, [this] { engine_.deleteSequence(selectedIndex()); });
    connect(editSeqBut, &QPushButton::clicked, this, [this] { engine_.editSeqBut(selectedIndex()); });
    connect(recordNew, &QPushButton::clicked, this, [this] { engine_.recordNew(); });
    connect(addToSeq, &QPushButton::clicked, this, [this] { engine_.addToSeq(selectedIndex()); });
    connect(remSeq, &QPushButton::clicked, this, [this] { engine_.remSeq(); });
    connect(Command8, &QPushButton::clicked, this, [this] { engine_.cancel(); });
    connect(seqList, &QTreeWidget::itemDoubleClicked, this, [this] { engine_.listDblClick(selectedIndex()); });
    connect(&engine_, &SeqManager::listChanged, this, [this] { fillList(); });
    connect(&engine_, &SeqManager::assignChanged, this, [this] { showAssignment(); });

    // The laid-out sizes are outer ones: the caption and frame come off.
    setFixedSize(px(kManagerWidthTwips - kFrameTwips), px(kAssignHeightTwips - kCaptionTwips));
    growToFitText(this);
    // What the fitting added is measured against the assign mode's size and kept, because
    // placeForMode computes its sizes afresh and would otherwise cut off the grown texts.
    grownBy_ = QSize(width() - px(kManagerWidthTwips - kFrameTwips), height() - px(kAssignHeightTwips - kCaptionTwips));
    // Needs grownBy_, so it follows the measurement above.
    placeForMode(engine_.heightTwips());
    // Registered last, when the widgets and sizes that placeForMode relies on exist.
    engine_.setWindow(this);
}

// The engine tests its pointer before use, so clearing it keeps open and close from calling a
// destroyed window.
SeqManagerView::~SeqManagerView() { engine_.setWindow(nullptr); }

void SeqManagerView::onLoad() {
    // Fills the list indirectly: the engine rebuilds its rows and emits listChanged, which runs
    // fillList. The labels have no such round trip and are drawn directly.
    engine_.updateSeqList();
    showAssignment();
}

void SeqManagerView::fillList() {
    // Clearing also drops the selection, so selectedIndex gives 0 until a row is picked again.
    seqList->clear();
    // The tree passed as parent owns the items and deletes them at the next clear. Position 12 is
    // stored as the text "12" and turned back into a number by selectedIndex.
    for (const SeqListRow& r : engine_.rows())
        new QTreeWidgetItem(seqList, {r.title, r.tempo, r.size, r.modified, QString::number(r.index)});
    seqList->setColumnWidth(colTempo, px(engine_.tempoWidthTwips()));
    // The date is shown whole, however wide the font writes it.
    int widest = px(1900);
    // The column starts at 1900 twips and grows to the widest date plus 12 pixels: a text 150
    // pixels wide asks for 162.
    const QFontMetrics fm(seqList->font());
    for (int i = 0; i < seqList->topLevelItemCount(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(seqList->topLevelItem(i)->text(colModified)) + 12);
    seqList->setColumnWidth(colModified, widest);
}

void SeqManagerView::showAssignment() {
    playerDisp->setText(QString::number(engine_.assignPlayer()));
    CueDisp->setText(engine_.assignCueNumber());
    curSeq->setText(engine_.curSeq());
}

int16_t SeqManagerView::selectedIndex() const {
    const QTreeWidgetItem* item = seqList->currentItem();
    // An item can be current without being selected, so both are tested. The 0 returned here is
    // what the engine's methods treat as no choice.
    if (!item || !item->isSelected()) return 0;
    return static_cast<int16_t>(item->text(colIndex).toInt());
}

// The height alone switches the modes. Before the fitting's growth, library mode leaves 4920 - 405
// = 4515 twips, which ends above the separator at 4560 and so hides the assignment area; assign
// mode leaves 5580, below the last buttons' edge at 5415. The growth is added to the laid-out size
// and not to the current one, so repeated calls do not enlarge the window.
void SeqManagerView::placeForMode(int heightTwips) {
    setFixedSize(px(kManagerWidthTwips - kFrameTwips) + grownBy_.width(), px(heightTwips - kCaptionTwips) + grownBy_.height());
    attempt([this] { centreChild(*this); });
}

void SeqManagerView::closeWindow() {
    // Set before closing, so that a closeEvent caused by the next call does not report to the
    // engine, whose close calls windowClosed itself.
    closing_ = true;
    closeDialogWindow(*this);
}

void SeqManagerView::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    engine_.updateSeqList();
    showAssignment();
}

void SeqManagerView::changeEvent(QEvent* event) {
    ToolWindow::changeEvent(event);
    // The event also arrives when the window is disabled; coming forward then would put a frozen
    // window on top.
    if (event->type() != QEvent::EnabledChange || !isEnabled()) return;
    // Inside an MDI area the subwindow frame has to be activated, and a hidden frame is left
    // alone. Without such a frame the window raises itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea()) {
        if (frame->isVisibleTo(frame->mdiArea())) frame->mdiArea()->setActiveSubWindow(frame);
    } else if (isVisible()) {
        raise();
        activateWindow();
    }
}

void SeqManagerView::closeEvent(QCloseEvent* event) {
    // The close box: the same close as Cancel's.
    if (!closing_) {
        // Set first, so that closing the dialog below cannot enter this branch a second time.
        closing_ = true;
        engine_.windowClosed();
        closeDialogWindow(*this);
    }
    event->accept();
}

}  // namespace zel::sequences
