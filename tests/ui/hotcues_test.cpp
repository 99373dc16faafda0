// The hot cues: the layout arithmetic, pushes, shortcuts and unassignment
// on the show's table, with the real cue list behind them.
#include "core/positions.h"
#include "core/show.h"
#include "cues/operatortest.h"
#include "core/twips.h"
#include "ui/hotcues.h"
#include "ui/hotedit.h"
#include "ui/hotsceneview.h"
#include "ui/zel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <QLabel>
#include <QPushButton>

using namespace zel;
using zel::test::OperatorTest;

namespace {

// Works on plain structs, with no window or show loaded. The expected sizes fit a grid of four
// columns and five rows: a button is a quarter of the window's width less 60 twips, and a fifth of
// its height less 645.
TEST(HotLayoutTest, ButtonSizesAndPlacesFollowTheWindow) {
    struct Case {
        int w, h;
        HotSizes want;
    };
    // At 6360 by 5520 the sums are (6360 - 60) / 4 = 1575 and (5520 - 645) / 5 = 975. The
    // minimums, 80 by 1500, apply before the division; otherwise a width of 40 would give a
    // negative button. Halves round to the even neighbour, so 1575.5 goes up and 1576.5 goes down
    // to the same 1576.
    const Case cases[] = {
        {6360, 5520, {6360, 5520, 1575, 975}},  // the laid-out window
        {40, 900, {80, 1500, 5, 171}},          // below the minimums: snapped back
        {6362, 5520, {6362, 5520, 1576, 975}},  // 1575.5 rounds to the even 1576
        {6366, 5520, {6366, 5520, 1576, 975}},  // 1576.5 rounds to the even 1576
        {6360, 1525, {6360, 1525, 1575, 176}},  // 176
        {6360, 1527, {6360, 1527, 1575, 176}},  // 176.4
    };
    for (const Case& c : cases) {
        const HotSizes z = hotSizesFor(c.w, c.h);
        EXPECT_EQ(std::tuple(z.width, z.height, z.buttonWidth, z.buttonHeight),
                  std::tuple(c.want.width, c.want.height, c.want.buttonWidth, c.want.buttonHeight))
            << c.w << " x " << c.h;
    }
    HotLayout l;
    l.buttonWidth = 1575;
    l.buttonHeight = 975;
    layOutHotButtons(l);
    // The step between buttons is the button size less 15 twips, which is one pixel, so neighbours
    // overlap by that pixel: 1575 - 15 = 1560, then 3120 and 4680. The first column and row start
    // at zero and have no offset field.
    EXPECT_EQ(std::vector<int>({l.colOffset1, l.colOffset2, l.colOffset3}), std::vector<int>({1560, 3120, 4680}));
    EXPECT_EQ(std::vector<int>({l.rowOffset1, l.rowOffset2, l.rowOffset3, l.rowOffset4}),
              std::vector<int>({960, 1920, 2880, 3840}));
}

// Puts a real HotCues behind the hotscene id and fills the button table directly, so the tests can
// check what a push or a shortcut does to the cue position without going through the button
// editor.
class HotCuesTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        // The factory has to be registered before anything asks for the component, because hot()
        // dereferences the cast result without a check.
        reg().setComponent(WindowId::hotscene, [] { return std::make_shared<HotCues>(); });
        load(6);
    }
    // Tests connect to signals on one call's result and act through later calls, so they depend on
    // the registry handing back the same object.
    HotCues& hot() { return *dynamic_cast<HotCues*>(reg().component(WindowId::hotscene)); }
    HotButton& button(int page, int n) { return show().hotButtons(page, n); }
    // Writes straight to the show's table and tells no window. The cue is kept as the slot's
    // decimal text, so slot 3 is stored as "3"; an empty text means unassigned.
    void assign(int page, int n, int slot, const QString& key = {}, bool dataOnly = false) {
        button(page, n).cue = QString::number(slot);
        button(page, n).caption = QString("Cue slot %1").arg(slot);
        button(page, n).shortcut = key;
        button(page, n).dataOnly = dataOnly;
    }
};

// The four cases run in order on one show, and both the current cue and the current button carry
// over from one push to the next.
TEST_F(HotCuesTest, APushGoesToItsCueOrOnlySendsItAndSkipsUnassignedAndDeletedCues) {
    assign(1, 0, 3);
    assign(1, 1, 5, {}, true);
    assign(1, 2, 4);
    show().cueList[4].cueNumber = "997";  // a deleted cue's slot
    // Slot 4 gets a MIDI event too, so a missing CueMIDI call in its case can only come from the
    // deleted cue being skipped, not from a cue with nothing to send.
    for (int slot : {3, 4, 5}) show().cueList[slot].midiEvent = 1;  // a fired cue sends its MIDI
    std::vector<std::pair<int16_t, int16_t>> moves;
    QObject::connect(&hot(), &HotCues::selectionMoved, [&](int16_t a, int16_t b) { moves.emplace_back(a, b); });

    struct Case {
        int16_t index;
        int16_t currentAfter;
        bool fires;
    };
    const Case cases[] = {
        {0, 3, true},    // goes to the cue: it becomes the current cue
        {1, 3, true},    // data only: the position stays
        {2, 3, false},   // deleted cue
        {7, 3, false},   // unassigned
    };
    for (const Case& c : cases) {
        // The call log accumulates, so without this the MIDI call of an earlier push would count
        // for the cases that must not fire.
        calls().clear();
        hot().pushHotButton(c.index);
        // The selection moves even when the button has nothing to fire; only the cue is skipped.
        EXPECT_EQ(show().currentHotButton, c.index);
        EXPECT_EQ(cuePositions().currentCue, c.currentAfter) << c.index;
        EXPECT_EQ(!calls().filter("CueMIDI").isEmpty(), c.fires)
            << c.index << ": " << calls().join(", ").toStdString();
    }
    // Each pair is the old button and then the new one. The first push, from button 0 to button 0,
    // is still signalled.
    EXPECT_EQ(moves, (std::vector<std::pair<int16_t, int16_t>>{{0, 0}, {0, 1}, {1, 2}, {2, 7}}));
}

TEST_F(HotCuesTest, ShortcutsFireEveryMatchInPageOrderAndBringTheirPageIntoView) {
    // Two buttons share the key on different pages. Page 3 fires cue 2 first, then page 5 fires
    // cue 6, which is why cue 6 and page 5 are what remain, with one page change counted for each
    // match.
    assign(3, 4, 2, "A");
    assign(5, 1, 6, "A");
    assign(1, 9, 5, "5");
    int pageChanges = 0;
    QObject::connect(&hot(), &HotCues::pageChanged, [&] { ++pageChanges; });

    hot().HotKeyPress('a');  // lower case matches the upper-case shortcut
    EXPECT_EQ(cuePositions().currentCue, 6) << "both fire, the later page last";
    EXPECT_EQ(show().currentHotPage, 5);
    EXPECT_EQ(show().currentHotButton, 1);
    EXPECT_EQ(pageChanges, 2);

    hot().HotKeyPress('b');
    EXPECT_EQ(cuePositions().currentCue, 6);
    EXPECT_EQ(show().currentHotPage, 5) << "no match, no change";

    // The keypad's 5 from the cue list reaches the button whose shortcut is 5.
    reg().window(WindowId::hotscene);
    // The window was requested just above, which loads it. The key goes to the cue list rather
    // than to HotKeyPress, and the page must come back from 5 to 1, where the button with this
    // shortcut lives.
    send(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    send(QEvent::KeyRelease, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(show().currentHotPage, 1);
    EXPECT_EQ(cuePositions().currentCue, 5);
}

TEST_F(HotCuesTest, PagesStopAtBothEndsAndClearingOrDeletingUnassigns) {
    hot().pagedown();
    EXPECT_EQ(show().currentHotPage, 1);
    // Pageup raises the page number. Six calls from page 1 are more than the four needed to reach
    // page 5, so the last two have to be ignored.
    for (int i = 0; i < 6; ++i) hot().pageup();
    EXPECT_EQ(show().currentHotPage, 5);

    assign(2, 3, 4, "Q", true);
    assign(4, 19, 4, "R");
    assign(4, 18, 2, "S");
    int16_t cue = 4;
    // Unassigns by cue and not by page: both buttons holding cue 4 are cleared, on pages 2 and 4,
    // while the one holding cue 2 is left alone.
    hot().deletecueassign(cue);
    for (auto [p, n] : {std::pair(2, 3), std::pair(4, 19)}) {
        EXPECT_EQ(button(p, n).caption, "Unassigned");
        EXPECT_TRUE(button(p, n).cue.isEmpty() && button(p, n).shortcut.isEmpty());
        EXPECT_EQ(button(p, n).backColour, kHotButtonColour);
    }
    EXPECT_TRUE(button(2, 3).dataOnly) << "the data-only flag stays";
    EXPECT_EQ(button(4, 18).cue, "2");
    EXPECT_FALSE(reg().windowLoaded(WindowId::hotscene)) << "no window is loaded for it";

    // clearAssign takes no argument; it works on the current page and button, so both are pointed
    // at the button that survived the deletion.
    show().currentHotPage = 4;
    show().currentHotButton = 18;
    hot().clearAssign();
    EXPECT_TRUE(button(4, 18).cue.isEmpty());
}

}  // namespace

namespace {

TEST_F(HotCuesTest, TheWindowLaysOutItsButtonsAndShowsThePageAShortcutFired) {
    // Page descriptions are indexed by page number from 1, and the window title is built from the
    // description of the page shown.
    show().hotPages[1] = "Act One";
    show().hotPages[3] = "Act Three";
    assign(3, 6, 2, "K");
    auto* w = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
    ASSERT_NE(w, nullptr);
    w->resize(px(6360), px(5520));
    EXPECT_EQ(show().hotLayout.buttonWidth, 1575);
    EXPECT_EQ(show().hotLayout.buttonHeight, 975);
    // Button indexes run along the rows from 0, four to a row, so button 5 is the second button of
    // the second row: one column step of 1560 and one row step of 960.
    EXPECT_EQ(w->Command1[5]->geometry(), QRect(px(1560), px(960), px(1575), px(975)));
    EXPECT_EQ(w->windowTitle(), "Hot Cues - Act One");

    // The window starts on page 1 and the button is on page 3, so title, page label and captions
    // must all follow the page that the shortcut brings into view.
    press(Qt::Key_K);  // in the cue list
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_EQ(w->windowTitle(), "Hot Cues - Act Three");
    EXPECT_EQ(w->panel1->text(), "Page: 3");
    EXPECT_EQ(w->Command1[6]->text(), "Cue slot 2");
}

// A caption wider than its button in the font it has (the chosen face may be
// missing) shrinks until it is whole, and takes its size back as the button
// grows with the window.
TEST_F(HotCuesTest, ACaptionWiderThanItsButtonShrinksUntilItIsWhole) {
    assign(1, 0, 3);
    HotButton& b = button(1, 0);
    b.caption = "Beginners";
    b.fontName = "MS Sans Serif";
    b.fontSize = 14;
    b.bold = true;
    show().currentHotPage = 1;
    auto* w = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
    ASSERT_NE(w, nullptr);
    QPushButton* shown = w->Command1[0];
    // Measures with the font the button has at the time of the call, so the same check serves
    // before and after a resize. The caption must be strictly narrower than the button.
    const auto whole = [&] { return QFontMetrics(shown->font()).horizontalAdvance(b.caption) < shown->width(); };
    w->show();
    // The button becomes 1575 twips, or 105 pixels, wide here. The text check that follows makes
    // sure the caption was fitted by its font size and not by being cut short.
    w->resize(px(6360), px(5520));
    ASSERT_EQ(shown->text(), b.caption);
    EXPECT_TRUE(whole()) << shown->width() << " " << shown->font().pointSizeF();
    const qreal shrunk = shown->font().pointSizeF();
    EXPECT_LT(shrunk, 14);
    // Three times 424 pixels is 1272, or 19080 twips, which makes the button (19080 - 60) / 4 =
    // 4755 twips, or 317 pixels, wide. The font must grow again from its shrunken size, not stay
    // there.
    w->resize(3 * px(6360), 3 * px(5520));
    EXPECT_TRUE(whole()) << shown->width() << " " << shown->font().pointSizeF();
    EXPECT_GT(shown->font().pointSizeF(), shrunk);
    EXPECT_TRUE(shown->font().bold());
}

}  // namespace

namespace {

// The button editor on button 2 of page 1, the hot cues window loaded.
class HotEditTest : public HotCuesTest {
protected:
    // The description is set before the window is loaded so that its first title has it. The
    // current page and button decide which button the editor opens on, so they must be set before
    // open().
    void SetUp() override {
        HotCuesTest::SetUp();
        show().hotPages[1] = "Act One";
        window = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
        show().currentHotPage = 1;
        show().currentHotButton = 2;
    }
    HotEdit* open() {
        HotEdit* e = openHotEdit();
        // A fatal assertion needs a function returning void, so this one only records the failure
        // and the pointer is returned either way.
        EXPECT_NE(e, nullptr);
        return e;
    }
    // Delivers the key press straight to the widget, whatever has the focus. A line edit inserts
    // the event's text, not the key code, so printable keys need the text argument while Return
    // and Backspace do not.
    static void type(QWidget* w, Qt::Key key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &down);
    }
    hotscene* window = nullptr;
};

// Covers both outcomes of OK: a good cue stores the button and page description, updates the open
// window and closes the editor; a bad one shows a single box and changes nothing.
TEST_F(HotEditTest, OkChecksTheCueAndStoresTheButton) {
    struct Case {
        const char* name;
        QString nameIn, cueText;
        bool stored;
        QString caption, slot, box;
    };
    const QString cannot = "Cannot Store Cue: Cue either doesnt exist, or is unlinkable";
    // The stored cue is the slot, not the text typed: "3.00" is kept as "3". A name that is still
    // "Unassigned" or starts with "Cue" is replaced by "Cue " and the text as typed, giving "Cue
    // 5" or "Cue 3.00"; another name, such as "Lights", is kept.
    const Case cases[] = {
        {"typed number", "Unassigned", "5", true, "Cue 5", "5", {}},
        {"picked header", "Lights", "0.00", true, "Lights", "0", {}},
        {"a Cue name follows the cue", "Cue lights", "3.00", true, "Cue 3.00", "3", {}},
        {"unknown cue", "Lights", "42", false, {}, {}, cannot},
        {"not a number", "Lights", "abc", false, {}, {}, cannot},
        {"no cue", "Lights", "", false, {}, {}, "You must select a cue to assign button to!"},
    };
    for (const Case& c : cases) {
        // An earlier case may have stored this button, and the failing cases check that it still
        // reads "Unassigned".
        unassignHotButton(button(1, 2));
        prompter().clear();
        HotEdit* e = open();
        EXPECT_TRUE(reg().modalOpen) << "the rest of the program is frozen";
        e->buttonname->setText(c.nameIn);
        e->assigntocue->setEditText(c.cueText);
        e->pagedescription->setText("Storm");
        e->OK->click();
        const HotButton& b = button(1, 2);
        if (c.stored) {
            EXPECT_TRUE(prompter().boxes().empty()) << c.name;
            EXPECT_EQ(b.caption, c.caption) << c.name;
            EXPECT_EQ(b.cue, c.slot) << c.name;
            EXPECT_EQ(show().hotPages[1], "Storm") << c.name;
            // The title prefix after a store is "Hot Scenes", whereas loading the window or
            // changing page gives "Hot Cues"; the tests hold both texts.
            EXPECT_EQ(window->windowTitle(), "Hot Scenes - Storm") << c.name;
            EXPECT_EQ(window->panel2->text(), "Storm") << c.name;
            EXPECT_EQ(window->Command1[2]->text(), c.caption) << c.name;
            EXPECT_FALSE(reg().modalOpen) << c.name;
            // Asking again opens an editor, which sets modalOpen once more, so this has to come
            // after the modalOpen check.
            EXPECT_NE(openHotEdit(), e) << "closed: " << c.name;
        } else {
            // Has to be fatal, because the next line reads the first box.
            ASSERT_EQ(prompter().boxes().size(), 1u) << c.name;
            EXPECT_EQ(prompter().boxes()[0].text, c.box) << c.name;
            EXPECT_EQ(b.caption, "Unassigned") << c.name;
            EXPECT_TRUE(b.cue.isEmpty()) << c.name;
            EXPECT_EQ(show().hotPages[1], "Act One") << "nothing stored: " << c.name;
            EXPECT_TRUE(e->isVisible()) << "stays open: " << c.name;
            EXPECT_EQ(e->assigntocue->currentText(), c.cueText) << c.name;
            e->cancel->click();
        }
        // Unassigning the button does not reset the page description, which a stored case has left
        // as "Storm".
        show().hotPages[1] = "Act One";
    }
}

// Each Yes gives its button's shortcut up at once; a later No or a cue that
// cannot be stored keeps the editor open with those shortcuts gone.
TEST_F(HotEditTest, AShortcutGivenUpStaysGivenUpWhateverFollows) {
    assign(1, 5, 1, "K");
    button(1, 5).caption = "Alpha";
    assign(3, 7, 2, "K");
    button(3, 7).caption = "Beta";
    HotEdit* e = open();
    e->assigntocue->setEditText("4");
    e->keyCut->setText("K");
    // Answers are used in the order the questions are asked, and those follow page order: Yes is
    // for Alpha on page 1, No for Beta on page 3.
    prompter().msgAnswers = {MsgAnswer::Yes, MsgAnswer::No};
    e->OK->click();
    ASSERT_EQ(prompter().boxes().size(), 2u);
    EXPECT_EQ(prompter().boxes()[0].text,
              "The shortcut key [K] is already assigned to hotbutton: Alpha on page 1. Do you wish to overwrite?");
    EXPECT_EQ(prompter().boxes()[0].title, "Overwrite shortcut?");
    EXPECT_EQ(prompter().boxes()[1].text,
              "The shortcut key [K] is already assigned to hotbutton: Beta on page 3. Do you wish to overwrite?");
    EXPECT_TRUE(button(1, 5).shortcut.isEmpty()) << "the earlier Yes stands after a later No";
    EXPECT_EQ(button(3, 7).shortcut, "K");
    EXPECT_TRUE(button(1, 2).cue.isEmpty());
    EXPECT_TRUE(button(1, 2).shortcut.isEmpty());
    EXPECT_TRUE(e->isVisible());

    // Asked again, only the button still holding the key is asked about.
    prompter().clear();
    // One answer is enough now, since Alpha's shortcut went with the first Yes. This time nothing
    // stops the store, so the edited button gets both the key and the cue.
    prompter().msgAnswers = {MsgAnswer::Yes};
    e->OK->click();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text,
              "The shortcut key [K] is already assigned to hotbutton: Beta on page 3. Do you wish to overwrite?");
    EXPECT_TRUE(button(3, 7).shortcut.isEmpty());
    EXPECT_EQ(button(1, 2).shortcut, "K");
    EXPECT_EQ(button(1, 2).cue, "4");

    // A typed cue that does not exist: the shortcut given up stays given up.
    assign(2, 0, 1, "K");
    prompter().clear();
    e = open();
    prompter().msgAnswers = {MsgAnswer::Yes};
    e->assigntocue->setEditText("42");
    e->OK->click();
    // Two boxes, the shortcut question and then the cue error, show that shortcuts are settled
    // before the cue is checked. That order is why page 2's button loses its key although nothing
    // is stored.
    ASSERT_EQ(prompter().boxes().size(), 2u);
    EXPECT_EQ(prompter().boxes()[1].title, "Hot Scene Error");
    EXPECT_TRUE(button(2, 0).shortcut.isEmpty());
    EXPECT_EQ(button(1, 2).shortcut, "K") << "the edited button keeps its old values";
    EXPECT_TRUE(e->isVisible());

    // Keeping the button's own shortcut asks nothing.
    prompter().clear();
    // The key field still holds K, which by now belongs only to the button being edited.
    e->assigntocue->setEditText("4");
    e->OK->click();
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(HotEditTest, FieldsKeysFontAndColour) {
    // Unassigning leaves this flag set, so the editor must show it even for a button with no cue.
    button(1, 2).dataOnly = true;  // cleared earlier with Data Only set
    HotEdit* e = open();
    EXPECT_EQ(e->page->text(), "1");
    EXPECT_EQ(e->pagedescription->text(), "Act One");
    EXPECT_TRUE(e->dataOnly->isChecked());
    QStringList cues;
    for (int i = 0; i < e->assigntocue->count(); ++i) cues << e->assigntocue->itemText(i);
    // The list offers cue numbers with two decimals, including slot 0, the header.
    EXPECT_EQ(cues, QStringList({"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00"}));

    // An editable combo box completes inline by default, which would turn the typed 5 into "5.00"
    // and change the caption made from it.
    type(e->assigntocue->lineEdit(), Qt::Key_5, "5");
    EXPECT_EQ(e->assigntocue->currentText(), "5") << "as typed, not completed to a listed cue";
    type(e->keyCut, Qt::Key_Q, "q");
    EXPECT_EQ(e->keyCut->text(), "Q");
    type(e->keyCut, Qt::Key_W, "w");
    EXPECT_EQ(e->keyCut->text(), "Q") << "one character";
    type(e->keyCut, Qt::Key_Backspace);
    // The field was emptied first, so the minus is refused for what it is and not because the
    // one-character limit was reached.
    type(e->keyCut, Qt::Key_Minus, "-");
    EXPECT_EQ(e->keyCut->text(), "");
    type(e->keyCut, Qt::Key_7, "7");

    // The chosen size is stored as a whole number with halves going to the even neighbour: 10.5
    // becomes 10 and 11.5 becomes 12.
    for (auto [size, want] : {std::pair(10.5, 10), std::pair(11.5, 12)}) {
        QFont f("DejaVu Serif");
        f.setPointSizeF(size);
        f.setItalic(true);
        // The answer has to be queued before the click, because the font choice is made while the
        // click is being handled. The colour below works the same way.
        prompter().fontAnswers = {f};
        e->buttonfont->click();
        prompter().colourAnswers = {QColor(1, 2, 3)};
        e->buttoncolour->click();
        e->assigntocue->setEditText("2");
        type(e->buttonname, Qt::Key_Return);  // Enter in a field is OK
        EXPECT_EQ(button(1, 2).fontSize, want) << size;
        EXPECT_TRUE(button(1, 2).italic);
        // Red is in the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
        EXPECT_EQ(button(1, 2).backColour, 1 | (2 << 8) | (3 << 16));
        EXPECT_EQ(button(1, 2).shortcut, "7");
        // Enter closed the editor, so the next round needs a new one. The last round leaves one
        // open, which the cancel after the loop closes.
        e = open();
        e->keyCut->setText("7");
    }
    e->cancel->click();
    EXPECT_FALSE(reg().modalOpen);
}

TEST_F(HotCuesTest, OpenedFromTheViewMenuTheWindowHasItsStoredSize) {
    // Set before the window is first loaded, as the stored size is applied on opening. Only the
    // width is changed; the height stays at 5520. The button width follows as (7200 - 60) / 4 =
    // 1785.
    show().hotLayout.windowWidth = 7200;
    Zel* main = reg().main<Zel>();
    main->setShowMenus();
    main->show();
    main->action(Cmd::mnuHotScene)->trigger();
    auto* w = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(px(7200), px(5520)));
    EXPECT_EQ(show().hotLayout.buttonWidth, 1785);
}

// Mended: a window wider than 2,184 pixels stored a negative width (the
// 16-bit field wrapped) and reopened 112 pixels wide.
TEST_F(HotCuesTest, ASizeBeyondTheStoredFieldIsKeptAsTheLargestTheFieldHolds) {
    struct Case {
        QSize size;
        int16_t width, height;
    };
    // A pixel is 15 twips and the field holds at most 32767, so the largest whole pixel size is
    // 2184 * 15 = 32760. A width of 2500 would need 37500 and is held at 32760, while 700 by 400
    // fits as 10500 by 6000. Width and height are limited separately, as the second case shows.
    for (const Case& c : {Case{{2500, 2300}, 32760, 32760}, {{2184, 800}, 32760, 12000}, {{700, 400}, 10500, 6000}}) {
        auto* w = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
        ASSERT_NE(w, nullptr);
        w->resize(c.size);
        // The stored size is read after unloading, and the next case then starts from a newly
        // loaded window.
        reg().unloadWindow(WindowId::hotscene);
        EXPECT_EQ(show().hotLayout.windowWidth, c.width) << c.size.width();
        EXPECT_EQ(show().hotLayout.windowHeight, c.height) << c.size.height();
    }
}

TEST_F(HotEditTest, TheAssignItemOpensTheEditorAndTheTablesFailuresShowTheirBoxes) {
    reg().main<Zel>()->action(Cmd::mnuHotAssign)->trigger();
    // The menu item has already opened the editor, so this call fetches the one that is open.
    HotEdit* e = openHotEdit();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    e->cancel->click();

    // A damaged table: clearing and unassigning fail with their boxes.
    show().hotButtons = Grid<HotButton>(2, 2);
    // Page 4 lies outside the two-by-two table put in above, so clearing the current button cannot
    // reach its entry.
    show().currentHotPage = 4;
    prompter().clear();
    hot().clearAssign();
    int16_t cue = 3;
    hot().deletecueassign(cue);
    // One box for each failed call, in call order. Both calls must return normally after
    // reporting, or the second box would never be shown.
    ASSERT_EQ(prompter().boxes().size(), 2u);
    EXPECT_TRUE(prompter().boxes()[0].text.contains("Hotscene clearassign"));
    EXPECT_TRUE(prompter().boxes()[0].text.contains("Unable to clear button"));
    EXPECT_EQ(prompter().boxes()[0].title, "HotScenes");
    EXPECT_TRUE(prompter().boxes()[1].text.contains("Unable to delete cue entry"));
    EXPECT_EQ(prompter().boxes()[1].icon, MsgIcon::Critical);
}

}  // namespace
