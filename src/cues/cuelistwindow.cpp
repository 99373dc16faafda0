/*
 * Builds the cue list window, fills its rows from the show and keeps its current, selected and
 * standby marks in step with the cue positions. The constructor makes the controls; onLoad then
 * attaches the display to the engine, sizes the window and writes the rows. Rows come from a walk
 * along the chain of cues, and each cue written records its row number in listRow, by which later
 * calls find it again. Expanded rows are counted in the same numbering, so switching the view
 * rebuilds the list and then restores marks and selection. Sizes are reckoned in twips of the
 * outer frame, which is the work area's subwindow when there is one and the window itself
 * otherwise.
 */
#include "cues/cuelistwindow.h"
#include "core/mainwindowbase.h"
#include "core/commandtable.h"
#include "core/twips.h"
#include "core/win.h"
#include "api/iexpandedview.h"
#include "core/attempt.h"
#include "core/colour.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "api/imidicontrol.h"
#include "core/windowregistry.h"
#include "cues/clistdisplay.h"
#include "cues/engine/cuelistengine.h"
#include "cues/cuekeys.h"
#include "cues/engine/goengine.h"
#include "cues/listviewsizing.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace zel {

namespace {

// The main window carries Save Show As; the list asks for it through its
// command and says so when it could not run.
void askSaveAs() {
    attempt([] {
        if (!commands().run(Cmd::mnuSaveas)) throw std::runtime_error("Save Show As could not be run");
    });
}

// The data role on column 0 that holds a row's key. It mirrors the entry in keys_, so setRowKey
// can find and drop the old entry when a row changes its key.
constexpr int kKeyRole = Qt::UserRole;

// The MIDI Command window's program change for the mixer, for the Mem column.
QString getMixerPC(int16_t cue) { return win<IMIDIControl>().getMixerPC(cue); }

void setMenuTick(Cmd item, bool on) { commands().setTicked(item, on); }

// Does nothing while no main window is loaded, since the menu belongs to that window.
void setCueMenuEnabled(bool on) {
    if (MainWindowBase* main = registry().loadedMainWindow()) MainWindowBase::setMenuEnabled(main->mnuCue, on);
}

// Grid lines between the cells when the setting asks for them.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by applyListAppearance and read at each paint. Changing it repaints nothing by itself,
    // which is why applySettings updates the viewport afterwards.
    bool grid = false;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // The cell has been painted by now, so the lines lie on top of its background and
        // selection colour.
        if (!grid) return;
        // The view uses one painter for many cells; without save and restore the grey pen would
        // carry over into the next one.
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        // A cell draws just its bottom and right edges. Its neighbours above and to the left
        // supply the other two, so no line is doubled.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The parent owns the box. It is read-only because these boxes show state that is set from code.
QLineEdit* textBox(QWidget* parent, const char* name, const QFont& font, const QString& text, bool centred) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFont(font);
    if (centred) box->setAlignment(Qt::AlignCenter);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

QFont fontOf(const char* family, double points, bool bold = false) {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace

// An engine passed in stays the caller's and must outlive the window, because the destructor still
// calls it.
clist::clist(CueListEngine* engine) : ToolWindow(WindowId::clist), engine_(engine) {
    // Where the cue list's id carries another component (a test's stand-in),
    // the window draws an engine of its own.
    if (!engine_) {
        ownEngine_ = std::make_unique<CueListEngine>();
        engine_ = ownEngine_.get();
    }
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    buildControls();
}

// display_ exists once onLoad has got that far, so a window that was never loaded has nothing to
// detach. The engine must let go of the view here, before the members are destroyed, or it would
// keep a pointer to a dead display.
clist::~clist() {
    if (display_) engine_->detachView(display_.get());
}

CueListEngine& clist::engine() const { return *engine_; }

GoEngine& clist::goEngine() const { return engine_->goEngine(); }

// The numbers given to place are left, top, width and height in twips, so the controls keep their
// proportions to the frame sizes that Form_Resize works with.
void clist::buildControls() {
    showname = textBox(this, "showname", fontOf("Arial", 11.25), QStringLiteral("<showname>"), false);
    place(showname, 0, 120, 3495, 330);
    Label1 = label(this, "Label1", QStringLiteral("File Modified:"));
    place(Label1, 3720, 180, 975, 255);
    Label1->setWordWrap(false);  // one line, however wide the font draws it
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    lastsave = textBox(this, "lastsave", fontOf("Arial", 11.25), QString(), true);
    place(lastsave, 4800, 120, 2655, 330);
    Label6 = label(this, "Label6", QStringLiteral("Current Cue:"));
    place(Label6, 0, 600, 735, 495);
    currentcue = textBox(this, "currentcue", fontOf("Arial", 12, true), QStringLiteral("0.0"), true);
    place(currentcue, 600, 600, 975, 375);
    AddCue = button(this, "AddCue", QStringLiteral("+"), QStringLiteral("Add New Cue at End Of List"));
    place(AddCue, 1680, 600, 615, 375);
    connect(AddCue, &QPushButton::clicked, this, [this] { AddCue_Click(); });
    InsertCue = button(this, "InsertCue", QStringLiteral("+>"), QStringLiteral("Insert New Cue after Selected Cue"));
    place(InsertCue, 2400, 600, 615, 375);
    connect(InsertCue, &QPushButton::clicked, this, [this] { InsertCue_Click(); });
    DeleteCue = button(this, "DeleteCue", QStringLiteral("x"), QStringLiteral("Delete Selected Cue"));
    place(DeleteCue, 3120, 600, 615, 375);
    Label7 = label(this, "Label7", QStringLiteral("Selected Cue:"));
    place(Label7, 3960, 600, 735, 495);
    SelectedCue = textBox(this, "SelectedCue", fontOf("Arial", 12), QStringLiteral("0.0"), true);
    place(SelectedCue, 4680, 600, 975, 375);
    linkLabel = label(this, "linkLabel", QStringLiteral("Link Time:"));
    place(linkLabel, 5760, 600, 495, 495);
    linktime = textBox(this, "linktime", fontOf("Arial", 12), QStringLiteral("0"), true);
    place(linktime, 6240, 600, 975, 375);
    linkUp = button(this, "linkUp", QStringLiteral("+"), QString());
    linkUp->setFont(fontOf("Arial Black", 9));
    linkUp->setEnabled(false);
    place(linkUp, 7200, 600, 255, 195);
    linkDown = button(this, "linkDown", QStringLiteral("-"), QString());
    linkDown->setFont(fontOf("Arial Black", 8.25, true));
    linkDown->setEnabled(false);
    place(linkDown, 7200, 795, 255, 180);
    linkprog = new QProgressBar(this);
    linkprog->setObjectName(QStringLiteral("linkprog"));
    linkprog->setTextVisible(false);
    linkprog->setValue(0);
    place(linkprog, 0, 1080, 7455, 180);

    cuelistlv = new QTreeWidget(this);
    cuelistlv->setObjectName(QStringLiteral("cuelistlv"));
    cuelistlv->setColumnCount(cues::kColumnCount);
    QStringList headers;
    for (int c = 0; c < cues::kColumnCount; ++c) headers << cues::columnHeader(c);
    cuelistlv->setHeaderLabels(headers);
    cuelistlv->setRootIsDecorated(false);
    cuelistlv->setUniformRowHeights(true);
    cuelistlv->setAllColumnsShowFocus(true);
    cuelistlv->setSelectionBehavior(QAbstractItemView::SelectRows);
    cuelistlv->setSelectionMode(QAbstractItemView::SingleSelection);
    cuelistlv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cuelistlv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not own its delegate, so the list is also made its parent. applyListAppearance
    // casts the delegate back to GridDelegate without a check; a delegate of another type must not
    // be set here without changing that cast.
    cuelistlv->setItemDelegate(new GridDelegate(cuelistlv));
    QHeaderView* header = cuelistlv->header();
    // Form_Resize shares out the width itself and gives the rest to the description column; a
    // stretching last section would upset that sum.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    // With the style's own minimum, narrow columns would be widened beyond the widths Form_Resize
    // computes for them.
    header->setMinimumSectionSize(0);
    header->resizeSection(cues::colArraypos, 0);
    // The column clicked does not matter: a click on any header switches between the plain and the
    // expanded view.
    connect(header, &QHeaderView::sectionClicked, this, [this](int) { onColumnClick(); });
    place(cuelistlv, 0, 1320, 7455, 5940);
    // The window hands its focus to the list, where the keys of the show
    // (Space, Backspace, Escape) are read; the boxes above it only show.
    setFocusProxy(cuelistlv);

    cuestatus = new QStatusBar(this);
    cuestatus->setObjectName(QStringLiteral("cuestatus"));
    cuestatus->setSizeGripEnabled(false);
    // Widths in twips, matched by index with the texts below. statusPanels must not have more
    // entries than these two arrays.
    const std::array<int, 3> widths = {2200, 2500, 2500};
    const std::array<const char*, 3> texts = {cues::kStatusCueInitial, cues::kStatusTriggerInitial,
                                              cues::kStatusNextInitial};
    for (std::size_t i = 0; i < statusPanels.size(); ++i) {
        statusPanels[i] = new QLabel(QString::fromLatin1(texts[i]), cuestatus);
        statusPanels[i]->setMinimumWidth(px(widths[i]));
        cuestatus->addWidget(statusPanels[i]);
    }
    // Docked at the bottom: the only control a layout places.
    cuestatus->setFixedHeight(px(285));
    // The stretch takes all the spare height, which keeps the status bar at the bottom edge as the
    // window grows. The other controls are not in the layout and stay where place put them.
    auto* dock = new QVBoxLayout(this);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->addStretch(1);
    dock->addWidget(cuestatus);
}

// ---- Window events -----------------------------------------------------------

void clist::onLoad() {
    // The order matters: the display is attached before UpdateCuelist writes the rows, and the
    // number boxes are filled after it because they read the finished current row.
    try {
        listviewsizing::lockHiddenColumns(cuelistlv);

        connect(linkUp, &QPushButton::clicked, this, [this] { goEngine().countdown().linkUpClick(); });
        connect(linkDown, &QPushButton::clicked, this, [this] { goEngine().countdown().linkDownClick(); });
        // Here the timer gets just its interval, 20 ms; loading the window does not start it.
        scrollTmr = platform().timers().createPeriodic();
        scrollTmr->setInterval(20);
        cueKeys_ = std::make_unique<CueKeys>(*this);
        installEditing();
        // From here the engine draws on this window.
        display_ = std::make_unique<ClistDisplay>(*this);
        engine_->attachView(display_.get());

        // The width asked for is below the least width, so the Form_Resize that follows raises it:
        // 7110 is not above 7605, and the window ends up 7605 twips wide. The height of 7950 stays
        // unless the list font is very large.
        resizeOuterTwips(7110, 7950);
        Form_Resize();

        applyListAppearance();

        lastsave->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        showname->setText(zel::show().showTitle);

        UpdateCuelist();

        // UpdateCuelist reports its failures without throwing, so the current row may be missing
        // here. The boxes then become empty instead of the load failing.
        const QTreeWidgetItem* current = row(cuePositions().currentRow);
        const QString number = current ? current->text(cues::colCueNo) : QString();
        currentcue->setText(number);
        SelectedCue->setText(number);

        // Rows are dragged only while Shift is held; the key handler switches
        // dragging on and off. Otherwise the start-up switches it on.
        if (settings().optionsHoldShift) cuelistlv->setDragEnabled(false);
    } catch (...) {
        // The registry discards a window whose load failed, so the cue list
        // stays marked as not loaded.
        declarations::showError(QStringLiteral("clist form_load"), QStringLiteral("Unable to create default view"),
                                QStringLiteral("Cuelist"));
        // The error must go on to the registry after the message; swallowing it would leave a
        // half-built window counted as loaded.
        throw;
    }
}

void clist::onUnload() { unloadSteps(); }

// The two menu steps run in separate attempts, so a failure to disable the Cue menu does not keep
// the tick from being removed.
void clist::unloadSteps() {
    registry().setWindowShown(WindowId::clist, false);
    attempt([] { setCueMenuEnabled(false); });
    attempt([] { setMenuTick(Cmd::mnuCuelist, false); });
}

void clist::closeEvent(QCloseEvent* event) {
    // At the exit the main window asks every child before any goes: the list
    // agrees and stays as it is, so a child that refuses leaves it running.
    // Its unload does the rest.
    if (registry().appClosing) {
        event->accept();
        return;
    }
    // Otherwise closing only hides the window: it keeps its rows, the
    // positions and a running countdown until the program itself closes.
    attempt([] { registry().hideWindow(WindowId::clist); });
    attempt([] { setMenuTick(Cmd::mnuCuelist, false); });
    attempt([] { setCueMenuEnabled(false); });
    // Refusing the close is what leaves the window and its rows in being; the hiding itself was
    // done by the registry above.
    event->ignore();
}

namespace {
// A QPointer turns null when the window is destroyed, so a discarded list is not handed out as a
// dangling pointer.
QPointer<clist>& adoptedList() {
    static QPointer<clist> list;
    return list;
}
}  // namespace

void adoptCueList(clist* list) { adoptedList() = list; }

// Returns null when no list has been adopted or the adopted one is gone, so the result needs a
// check before use.
clist* cueListWindow() {
    // Loads the window on first use; its factory adopts it.
    registry().window(WindowId::clist);
    return adoptedList().data();
}

void showCueList() {
    registry().showWindow(WindowId::clist);
    attempt([] { setMenuTick(Cmd::mnuCuelist, true); });
    attempt([] { setCueMenuEnabled(true); });
}

namespace {

// The expanded view is switched by its menu item and by a header click;
// in a program without it neither may switch it.
bool expandedViewBuilt() { return registry().component(WindowId::expandedView) != nullptr; }

}  // namespace

// Sets font, background and grid flag but leaves the column widths alone. Those depend on the font
// size, so a caller that changes the font follows up with Form_Resize, as applySettings does.
void clist::applyListAppearance() {
    const RegistrySettings& s = settings();
    QFont font(s.cuelistfont);
    font.setPointSize(s.cuelistsize);
    font.setBold(s.cuelistbold);
    font.setItalic(s.cuelistitalic);
    cuelistlv->setFont(font);
    QPalette pal = cuelistlv->palette();
    pal.setColor(QPalette::Base, colourFromShow(s.cuelistBackground));
    cuelistlv->setPalette(pal);
    static_cast<GridDelegate*>(cuelistlv->itemDelegate())->grid = s.optionsCueGrid;
}

// A top-level window's size() leaves out its title bar and borders, so frameGeometry is taken
// there. A subwindow in the work area draws its own frame inside its size(), which is therefore
// already the outer size.
QSize clist::outerSizeTwips() const {
    const QWidget* frame = qobject_cast<const QMdiSubWindow*>(parentWidget());
    if (!frame) frame = this;
    const QSize size = frame->isWindow() ? frame->frameGeometry().size() : frame->size();
    return {twips(size.width()), twips(size.height())};
}

// The counterpart of outerSizeTwips. resize() on a top-level window sets the inner size, so the
// frame's share is taken off first: for an outer width of 507 pixels and borders of 16 in all, the
// call asks for 491.
void clist::resizeOuterTwips(int width, int height) {
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame) frame = this;
    QSize extra;
    if (frame->isWindow()) extra = frame->frameGeometry().size() - frame->size();
    frame->resize(px(width) - extra.width(), px(height) - extra.height());
}

void clist::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // Form_Resize may resize this very window, which brings control back here. The flag stops it
    // from starting again inside itself.
    if (!resizing_) Form_Resize();
}

// Can be called repeatedly: without a recorded size, or outside a subwindow, it does nothing.
void clist::applyFrameSize() {
    if (!frameSizeTwips_.isValid() || !qobject_cast<QMdiSubWindow*>(parentWidget())) return;
    const QSize size = frameSizeTwips_;
    // The size is cleared before it is used, so the queued call and the one on the Show event
    // apply it once between them, and a later show does not undo a size the user has chosen since.
    frameSizeTwips_ = QSize();
    resizeOuterTwips(size.width(), size.height());
    Form_Resize();
}

bool clist::event(QEvent* event) {
    // The work area wraps the window in a frame after the load has sized it:
    // the frame takes over that size as its own outer size.
    if (event->type() == QEvent::ParentChange && qobject_cast<QMdiSubWindow*>(parentWidget()))
        frameSizeTwips_ = QSize(twips(width()), twips(height()));
    const bool result = ToolWindow::event(event);
    // The parent change arrives in the middle of the reparenting, so the resize is queued until
    // the event loop runs again. If the window is shown before that, the Show event below applies
    // the size first and the queued call finds none left.
    if (event->type() == QEvent::ParentChange && frameSizeTwips_.isValid())
        QMetaObject::invokeMethod(this, [this] { applyFrameSize(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Show) applyFrameSize();
    return result;
}

// The appearance comes first because Form_Resize derives the least height and the column widths
// from the new font settings. The viewport update makes a changed grid setting visible.
void clist::applySettings() {
    applyListAppearance();
    cuelistlv->setDragEnabled(!settings().optionsHoldShift);
    cuelistlv->viewport()->update();
    Form_Resize();
}

void clist::Form_Resize() {
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame) frame = this;
    // A minimised frame has only a stub of a size; applying the least size to it would blow it up
    // again.
    if (frame->isMinimized()) return;
    // Stays set until the last line, so the resizes made below do not re-enter through
    // resizeEvent. An early return added after this point must reset it, or the window would stop
    // following its size.
    resizing_ = true;
    const double fontSize = cuelistlv->font().pointSizeF();
    // The least height grows with the list font: at 10 points it is 2505 + 1000 = 3505 twips.
    const int minHeight = static_cast<int>(std::lround(2505 + 100 * fontSize));
    // In the work area the frame itself holds the least size the two rules
    // below keep (the first whole pixel they leave as it is), so it refuses
    // a smaller place (a drag, Tile, Cascade) instead of taking it and being
    // made larger again here.
    attempt([&] {
        // The two roundings differ because the rules below do. The width rule still acts at
        // exactly 7605, so one pixel is added: at 15 twips a pixel, 7605 / 15 + 1 = 508. The
        // height rule acts only below minHeight, so rounding up is enough: 3505 gives 234 pixels,
        // or 3510 twips.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
            sub->setMinimumSize(7605 / kTwipsPerPixel + 1, (minHeight + kTwipsPerPixel - 1) / kTwipsPerPixel);
    });
    attempt([&] {
        const QSize outer = outerSizeTwips();
        if (outer.height() < minHeight) resizeOuterTwips(outer.width(), minHeight);
    });
    attempt([&] {
        const QSize outer = outerSizeTwips();
        if (outer.width() <= 7605) resizeOuterTwips(7605, outer.height());
    });
    // Read again, because either rule above may have changed the size.
    const QSize outer = outerSizeTwips();
    // Of the 2100 twips taken off the height, 1320 are the space above the list; the rest leaves
    // room for the status bar and the frame. The max keeps a very small window from giving a
    // negative size.
    attempt([&] { cuelistlv->resize(std::max(0, px(outer.width() - 135)), std::max(0, px(outer.height() - 2100))); });
    attempt([&] {
        const RegistrySettings& st = settings();
        // Column widths grow with the font size and with the factor set for the column. At size 10
        // and factor 1 the cue number column is 870 twips wide; a factor of 0 closes the column.
        const int s = st.cuelistsize;
        QHeaderView* header = cuelistlv->header();
        header->resizeSection(cues::colMarker, px(22.0 * s));
        header->resizeSection(cues::colCueNo, px(87.0 * s * st.colCue));
        header->resizeSection(cues::colLink, px(87.0 * s * st.colLink));
        header->resizeSection(cues::colArraypos, 0);
        header->resizeSection(cues::colTime, px(65.0 * s * st.colTime));
        header->resizeSection(cues::colPage, px(65.0 * s * st.colPage));
        header->resizeSection(cues::colMemory, px(65.0 * s * st.colMem));
    });
    attempt([&] {
        // Estimates whether the rows need a vertical scroll bar, at 25 twips a row for each point
        // of font size. At 10 points and a height of 7950, 21 rows give 7755 and fit, while 22
        // give 8005 and do not; the description column then gives up 350 twips instead of 80.
        const bool overflow = 2505 + 25 * fontSize * rowCount() > outer.height();
        QHeaderView* header = cuelistlv->header();
        // The description column gets what the others leave, so their widths must have been set
        // before this sum.
        int others = 0;
        for (int c : {cues::colMarker, cues::colCueNo, cues::colLink, cues::colTime, cues::colPage, cues::colMemory})
            others += header->sectionSize(c);
        const int width = cuelistlv->width() - others - px(overflow ? 350 : 80);
        header->resizeSection(cues::colDescription, std::max(0, width));
    });
    listviewsizing::applyColumnLock(cuelistlv->header());
    resizing_ = false;
}

// ---- Views -------------------------------------------------------------------

void clist::onColumnClick() {
    if (!expandedViewBuilt()) return;
    bool toggle = true;
    changeQView(toggle);
}

// Announces the stored view at the start. Unlike changeQView it neither flips the setting nor
// redraws the rows.
void clist::applyStartView() {
    if (settings().expandedView) {
        setWindowTitle(QStringLiteral("Cuelist (Expanded)"));
        if (QWidget* frame = parentWidget()) frame->setWindowTitle(windowTitle());
        emit showEvents().cueListViewChanged(true);
    }
    cuelistlv->setDragEnabled(!settings().optionsHoldShift);
}

// With toggle true the view is switched; with false the list is redrawn in the view it has. The
// setting is flipped before the redraw because the row builder reads it to decide whether expanded
// rows are added.
void clist::changeQView(bool& toggle) {
    CuePositions& p = cuePositions();
    try {
        if (toggle) {
            const bool expanded = !settings().expandedView;
            settings().expandedView = expanded;
            emit showEvents().cueListViewChanged(expanded);
            setWindowTitle(expanded ? QStringLiteral("Cuelist (Expanded)") : QStringLiteral("Cuelist"));
        }
        redrawCuelist();  // reports its own failure; the view change carries on
        // The rebuild may have moved every cue to another row, so the old row numbers are void and
        // the current row is taken afresh from the cue's record. The same goes for the selected
        // and standby cues below.
        const int16_t currentRow = zel::show().cueList.at(static_cast<std::size_t>(p.currentCue)).listRow;
        p.currentRow = currentRow;
        setMarker(currentRow, QStringLiteral(">"));
        const double fontSize = cuelistlv->font().pointSizeF();
        // Half a page is added to the selected row so that it lands near the middle of the list.
        // With height 7950 and 10 points, 5445 / 250 gives 21 rows and a half of 10, so selected
        // row 30 scrolls to row 40. If the list has just 35 rows, row 30 itself is the target.
        const long rowsFit = std::lround(outerSizeTwips().height() - 2505.0) / std::lround(25 * fontSize);
        const long half = rowsFit / 2;
        const int selectedRow = zel::show().cueList.at(static_cast<std::size_t>(p.selectedCue)).listRow;
        selectRow(selectedRow);
        const int scrollTo = rowCount() < selectedRow + half ? selectedRow : static_cast<int>(selectedRow + half);
        if (QTreeWidgetItem* item = row(scrollTo)) cuelistlv->scrollToItem(item);
        updatecuestatus();
        // The standby mark shares its column with the current mark and is written last, so a cue
        // that is both shows "!".
        if (p.standbySet) setMarker(zel::show().cueList.at(static_cast<std::size_t>(p.standbyCue)).listRow, QStringLiteral("!"));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist changeQview"),
                                QStringLiteral("Redraw cuelist has failed, a parameter is incorrect and a backup "
                                               "save is suggested."),
                                QStringLiteral("Cuelist"));
        askSaveAs();
    }
}

void clist::refreshCuelist() {
    bool toggle = false;
    attempt([&] { changeQView(toggle); });
}

void clist::switchView() {
    bool toggle = true;
    changeQView(toggle);
}

void clist::showCueNumber(const QString& number) {
    currentcue->setText(number);
    SelectedCue->setText(number);
    update();
}

QString clist::selectedCueText() const { return SelectedCue->text(); }

void clist::showShowFile(const QString& title, const QString& lastSaved) {
    showname->setText(title);
    lastsave->setText(lastSaved);
}

void clist::focusList() {
    // While a modal dialog is open the focus stays with it.
    if (registry().modalOpen) return;
    // The list's frame becomes the work area's active child as well, so the
    // keys reach it also where the area had another child active.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    cuelistlv->setFocus();
}

// Throws when the cue has no row, whereas FillListView passes over a missing row in silence.
void clist::showMem(int16_t cue) {
    QTreeWidgetItem* item = row(cueAt(cue).listRow);
    if (!item) throw std::out_of_range("the cue's row is not in the cue list");
    item->setText(cues::colMemory, getMixerPC(cue));
}

// ---- Rows --------------------------------------------------------------------

int clist::rowCount() const { return cuelistlv->topLevelItemCount() + static_cast<int>(pending_.size()); }

// Row numbers start at 1 and run through the rows in the view and on into those still pending.
// With 5 rows in the view and 2 pending, row 5 is the view's last item and row 6 is pending_[0].
// Any other number gives null, so callers must check.
QTreeWidgetItem* clist::row(int r) const {
    const int inView = cuelistlv->topLevelItemCount();
    if (r >= 1 && r <= inView) return cuelistlv->topLevelItem(r - 1);
    if (r > inView && r - inView <= pending_.size()) return pending_[r - inView - 1];
    return nullptr;
}

QTreeWidgetItem* clist::rowByKey(const QString& key) const { return keys_.value(key, nullptr); }

QString clist::rowKey(const QTreeWidgetItem* item) const { return item->data(0, kKeyRole).toString(); }

// During a build the new item has no owner until buildRows hands the pending rows to the view;
// outside a build the view owns it at once.
QTreeWidgetItem* clist::appendRow() {
    auto* item = new QTreeWidgetItem;
    if (building_) pending_.append(item);
    else cuelistlv->addTopLevelItem(item);
    return item;
}

// Keys are unique. If another row already holds the key, the call returns false and leaves this
// row's own key and the map as they were. Otherwise the row's old key is removed first, so a
// lookup by the former key no longer finds it.
bool clist::setRowKey(QTreeWidgetItem* item, const QString& key) {
    auto it = keys_.constFind(key);
    if (it != keys_.cend() && it.value() != item) return false;
    const QString old = rowKey(item);
    if (!old.isEmpty() && old != key) keys_.remove(old);
    item->setData(0, kKeyRole, key);
    keys_.insert(key, item);
    return true;
}

void clist::writeCueRow(QTreeWidgetItem* item, int16_t cue, int16_t rowNumber) {
    Show& s = zel::show();
    CueRecord& c = s.cueList.at(static_cast<std::size_t>(cue));
    // Markers, selection and the memory column reach a cue through this number, so it must match
    // the item's place in the list.
    c.listRow = rowNumber;
    const cues::RowOptions options{settings().expandedView, settings().showBoldExpanded};
    cues::CueRowTexts texts = cues::cueRowTexts(s, cue, options);
    // The mixer is asked only if the memory column has a width. If the question fails, the cell
    // keeps the text that cueRowTexts gave it.
    if (settings().colMem != 0) attempt([&] { texts.cells[cues::colMemory] = getMixerPC(cue); });
    for (int col = 0; col < cues::kColumnCount; ++col) item->setText(col, texts.cells[static_cast<std::size_t>(col)]);
    setRowKey(item, texts.key);  // a number already shown keeps its first row
    // Clears the event data, so that an item written over with a cue is no longer marked as an
    // event row.
    item->setData(0, cues::kEventKindRole, QVariant());
    item->setData(0, cues::kEventNumberRole, QVariant());
    for (int col : {cues::colCueNo, cues::colDescription, cues::colLink, cues::colTime, cues::colPage,
                    cues::colMemory}) {
        item->setForeground(col, texts.textColour);
        if (texts.bold) {
            QFont f = cuelistlv->font();
            f.setBold(true);
            item->setFont(col, f);
        }
    }
}

// fillCue and fillRow are set even when the row does not exist. addExpandedRows takes no
// arguments, so callers fill the cue's row first and then ask for its expanded rows.
void clist::FillListView(int16_t cue, int16_t rowNumber) {
    fillCue = cue;
    fillRow = rowNumber;
    QTreeWidgetItem* item = row(rowNumber);
    if (!item) return;
    attempt([&] { writeCueRow(item, cue, rowNumber); });
}

void clist::buildRows() {
    // clear() deletes the items, so the pointers in keys_ must go with them.
    cuelistlv->clear();
    keys_.clear();
    pending_.clear();
    building_ = true;
    // The rows are collected and handed to the view in one insertion, with
    // drawing held off until the build is over.
    const bool updates = cuelistlv->updatesEnabled();
    cuelistlv->setUpdatesEnabled(false);
    // Runs after success and after failure alike: the rows collected so far get the view as their
    // owner, drawing returns to its former state and later rows go straight to the view.
    auto finish = [&] {
        building_ = false;
        QList<QTreeWidgetItem*> rows;
        // pending_ is emptied before the insertion, since row() and rowCount() add it to the
        // view's rows and would otherwise count these twice.
        rows.swap(pending_);
        cuelistlv->addTopLevelItems(rows);
        cuelistlv->setUpdatesEnabled(updates);
    };
    try {
        const Show& s = zel::show();
        cues::ChainWalker walker(s);
        // The walk starts at cue 0, which takes row 1 and gets no expanded rows.
        fillCue = 0;
        fillRow = 1;
        for (;;) {
            // Row numbers are int16_t. Stopping as soon as fillRow reaches 32767 keeps the
            // increment at the end of the loop from overflowing.
            if (fillRow == std::numeric_limits<int16_t>::max()) throw cues::ListFull();
            appendRow();
            writeCueRow(row(fillRow), fillCue, fillRow);
            // The loop itself counts one row per cue. Rows appended by this call must be added to
            // fillRow as well, or row(fillRow) would name the wrong item for the next cue.
            if (settings().expandedView && fillCue != 0) win<IExpandedView>().addExpandedRows();
            const int16_t next = walker.next(fillCue);
            if (next == kEndOfChain) break;
            fillCue = next;
            ++fillRow;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void clist::reportInternalError() {
    declarations::msgBox(
        QStringLiteral("An Internal Error has occurred. It is recommended you save your show under a new filename"),
        MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Internal Error"));
    askSaveAs();
}

// When the expanded list is too long, it falls back to the plain view for good: the setting is
// switched off, the change is announced, and the rows are built a second time. A plain list that
// is too long has no fallback, and its ListFull goes on to the caller.
void clist::buildRowsFitting() {
    try {
        buildRows();
    } catch (const cues::ListFull&) {
        if (!settings().expandedView) throw;
        logSkipped();
        settings().expandedView = false;
        emit showEvents().cueListViewChanged(false);
        setWindowTitle(QStringLiteral("Cuelist"));
        declarations::msgBox(QStringLiteral("The expanded view cannot show more than 32,767 rows."),
                             MsgIcon::Exclamation, MsgButtons::OK, QStringLiteral("Cuelist"));
        buildRows();
    }
}

bool clist::redrawCuelist() {
    try {
        buildRowsFitting();
        // The 390 twips a row are just a quick test of whether the widths need another look; at
        // 7950 it holds from 14 rows on. Form_Resize then makes its own estimate for the scroll
        // bar.
        if (outerSizeTwips().height() < 2505 + 390 * rowCount()) Form_Resize();
        return true;
    } catch (...) {
        logSkipped();
        reportInternalError();
        return false;
    }
}

// Unlike changeQView, which puts the standby mark back, this drops the standby cue. That happens
// last, so a failed rebuild leaves standbySet as it was.
void clist::UpdateCuelist() {
    try {
        buildRowsFitting();
        CuePositions& p = cuePositions();
        selectRow(p.currentRow);
        setMarker(zel::show().cueList.at(static_cast<std::size_t>(p.currentCue)).listRow, QStringLiteral(">"));
        if (outerSizeTwips().height() < 2505 + 390 * rowCount()) Form_Resize();
        p.standbySet = false;
    } catch (...) {
        logSkipped();
        reportInternalError();
    }
}

// Writes one cell and clears no other: a caller moving a mark has to blank the old row itself. A
// missing row throws, which the callers here turn into an error report.
void clist::setMarker(int rowNumber, const QString& marker) {
    QTreeWidgetItem* item = row(rowNumber);
    if (!item) throw std::out_of_range("no such row in the cue list");
    item->setText(cues::colMarker, marker);
}

void clist::selectRow(int rowNumber) {
    QTreeWidgetItem* item = row(rowNumber);
    if (!item) throw std::out_of_range("no such row in the cue list");
    cuelistlv->setCurrentItem(item);
}

void clist::addnewlistitem(int16_t cue) {
    try {
        // Counted before the append, so a list of 12 rows gives the new cue row 13.
        const int16_t rowNumber = static_cast<int16_t>(rowCount() + 1);
        appendRow();
        FillListView(cue, rowNumber);
        // A cue just added carries at most its trigger: its rows go at the end.
        if (settings().expandedView) win<IExpandedView>().addExpandedRows();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist addnewlistitem"), QStringLiteral("Adding new listitem unsuccessful"),
                                QStringLiteral("Cuelist"));
    }
}

// ---- Status bar and link column ----------------------------------------------

void clist::updatecuestatus() {
    // Each panel is filled in its own attempt; one that fails keeps its old text while the others
    // are still updated.
    const Show& s = zel::show();
    const CuePositions& p = cuePositions();
    attempt([&] { statusPanels[0]->setText(cues::statusCueText(s, SelectedCue->text(), p.selectedCue)); });
    attempt([&] {
        const CueRecord& c = s.cueList.at(static_cast<std::size_t>(p.selectedCue));
        // Without a trigger text the panel is left as it was, not blanked.
        if (auto text = cues::statusTriggerText(c, settings().cuePC0)) statusPanels[1]->setText(*text);
    });
    attempt([&] { statusPanels[2]->setText(cues::statusNextCueText(s, p)); });
}

// Works on the selected cue. In the expanded view the links have rows of their own to edit, so the
// call is passed on. In the plain view, true writes the auto-follow text, while false puts back
// the plain text only if anyAutoFollow finds none left, so switching off one of several links does
// not hide the others.
void clist::showLink(bool state) {
    if (settings().expandedView) {
        attempt([&] { win<IExpandedView>().editexpanded(); });
        return;
    }
    attempt([&] {
        const Show& s = zel::show();
        const CueRecord& c = s.cueList.at(static_cast<std::size_t>(cuePositions().selectedCue));
        QTreeWidgetItem* item = row(c.listRow);
        if (!item) return;
        if (state) item->setText(cues::colLink, cues::autoFollowLinkText(s, c));
        else if (!cues::anyAutoFollow(s, c)) item->setText(cues::colLink, cues::plainLinkText(s, c));
    });
}

}  // namespace zel
