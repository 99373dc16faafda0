/*
 * Builds the list editor's window and keeps it matched to a SeqEdit, which owns the rows and the
 * state. A click or key travels from a widget's signal to a call on the editor; the outcome comes
 * back as the editor's signals, which redraw rows, selection, title and position. While the code
 * itself changes the list it sets drawing_, so that the list's selection signal is not taken for
 * the operator's choice. Positions and widths are laid out in twips and then adjusted to the
 * machine's font. Once built, the window takes in through onLoad what the editor already holds.
 * Closing is a request that the editor grants or refuses.
 */
#include "sequences/seqeditview.h"

#include "midi/mididefinitions.h"

#include "core/attempt.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "sequences/seqedit.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

namespace zel::sequences {

namespace {

// One column of the list. A width of 0 twips makes the constructor hide the column.
struct Column {
    const char* heading;
    int twips;
};
// The order is that of a row's cells, since setItemRow copies cell c into column c. fitListFont
// also looks up the laid-out widths here by column constant, so a column moved here must move in
// both other places.
const Column kColumns[kSeqColumns] = {
    {"Time (h:m:s:ms)", 1300}, {"Chan", 600}, {"Event", 1680}, {"Data 1", 660}, {"Data 2", 660},
    {"Comment", kCommentWide}, {"timefromzero", 0}, {"hr", 0}, {"min", 0}, {"sec", 0}, {"ms", 0}, {"msg", 0},
};

// One toolbar button. The position doubles as the command number that Toolbar1_ButtonClick
// switches on.
struct Button {
    int position;
    const char* name;
    const char* tip;
    QStyle::StandardPixmap icon;
};
// Positions must rise from entry to entry and stay within 1 to 10, the range that buttons_ and
// toolButton cover. The numbers left out (3, 6 and 9) become separators.
const Button kButtons[] = {
    {1, "New", "Clear List", QStyle::SP_FileIcon},
    {2, "Save", "Save Sequence As...", QStyle::SP_DialogSaveButton},
    {4, "Insert", "Insert Event", QStyle::SP_FileDialogNewFolder},
    {5, "Delete", "Delete Event", QStyle::SP_TrashIcon},
    {7, "MIDI Functions", "MIDI Functions", QStyle::SP_FileDialogContentsView},
    {8, "All Notes Off", "All Notes Off", QStyle::SP_MediaVolumeMuted},
    {10, "Exit", "Exit List Editor", QStyle::SP_DialogCloseButton},
};

QPushButton* pictureButton(QWidget* parent, const char* name, const char* tip, QStyle::StandardPixmap icon, int left,
                           int top) {
    auto* b = named(new QPushButton(parent), name, tip);
    b->setIcon(parent->style()->standardIcon(icon));
    place(b, left, top, 375, 255);
    return b;
}

// Starts from the widget's own font, so weight and style are kept and just the family and size
// change.
QFont smallArial(const QWidget* w, double points) {
    QFont f = w->font();
    f.setFamily(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    return f;
}

// Replaces the box's whole style sheet, so nothing of the previous colours has to be undone.
void colourPreview(QLineEdit* box, bool recording) {
    box->setStyleSheet(recording ? QStringLiteral("color: white; background-color: red;")
                                 : QStringLiteral("color: lime; background-color: black;"));
}

}  // namespace

// The controls get their starting values before any signal is connected, so those defaults do not
// reach the editor as commands. The fitting to the font comes last, because it needs every control
// in place.
SeqEditView::SeqEditView(SeqEdit* editor, QWidget* parent) : ToolWindow(WindowId::SeqEdit, parent), editor_(editor) {
    setWindowTitle(kEditorCaption);
    setFixedSize(px(7725), px(7725));

    Toolbar1 = named(new QToolBar(this), "Toolbar1");
    place(Toolbar1, 0, 0, 7725, 360);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setMovable(false);
    // The next free place on the toolbar. After Save at 2 it is 3, so Insert at 4 first adds one
    // separator for place 3 and then leaves 5 here.
    int next = 1;
    for (const Button& b : kButtons) {
        for (; next < b.position; ++next) Toolbar1->addSeparator();
        QAction* a = Toolbar1->addAction(style()->standardIcon(b.icon), QString());
        a->setObjectName(QString::fromLatin1(b.name));
        a->setToolTip(QString::fromLatin1(b.tip));
        // Captured by value, so each action keeps its own place after the loop has moved on.
        const int position = b.position;
        connect(a, &QAction::triggered, this, [this, position] { Toolbar1_ButtonClick(position); });
        // Indexed by place, which leaves the separators' entries null for toolButton to return.
        buttons_[position] = a;
        next = b.position + 1;
    }

    seqName = place(named(new QLineEdit(kUntitled, this), "seqName", "Name of Current Sequence"), 2880, 60, 2175, 255);
    seqName->setReadOnly(true);
    seqName->setFont(smallArial(seqName, 8.25));
    testSeq = pictureButton(this, "testSeq", "Play Sequence from Selection Onwards", QStyle::SP_MediaPlay, 5160, 60);
    stopTest = pictureButton(this, "stopTest", "Stop Sequence, Reset Selection to Start", QStyle::SP_MediaStop, 5640, 60);
    previewTimer =
        place(named(new QLineEdit(QStringLiteral("00.0"), this), "previewTimer", "Playback/Recording Position"), 6120,
              45, 855, 285);
    previewTimer->setAlignment(Qt::AlignCenter);
    previewTimer->setReadOnly(true);
    colourPreview(previewTimer, false);
    testPort = place(named(new QComboBox(this), "testPort", "Playback Output Port"), 7080, 45, 615, 285);
    testPort->setFont(smallArial(testPort, 6.75));
    testPort->addItems({QStringLiteral("A"), QStringLiteral("B")});

    generateSeq = place(named(new QPushButton(QStringLiteral("Generate..."), this), "generateSeq"), 0, 480, 1095, 255);
    seqGrid = place(named(new QCheckBox(QStringLiteral("Gridlines"), this), "seqGrid"), 1200, 480, 975, 255);
    seqGrid->setChecked(true);
    Label1 = place(named(new QLabel(QStringLiteral("Recording:"), this), "Label1"), 2160, 495, 975, 255);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    startInput = place(named(new QCheckBox(QStringLiteral("Start Record on Input"), this), "startInput",
                             "Waits for First MIDI data to trigger recording timer"),
                       3195, 495, 1860, 240);
    startInput->setChecked(true);
    recInp = pictureButton(this, "recInp", "Record live MIDI Sequence", QStyle::SP_DialogYesButton, 5160, 465);
    sourceCombo = place(named(new QComboBox(this), "sourceCombo", "MIDI Recording Source"), 5640, 450, 2055, 285);
    sourceCombo->setFont(smallArial(sourceCombo, 6.75));
    sourceCombo->addItem(QStringLiteral("MIDI Input"));

    seqList = place(named(new QTreeWidget(this), "seqList"), 0, 840, 7695, 6855);
    seqList->setColumnCount(kSeqColumns);
    seqList->setRootIsDecorated(false);
    // Lets Qt take one row's height for all of them instead of measuring each, which matters for a
    // long recording.
    seqList->setUniformRowHeights(true);
    seqList->setSelectionMode(QAbstractItemView::SingleSelection);
    // An item's index must stay equal to its row's index in the editor: drawRow, showSelection and
    // the selection handler all rely on it.
    seqList->setSortingEnabled(false);
    QStringList headings;
    for (const Column& c : kColumns) headings << QString::fromLatin1(c.heading);
    seqList->setHeaderLabels(headings);
    QHeaderView* header = seqList->header();
    // Otherwise the last visible column, Comment, would be stretched to the edge and ignore the
    // width the editor gives it.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 0; c < kSeqColumns; ++c) {
        seqList->setColumnWidth(c, px(kColumns[c].twips));
        // The data columns carry the rows' keys and bytes; they cannot be dragged open.
        if (kColumns[c].twips == 0) header->setSectionHidden(c, true);
    }
    // Mouse events over the rows go to the viewport, not to the tree widget, so the filter for the
    // right button has to sit here.
    seqList->viewport()->installEventFilter(this);

    // ---- Commands to the editor ----
    connect(testPort, &QComboBox::currentTextChanged, this, [this](const QString& p) { editor_->setTestPort(p); });
    connect(seqGrid, &QCheckBox::toggled, this, [this](bool on) { editor_->setGridLines(on); });
    connect(startInput, &QCheckBox::toggled, this, [this](bool on) { editor_->setStartOnInput(on); });
    connect(generateSeq, &QPushButton::clicked, this, [this] { editor_->openGenerator(); });
    connect(recInp, &QPushButton::clicked, this, [this] { editor_->startRecInput(); });
    // Play and Stop act on the press, the other buttons on the full click, so playback does not
    // wait for the mouse button to come up.
    connect(testSeq, &QPushButton::pressed, this, [this] { editor_->testPlay(); });
    connect(stopTest, &QPushButton::pressed, this, [this] { editor_->stopPressed(); });
    // selectRow counts from 1 and takes 0 for no selection, while the list counts from 0: the
    // first item is sent as 1. Changes made while drawing_ is set come from the editor's side and
    // are not sent back.
    connect(seqList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (drawing_) return;
        const QList<QTreeWidgetItem*> sel = seqList->selectedItems();
        editor_->selectRow(sel.isEmpty() ? 0 : seqList->indexOfTopLevelItem(sel.first()) + 1);
    });
    // Runs inside attempt because an exception must not escape from a slot into Qt's event loop.
    connect(seqList, &QTreeWidget::itemDoubleClicked, this, [this] { attempt([&] { editor_->editEvent(); }); });

    // ---- What the editor tells ----
    connect(editor_, &SeqEdit::rowsReset, this, [this] { drawRows(); });
    connect(editor_, &SeqEdit::rowsAppended, this, [this](int first) { appendRows(first); });
    connect(editor_, &SeqEdit::rowChanged, this, [this](int index) { drawRow(index); });
    connect(editor_, &SeqEdit::selectionChanged, this, [this](int index) { showSelection(index); });
    connect(editor_, &SeqEdit::titleChanged, seqName, &QLineEdit::setText);
    connect(editor_, &SeqEdit::commentWidthChanged, this,
            [this](int twips) { seqList->setColumnWidth(colComment, px(twips)); });
    connect(editor_, &SeqEdit::positionChanged, previewTimer, &QLineEdit::setText);
    connect(editor_, &SeqEdit::recordingChanged, this, [this](bool on) { showRecording(on); });
    connect(editor_, &SeqEdit::focusList, this, [this] { seqList->setFocus(); });
    connect(editor_, &SeqEdit::gridLinesChanged, this, [this](bool on) {
        // Without the blocker the box's toggled signal would call setGridLines again, from inside
        // the editor's own announcement of the change.
        const QSignalBlocker quiet(seqGrid);
        seqGrid->setChecked(on);
        // A style sheet for the items' borders takes over their whole
        // drawing, so the selection is drawn by it too.
        seqList->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                                   "border-bottom: 1px solid #d0d0d0; }"
                                                   "QTreeView::item:selected { background: palette(highlight); "
                                                   "color: palette(highlighted-text); }")
                                  : QString());
    });
    connect(editor_, &SeqEdit::testPortChanged, this, [this](const QString& p) {
        // Keeps setCurrentText from sending the same port back to the editor through
        // currentTextChanged.
        const QSignalBlocker quiet(testPort);
        testPort->setCurrentText(p);
    });
    connect(editor_, &SeqEdit::placeWindow, this, [this] { attempt([&] { centreChild(*this); }); });

    // Has to follow the creation of the controls and come before the sizes below are read.
    growToFitText(this);
    // The list and the toolbar span the window, however far its controls grew.
    seqList->resize(width() - px(30), seqList->height());
    Toolbar1->resize(width(), Toolbar1->height());
    // The name box starts where the toolbar's buttons end.
    const int buttonsEnd = Toolbar1->sizeHint().width();
    // When the buttons reach past the name box's left edge, that edge moves to their end and the
    // right edge stays about where it was. If this would leave less than 1200 twips, the box keeps
    // 1200 and runs on to the right instead.
    if (buttonsEnd > seqName->x()) {
        const int right = seqName->geometry().right();
        seqName->setGeometry(buttonsEnd, seqName->y(), std::max(right - buttonsEnd, px(1200)), seqName->height());
        // The 105 twips are the gap of the layout: the name box ends at 2880 + 2175 = 5055 and
        // Play starts at 5160. A positive result is how far the box now intrudes on that gap.
        const int overlap = seqName->geometry().right() + px(105) - testSeq->x();
        // The four controls move by the same amount, which keeps the distances between them.
        if (overlap > 0)
            for (QWidget* w : {static_cast<QWidget*>(testSeq), static_cast<QWidget*>(stopTest),
                               static_cast<QWidget*>(previewTimer), static_cast<QWidget*>(testPort)})
                w->move(w->x() + overlap, w->y());
        // The window has a fixed size, so the operator could not widen it to reach a port box
        // pushed over the edge.
        if (testPort->geometry().right() >= width()) setFixedSize(testPort->geometry().right() + px(30), height());
        // The window may just have become wider, so the toolbar is stretched once more.
        Toolbar1->resize(width(), Toolbar1->height());
    }
    fitListFont();
}

// Works in three steps: shrink the font until the sample texts fit, widen the columns that still
// fall short, then widen the event column for the longest status name. Columns can end up wider
// than laid out, but not narrower.
void SeqEditView::fitListFont() {
    // The columns keep their laid-out widths where the machine's font
    // allows: the list's font shrinks a little (to 7.5 points at least) to
    // show a whole time and event name; a column still too narrow grows.
    struct Sample {
        int column;
        const char* text;
    };
    // A wide text for each of the first five columns. Comment is left out because its width comes
    // from the editor.
    const Sample samples[] = {{colTime, "00:00:00:000"}, {colChan, "Chan"}, {colEvent, "Program Change"},
                              {colData1, "Data 1"},      {colData2, "Data 2"}};
    // Room beside the text: the style's margin on both sides, plus 10 pixels.
    const int pad = 2 * seqList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, seqList) + 10;
    const auto needed = [&](const QFont& f, const Sample& s) {
        return QFontMetrics(f).horizontalAdvance(QString::fromLatin1(s.text)) + pad;
    };
    const auto fits = [&](const QFont& f) {
        for (const Sample& s : samples)
            if (needed(f, s) > px(kColumns[s.column].twips)) return false;
        return true;
    };
    // The size falls in quarter points: from 9 it takes at most six steps to 7.5, where the loop
    // ends even if a text is still too wide. A font sized in pixels reports -1 points and so is
    // left as it is.
    QFont f = seqList->font();
    while (!fits(f) && f.pointSizeF() > 7.5) f.setPointSizeF(f.pointSizeF() - 0.25);
    seqList->setFont(f);
    for (const Sample& s : samples)
        seqList->setColumnWidth(s.column, std::max(px(kColumns[s.column].twips), needed(f, s)));
    // The event column holds the longest name a row can carry whole (a
    // recorded "Polyphonic Aftertouch" among them), whatever the font.
    int longest = 0;
    const QFontMetrics metrics(f);
    // A MIDI status byte has its high bit set, so the names to measure run from 0x80 to 0xFF.
    for (int status = 0x80; status <= 0xFF; ++status)
        longest = std::max(longest, metrics.horizontalAdvance(MIDIDefinitions::statusName(status)));
    // Starts from the width just set, so the room found for the sample text is not lost when the
    // status names are shorter.
    seqList->setColumnWidth(colEvent, std::max(seqList->columnWidth(colEvent), longest + pad));
}

void SeqEditView::onLoad() {
    // The window shows what the editor holds (a load before this window existed).
    seqName->setText(editor_->state().seqTitle.isEmpty() ? kUntitled : editor_->state().seqTitle);
    {
        // The port comes from the editor, so it must not be sent back there as a new choice.
        const QSignalBlocker quiet(testPort);
        testPort->setCurrentText(editor_->state().testPort);
    }
    // The editor keeps this width in twips, like the layout.
    seqList->setColumnWidth(colComment, px(editor_->commentWidth()));
    previewTimer->setText(editor_->positionText());
    seqGrid->setChecked(editor_->gridLines());
    // setChecked gives no signal when the box already has that value, as on a first load with
    // gridlines on, and the list would then have no style sheet. Emitting the editor's signal runs
    // the handler that sets it in either case.
    emit editor_->gridLinesChanged(editor_->gridLines());
    startInput->setChecked(editor_->startOnInput());
    // Comes after the column widths are set, and also brings back the editor's selection.
    drawRows();
}

void SeqEditView::onUnload() { editor_->unloadWindow(); }

void SeqEditView::closeEvent(QCloseEvent* event) {
    // The editor decides: it unloads this window when the close goes through.
    event->ignore();
    // The event is already ignored, so a request that fails or is refused leaves the window open
    // with its list.
    attempt([this] { editor_->closeRequest(); });
}

// The range test guards the array; the separators' places pass it and give the null stored there.
QAction* SeqEditView::toolButton(int position) const {
    return position >= 1 && position <= 10 ? buttons_[position] : nullptr;
}

// The numbers are the positions in kButtons. A separator's place, or a number outside the toolbar,
// does nothing.
void SeqEditView::Toolbar1_ButtonClick(int position) {
    switch (position) {
    case 1: editor_->clearSequenceAsk(); break;
    case 2: editor_->saveSeq(); break;
    case 4: editor_->insertEvent(); break;
    case 5: editor_->deleteEvent(); break;
    case 7: editor_->openFunctions(); break;
    case 8: editor_->allNotesOff(); break;
    case 10: editor_->exitEditor(); break;
    default: break;
    }
}

// A right click auditions an event on the release. The event is not consumed, so the list still
// handles it as usual.
bool SeqEditView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == seqList->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        attempt([this] { editor_->auditionEvent(); });
    return ToolWindow::eventFilter(watched, event);
}

// ---- Drawing the rows ---------------------------------------------------------------------------

void SeqEditView::setItemRow(QTreeWidgetItem* item, int index) {
    // The index is used unchecked, so it must be a row the editor holds at this moment.
    const SeqRow& row = editor_->rows()[static_cast<std::size_t>(index)];
    // Fills the hidden data columns too, so each item carries its row's full set of cells.
    for (int c = 0; c < kSeqColumns; ++c) item->setText(c, row.cells[static_cast<std::size_t>(c)]);
    // An item can be redrawn after its event type has changed, so a type without a colour must
    // clear the old one. The empty value gives the text back its default colour.
    if (const std::optional<EventColour> colour = eventColour(row[colEvent]))
        item->setForeground(colEvent, QColor(colour->red, colour->green, colour->blue));
    else
        item->setData(colEvent, Qt::ForegroundRole, QVariant());
}

// Rebuilds the whole list. drawing_ goes up before clear(), because losing the selected item would
// otherwise tell the editor that nothing is selected.
void SeqEditView::drawRows() {
    drawing_ = true;
    seqList->setUpdatesEnabled(false);
    seqList->clear();
    // The items are built outside the list and added in one call, which costs far less than
    // inserting them singly into a long list.
    QList<QTreeWidgetItem*> items;
    items.reserve(editor_->rowCount());
    for (int i = 0; i < editor_->rowCount(); ++i) {
        auto* item = new QTreeWidgetItem;
        setItemRow(item, i);
        items.append(item);
    }
    seqList->addTopLevelItems(items);
    seqList->setUpdatesEnabled(true);
    drawing_ = false;
    // Comes last, since the selected item must exist again before it can be shown.
    showSelection(editor_->state().selected);
}

// Adds only rows that have no item yet: with first at 5 and 7 items already in the list, it starts
// at 7. A row announced twice is therefore not shown twice, but rows already drawn are not
// refreshed here.
void SeqEditView::appendRows(int first) {
    drawing_ = true;
    for (int i = std::max(first, seqList->topLevelItemCount()); i < editor_->rowCount(); ++i) {
        auto* item = new QTreeWidgetItem(seqList);
        setItemRow(item, i);
    }
    drawing_ = false;
}

// topLevelItem gives null for an index outside the list, so a change to a row not yet drawn is
// passed over.
void SeqEditView::drawRow(int index) {
    if (QTreeWidgetItem* item = seqList->topLevelItem(index)) setItemRow(item, index);
}

// Takes the editor's index, counted from 0 with -1 for none. An index past the last item also
// clears the selection.
void SeqEditView::showSelection(int index) {
    drawing_ = true;
    if (QTreeWidgetItem* item = index >= 0 ? seqList->topLevelItem(index) : nullptr) {
        seqList->setCurrentItem(item);
        item->setSelected(true);
        seqList->scrollToItem(item);
    } else {
        seqList->clearSelection();
    }
    drawing_ = false;
}

void SeqEditView::showRecording(bool on) {
    colourPreview(previewTimer, on);
    // A take armed or running is ended by Stop alone: Record again would
    // offer to clear it, Play would play over it.
    recInp->setEnabled(!on);
    testSeq->setEnabled(!on);
}

}  // namespace zel::sequences
