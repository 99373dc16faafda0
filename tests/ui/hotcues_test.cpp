// The hot cues: the layout arithmetic, pushes, shortcuts and unassignment
// on the show's table, with the real cue list behind them.
#include "core/positions.h"
#include "core/show.h"
#include "cues/operatortest.h"
#include "core/twips.h"
#include "ui/hotcues.h"
#include "ui/hotsceneview.h"

#include <QLabel>
#include <QPushButton>

using namespace zel;
using zel::test::OperatorTest;

namespace {

TEST(HotLayoutTest, ButtonSizesAndPlacesFollowTheWindow) {
    struct Case {
        int w, h;
        HotSizes want;
    };
    const Case cases[] = {
        {6360, 5520, {6360, 5520, 1575, 975}},  // the designed window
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
    EXPECT_EQ(std::vector<int>({l.colOffset1, l.colOffset2, l.colOffset3}), std::vector<int>({1560, 3120, 4680}));
    EXPECT_EQ(std::vector<int>({l.rowOffset1, l.rowOffset2, l.rowOffset3, l.rowOffset4}),
              std::vector<int>({960, 1920, 2880, 3840}));
}

class HotCuesTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        reg().setComponent(WindowId::hotscene, [] { return std::make_shared<HotCues>(); });
        load(6);
    }
    HotCues& hot() { return *dynamic_cast<HotCues*>(reg().component(WindowId::hotscene)); }
    HotButton& button(int page, int n) { return show().hotButtons(page, n); }
    void assign(int page, int n, int slot, const QString& key = {}, bool dataOnly = false) {
        button(page, n).cue = QString::number(slot);
        button(page, n).caption = QString("Cue slot %1").arg(slot);
        button(page, n).shortcut = key;
        button(page, n).dataOnly = dataOnly;
    }
};

TEST_F(HotCuesTest, APushGoesToItsCueOrOnlySendsItAndSkipsUnassignedAndDeletedCues) {
    assign(1, 0, 3);
    assign(1, 1, 5, {}, true);
    assign(1, 2, 4);
    show().cueList[4].cueNumber = "997";  // a deleted cue's slot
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
        calls().clear();
        hot().pushHotButton(c.index);
        EXPECT_EQ(show().currentHotButton, c.index);
        EXPECT_EQ(cuePositions().currentCue, c.currentAfter) << c.index;
        EXPECT_EQ(!calls().filter("CueMIDI").isEmpty(), c.fires)
            << c.index << ": " << calls().join(", ").toStdString();
    }
    EXPECT_EQ(moves, (std::vector<std::pair<int16_t, int16_t>>{{0, 0}, {0, 1}, {1, 2}, {2, 7}}));
}

TEST_F(HotCuesTest, ShortcutsFireEveryMatchInPageOrderAndBringTheirPageIntoView) {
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
    send(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    send(QEvent::KeyRelease, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(show().currentHotPage, 1);
    EXPECT_EQ(cuePositions().currentCue, 5);
}

TEST_F(HotCuesTest, PagesStopAtBothEndsAndClearingOrDeletingUnassigns) {
    hot().pagedown();
    EXPECT_EQ(show().currentHotPage, 1);
    for (int i = 0; i < 6; ++i) hot().pageup();
    EXPECT_EQ(show().currentHotPage, 5);

    assign(2, 3, 4, "Q", true);
    assign(4, 19, 4, "R");
    assign(4, 18, 2, "S");
    int16_t cue = 4;
    hot().deletecueassign(cue);
    for (auto [p, n] : {std::pair(2, 3), std::pair(4, 19)}) {
        EXPECT_EQ(button(p, n).caption, "Unassigned");
        EXPECT_TRUE(button(p, n).cue.isEmpty() && button(p, n).shortcut.isEmpty());
        EXPECT_EQ(button(p, n).backColour, kHotButtonColour);
    }
    EXPECT_TRUE(button(2, 3).dataOnly) << "the data-only flag stays";
    EXPECT_EQ(button(4, 18).cue, "2");
    EXPECT_FALSE(reg().windowLoaded(WindowId::hotscene)) << "no window is loaded for it";

    show().currentHotPage = 4;
    show().currentHotButton = 18;
    hot().clearAssign();
    EXPECT_TRUE(button(4, 18).cue.isEmpty());
}

}  // namespace

namespace {

TEST_F(HotCuesTest, TheWindowLaysOutItsButtonsAndShowsThePageAShortcutFired) {
    show().hotPages[1] = "Act One";
    show().hotPages[3] = "Act Three";
    assign(3, 6, 2, "K");
    auto* w = dynamic_cast<hotscene*>(reg().window(WindowId::hotscene));
    ASSERT_NE(w, nullptr);
    w->resize(px(6360), px(5520));
    EXPECT_EQ(show().hotLayout.buttonWidth, 1575);
    EXPECT_EQ(show().hotLayout.buttonHeight, 975);
    EXPECT_EQ(w->Command1[5]->geometry(), QRect(px(1560), px(960), px(1575), px(975)));
    EXPECT_EQ(w->windowTitle(), "Hot Cues - Act One");

    press(Qt::Key_K);  // in the cue list
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_EQ(w->windowTitle(), "Hot Cues - Act Three");
    EXPECT_EQ(w->panel1->text(), "Page: 3");
    EXPECT_EQ(w->Command1[6]->text(), "Cue slot 2");
}

}  // namespace
