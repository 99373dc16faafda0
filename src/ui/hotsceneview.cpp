/*
 * Draws the current page of hot buttons from the show's data and turns mouse and key presses into
 * calls on the hot cues engine. Input goes in through eventFilter and keyPressEvent; redrawing
 * comes back through the engine's signals, connected in the constructor, which read the show
 * again, so no second copy of a button's data is kept here. Sizes live in the show's hotLayout in
 * twips: resizeEvent snaps the window and stores the button size, resizebuttons places the widgets
 * from it, and onUnload stores the window size that onLoad reads back.
 */
#include "ui/hotsceneview.h"
#include "core/fittext.h"
#include "core/commandtable.h"

#include "core/attempt.h"
#include "core/colour.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "api/iclist.h"
#include "core/win.h"
#include "ui/hotcues.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

namespace zel {

namespace {

// Show colours carry red in the lowest byte, so 255 (0x0000FF) is pure red.
constexpr int kRed = 255;
// Height of the status line in twips; at 15 twips to the pixel, 345 gives 23 pixels.
constexpr int kStatusTwips = 345;

}  // namespace

hotscene::hotscene(HotCues* engine) : ToolWindow(WindowId::hotscene), engine_(engine) {
    for (int i = 0; i < static_cast<int>(Command1.size()); ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        b->setAutoFillBackground(true);
        // With no focus on the buttons, keys such as Space reach the window's keyPressEvent
        // instead of pressing a button.
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
        Command1[static_cast<std::size_t>(i)] = b;
    }
    panel1 = named(new QLabel(this), "panel1");
    panel2 = named(new QLabel(this), "panel2");
    for (QLabel* p : {panel1, panel2}) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        p->installEventFilter(this);
    }
    setFocusPolicy(Qt::StrongFocus);
    // The old button is painted before the new one, so when both are the same index it ends up
    // red. An index outside 0 to 19 is ignored by paint.
    connect(engine_, &HotCues::selectionMoved, this, [this](int16_t previous, int16_t index) {
        paint(previous, false);
        paint(index, true);
    });
    connect(engine_, &HotCues::pageChanged, this, [this] { showPage(); });
    connect(engine_, &HotCues::buttonsChanged, this, [this] { updatebuttons(); });
    connect(engine_, &HotCues::buttonEdited, this, [this](int16_t index) { attempt([&] { showEdited(index); }); });
    connect(engine_, &HotCues::pageDescribed, this, [this](const QString& description) {
        panel2->setText(description);
        // The editor's wording, until the window next shows a page.
        setWindowTitle(QStringLiteral("Hot Scenes - ") + description);
    });
}

void hotscene::onLoad() {
    try {
        const HotLayout& l = zel::show().hotLayout;
        // A stored size of zero still gives one pixel, which resizeEvent then brings to the size
        // from hotSizesFor.
        resize(std::max(px(l.windowWidth), 1), std::max(px(l.windowHeight), 1));
        zel::show().currentHotButton = 0;
        // Pages count from 1 and buttons from 0; the page number indexes hotPages as it stands.
        zel::show().currentHotPage = 1;
        showPage();
        // Qt holds back the resize event of a hidden window until it is shown, so the layout is
        // run here directly.
        resizebuttons();
    } catch (const std::exception&) {
        // The box, then the window stays unloaded.
        declarations::showError(QStringLiteral("Hotscene form_load"), QStringLiteral("Unable to create default view"));
        throw;
    }
}

void hotscene::onUnload() {
    attempt([] { commands().setTicked(Cmd::mnuHotScene, false); });
    HotLayout& l = zel::show().hotLayout;
    l.windowWidth = storedTwips(width());
    l.windowHeight = storedTwips(height());
}

void hotscene::showPage() {
    const Show& s = zel::show();
    // Read before any widget changes: at() throws for a page number outside the list, and the old
    // page then stays on view whole.
    const QString description = s.hotPages.at(static_cast<std::size_t>(s.currentHotPage));
    panel1->setText(QStringLiteral("Page: ") + QString::number(s.currentHotPage));
    panel2->setText(description);
    setWindowTitle(QStringLiteral("Hot Cues - ") + description);
    updatebuttons();
}

// Sets the background alone, red for the selected button and the button's own colour otherwise;
// font and caption belong to showEdited.
void hotscene::paint(int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(Command1.size())) return;
    const Show& s = zel::show();
    QPushButton* b = Command1[static_cast<std::size_t>(index)];
    const QColor c = selected ? colourFromShow(kRed) : colourFromShow(s.hotButtons(s.currentHotPage, index).backColour);
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

void hotscene::showEdited(int index) {
    const Show& s = zel::show();
    const HotButton& e = s.hotButtons(s.currentHotPage, index);
    QPushButton* b = Command1.at(static_cast<std::size_t>(index));
    QFont f(e.fontName);
    f.setBold(e.bold);
    f.setItalic(e.italic);
    // Qt refuses a point size of zero or less, so such a button keeps the default size.
    if (e.fontSize > 0) f.setPointSize(e.fontSize);
    b->setFont(f);
    b->setText(e.caption);
    fitButtonText(b);
}

// Redraws the page with no button marked: paint(n, false) also takes the red off the selected one,
// and it returns with the next selectionMoved.
void hotscene::updatebuttons() {
    const Show& s = zel::show();
    for (int n = 0; n < static_cast<int>(Command1.size()); ++n)
        attempt([&] {
            QPushButton* b = Command1[static_cast<std::size_t>(n)];
            paint(n, false);
            showEdited(n);
            b->resize(px(s.hotLayout.buttonWidth), px(s.hotLayout.buttonHeight));
        });
}

void hotscene::resizebuttons() {
    HotLayout& l = zel::show().hotLayout;
    // Must come before the offsets are read into the two tables below.
    layOutHotButtons(l);
    const int cols[] = {0, l.colOffset1, l.colOffset2, l.colOffset3};
    const int rows[] = {0, l.rowOffset1, l.rowOffset2, l.rowOffset3, l.rowOffset4};
    // Buttons run row by row, four to a row: number 6 goes to column 2, row 1, and number 19 to
    // column 3, row 4.
    for (int n = 0; n < static_cast<int>(Command1.size()); ++n)
        place(Command1[static_cast<std::size_t>(n)], cols[n % 4], rows[n / 4], l.buttonWidth, l.buttonHeight);
    // The captions fit the buttons' new size.
    for (int n = 0; n < static_cast<int>(Command1.size()); ++n) attempt([&] { showEdited(n); });
    // The second panel takes what the division leaves over: a width of 402 splits into 100 and
    // 302, without a gap.
    const int statusTop = height() - px(kStatusTwips);
    panel1->setGeometry(0, statusTop, width() / 4, px(kStatusTwips));
    panel2->setGeometry(width() / 4, statusTop, width() - width() / 4, px(kStatusTwips));
}

void hotscene::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    if (resizing_ || isMinimized()) return;
    const HotSizes z = hotSizesFor(twips(width()), twips(height()));
    // Compared in pixels, so a difference in twips that rounds away causes no resize. The resize
    // below re-enters this method, where resizing_ stops it after the base class call; the outer
    // call then lays out the final size.
    if (px(z.width) != width() || px(z.height) != height()) {
        resizing_ = true;
        resize(px(z.width), px(z.height));
        resizing_ = false;
    }
    HotLayout& l = zel::show().hotLayout;
    l.buttonWidth = z.buttonWidth;
    l.buttonHeight = z.buttonHeight;
    attempt([this] { resizebuttons(); });
}

// Acts on the press, not the release. Returning true keeps the press from the QPushButton, so its
// own clicked signal plays no part; presses on the panels are passed on.
bool hotscene::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return ToolWindow::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == panel1 || watched == panel2) {
        if (mouse->button() == Qt::RightButton) attempt([this] { openMenu(); });
        return false;
    }
    for (int n = 0; n < static_cast<int>(Command1.size()); ++n) {
        if (watched != Command1[static_cast<std::size_t>(n)]) continue;
        const auto index = static_cast<int16_t>(n);
        if (mouse->button() == Qt::LeftButton) {
            engine_->pushHotButton(index);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            try {
                // The selection moves first, so the menu opens with the button under the mouse
                // selected; if selecting throws, no menu appears.
                engine_->selectHotButton(index);
                openMenu();
            } catch (const std::exception& e) {
                writeLog("hotcues", LogLevel::Warning, QString::fromUtf8(e.what()));
                declarations::showError(QStringLiteral("Hotscene button_push"), QStringLiteral("Unable to fire button data"));
            }
            return true;
        }
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void hotscene::openMenu() {
    MainWindowBase* main = registry().mainWindow();
    if (!main) return;
    // popup() returns at once, so what the operator picks later runs outside the caller's try
    // block.
    if (QMenu* menu = main->popupMenu(Popup::mnuHot)) menu->popup(QCursor::pos());
}

void hotscene::keyPressEvent(QKeyEvent* event) {
    // Handled before the text is read, because Escape also carries a character (27) that would
    // otherwise go to HotKeyPress.
    if (event->key() == Qt::Key_Escape) {
        attempt([] { win<Iclist>().pressStop(); });
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty()) {
        // The character typed counts, not the key: "a" gives 97 and "A" gives 65. Keys without
        // text, such as the arrows, skip this and go to the base class.
        const auto code = static_cast<int16_t>(text.at(0).unicode());
        attempt([&] { engine_->HotKeyPress(code); });
    }
    ToolWindow::keyPressEvent(event);
}

void hotscene::closeEvent(QCloseEvent* event) {
    // Closed, it unloads: its unload keeps the size for the next opening.
    event->accept();
    closeDialogWindow(*this);
}

}  // namespace zel
