// MIDI timecode: counting quarter frames and full frames, the two-frame
// offset of the shown time and its carries, the rate bits, and the
// timecode triggers (once per pass, again after a relocate, first cue in
// running order on a shared time, none while triggers are disabled).

#include "core/positions.h"
#include "core/processvalues.h"
#include "timecodetest.h"

#include <gmock/gmock.h>

namespace zel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TimecodeTime tc(int h, int m, int s, int f) {
    return {static_cast<int16_t>(h), static_cast<int16_t>(m), static_cast<int16_t>(s), static_cast<int16_t>(f)};
}

using test::Timecode;

TEST_F(Timecode, AFrameForwardAndTheTwoFrameOffsetCarryIntoTheNextSecondAndDay) {
    struct Case {
        int rate;
        TimecodeTime received, advanced, shown;
    };
    const Case cases[] = {
        {25, tc(0, 0, 0, 24), tc(0, 0, 1, 0), tc(0, 0, 1, 2)},
        {25, tc(0, 0, 0, 22), tc(0, 0, 0, 23), tc(0, 0, 1, 0)},
        {30, tc(0, 0, 59, 28), tc(0, 0, 59, 29), tc(0, 1, 0, 1)},
        {30, tc(0, 59, 59, 27), tc(0, 59, 59, 28), tc(1, 0, 0, 0)},
        {24, tc(23, 59, 59, 23), tc(0, 0, 0, 0), tc(0, 0, 0, 2)},
        {24, tc(23, 59, 59, 21), tc(23, 59, 59, 22), tc(0, 0, 0, 0)},
        // Values above 59 that came in so are shown so.
        {25, tc(0, 0, 75, 3), tc(0, 0, 75, 4), tc(0, 0, 75, 6)},
    };
    for (const Case& c : cases) {
        engine().state.frameRate = static_cast<int16_t>(c.rate);
        engine().state.receivedTime = c.received;
        engine().advanceFrame();
        EXPECT_EQ(engine().state.receivedTime, c.advanced) << c.rate << " " << c.received.secs;
        EXPECT_EQ(engine().state.displayTime, c.shown) << c.rate << " " << c.received.secs;
    }
}

TEST_F(Timecode, FullFramesAndPieceSevenSetTheRateAndBadFieldsChangeNothing) {
    struct Case {
        QString h, m, s, f;
        TimecodeTime shown;
        TimecodeRate rate;
        int frameRate;
    };
    const Case cases[] = {
        {"61", "02", "03", "04", tc(1, 2, 3, 4), TimecodeRate::fps30, 30},
        {"21", "00", "00", "05", tc(1, 0, 0, 5), TimecodeRate::fps25, 25},
        {"57", "3B", "3B", "1D", tc(23, 59, 59, 29), TimecodeRate::drop30, 30},
        {"0a", "00", "00", "00", tc(10, 0, 0, 0), TimecodeRate::fps24, 24},
    };
    for (const Case& c : cases) {
        engine().fframe(c.h, c.m, c.s, c.f);
        EXPECT_EQ(engine().state.displayTime, c.shown) << c.h.toStdString();
        EXPECT_EQ(engine().state.receivedTime, c.shown) << "no offset on a full frame";
        EXPECT_EQ(engine().state.rate, c.rate);
        EXPECT_EQ(engine().state.frameRate, c.frameRate);
    }
    const TimecodeEngine::State before = engine().state;
    for (const auto& bad : std::vector<std::array<QString, 4>>{
             {"G1", "02", "03", "04"}, {"61", "", "03", "04"}, {"61", "02", "123", "04"}, {"61", "02", "03", "-1"}}) {
        engine().fframe(bad[0], bad[1], bad[2], bad[3]);
        EXPECT_EQ(engine().state, before) << bad[0].toStdString() << " " << bad[3].toStdString();
    }
    const std::pair<int, TimecodeRate> pieces[] = {{112, TimecodeRate::fps24}, {114, TimecodeRate::fps25},
                                                   {116, TimecodeRate::drop30}, {118, TimecodeRate::fps30}};
    for (const auto& [data, rate] : pieces) {
        engine().qframe(data);
        EXPECT_EQ(engine().state.rate, rate) << data;
    }
    engine().qframe(113);
    EXPECT_EQ(engine().state.quarterNibbles[7], 16);
}

TEST_F(Timecode, ACueFiresOncePerPassAndAgainAfterARelocate) {
    show().tcDict.add(timecodeKey(0, 0, 10, 0), 5);
    show().tcDict.add(timecodeKey(0, 0, 10, 1), 6);
    cueAt(6).dataOnly = true;
    play(frameOf(0, 0, 9, 0), 50);
    EXPECT_EQ(engine().state.receivedTime, tc(0, 0, 10, 23)) << "re-aligned at the last piece 7";
    EXPECT_EQ(engine().state.displayTime, tc(0, 0, 11, 0));
    EXPECT_THAT(calls(), ElementsAre("clist.fireCue(5,trigger)", "clist.fireCue(6,dataOnly)"));
    calls().clear();
    // Standing still shows no new time and fires nothing; a relocate back does.
    send({{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x09, 0x00, 0xF7}});
    EXPECT_EQ(engine().state.displayTime, tc(0, 0, 9, 0));
    play(frameOf(0, 0, 9, 0), 30);
    EXPECT_THAT(calls(), ElementsAre("clist.fireCue(5,trigger)", "clist.fireCue(6,dataOnly)"));

    // Disabled: the display runs, nothing fires, and a time passed then does not fire later.
    calls().clear();
    engine().fframe("20", "00", "09", "00");
    processValues().triggersDisabled = true;
    play(frameOf(0, 0, 9, 0), 30);
    EXPECT_EQ(engine().state.displayTime.secs, 10);
    processValues().triggersDisabled = false;
    play(frameOf(0, 0, 10, 6), 10);
    EXPECT_THAT(calls(), IsEmpty());
}

// The cue fires once the timecode's handler (and the input's) has returned:
// a box its GO opens is shown.
TEST_F(Timecode, ATriggeredCuesGoRunsOnceTheHandlerHasReturnedAndShowsItsBox) {
    auto go = std::make_shared<test::GoWithABox>();
    reg().setComponent(WindowId::clist, [go] { return go; });
    show().tcDict.add(timecodeKey(0, 0, 10, 0), 5);
    send({{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x0A, 0x00, 0xF7}});
    EXPECT_EQ(engine().state.displayTime, tc(0, 0, 10, 0));
    EXPECT_EQ(prompter().boxes().size(), 1u);
    EXPECT_FALSE(go->insideAHandler);
    EXPECT_EQ(go->fired, 5);
}

TEST_F(Timecode, TheTableKeepsTheFirstCueInRunningOrderOnASharedTime) {
    // Running order: header, 3, 1, 2.
    show().cueList.resize(4);
    cueAt(0).nextCue = 3;
    cueAt(3).nextCue = 1;
    cueAt(1).nextCue = 2;
    cueAt(2).nextCue = 999;
    for (int16_t cue : {1, 2, 3}) {
        cueAt(cue).trigType = 3;
        cueAt(cue).mtcSecs = cue == 2 ? 20 : 10;
    }
    cueAt(2).trigType = 0;
    win<Itimecode>().buildTCTable();
    EXPECT_EQ(show().tcDict.count(), 1);
    EXPECT_EQ(*show().tcDict.find("00001000"), 3);
}

}  // namespace
}  // namespace zel
