#pragma once
// One table for every MIDI port whose device is not there when the port is
// opened: when its server answers, how long after that its device is listed
// (or never), and whether the program closes the port meanwhile. The ports'
// owner is driven through the fixture's virtual time in 50 ms steps. A box
// stays open (its own loop running the steps on) until the program takes
// it down or the case ends, as an operator who leaves it would.

#include "midi/serverwait.h"
#include "platform/midi/fakemidi.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace zel::test {

struct ServerWaitCase {
    const char* what;
    int answerAt;  // ms after the open at which the server answers
    int deviceAt;  // ms after the server answered at which the port's device is listed; -1 never
    int closeAt;   // ms after the open at which the program closes the port; -1 never
};

inline constexpr int kStep = 50;
inline constexpr int kCaseLength = 16000;

inline const ServerWaitCase kServerWaitCases[] = {
    {"the server answers late, its device with it", 600, 0, -1},
    {"the device registers a second after the server answers", 600, 1000, -1},
    {"the device registers three seconds after the server answers", 600, 3000, -1},
    {"the device registers ten seconds after the server answers", 600, 10000, -1},
    {"the answering server never lists the device", 600, -1, -1},
    {"the port is closed while it waits", 600, 0, 400},
    {"a server that answers at once, its device a second later", 0, 1000, -1},
    {"a server that answers at once, its device three seconds later", 0, 3000, -1},
    {"a server that answers at once without the device", 0, -1, -1},
};

// Besides the named cases, cases nobody named: the server answering at once
// or at an odd moment, the device swept over the seconds after it and at
// random moments (a fixed seed, so a failure repeats).
inline std::vector<ServerWaitCase> sweptServerWaitCases() {
    std::vector<ServerWaitCase> cases(std::begin(kServerWaitCases), std::end(kServerWaitCases));
    for (const int answerAt : {0, 350, 1200})
        for (int deviceAt = 0; deviceAt <= 6000; deviceAt += 500) cases.push_back({"swept", answerAt, deviceAt, -1});
    std::mt19937 random(118);
    for (int n = 0; n < 30; ++n)
        cases.push_back({"random", kStep * int(random() % 60), kStep * int(random() % 220), -1});
    return cases;
}

struct ServerWaitRig {
    midi::FakeMidiSystem& midi;
    VirtualTime& time;
    TestPrompter& prompter;
    std::function<void()> addDevice;
    std::function<void()> open;
    std::function<void()> close;
    std::function<bool()> isOpen;
    // The port's boxes that its device is missing, shown so far.
    std::function<int()> boxes;
};

// Each box stays open for ms of virtual time, the event loop running in it,
// as an operator who leaves it would; a box opened inside another fails.
inline void holdBoxesOpen(TestPrompter& prompter, VirtualTime& time, int ms) {
    auto open = std::make_shared<int>(0);
    prompter.whileOpen = [&time, ms, open](const PromptRecord&) {
        ++*open;
        EXPECT_EQ(*open, 1) << "a box stacked on another";
        for (int t = 0; t < ms; t += 250) {
            time.advance(250);
            QCoreApplication::processEvents();
        }
        --*open;
    };
}

struct ServerWaitResult {
    bool boxed = false;         // the box said the device was missing
    bool boxWithdrawn = false;  // and was taken down when it came
};

inline ServerWaitResult runServerWaitCase(const ServerWaitCase& c, ServerWaitRig& rig) {
    SCOPED_TRACE(testing::Message() << c.what << ": the server answers at " << c.answerAt << " ms, the device "
                                    << c.deviceAt << " ms after that");
    rig.prompter.clear();
    rig.prompter.noticeSeen(midiwait::kNoticeKey);
    rig.midi.setAnswered(c.answerAt == 0);
    const int deviceAt = c.deviceAt < 0 ? -1 : c.answerAt + c.deviceAt;
    const bool opens = deviceAt >= 0 && c.closeAt < 0;
    // A device later than the settle after the server's answer is missing
    // for a while: the box says so, once. Within a look or two of the
    // settle (the wait looks every 250 ms), either may be.
    const int settle = static_cast<int>(midiwait::kSettle.count());
    const bool boxed = c.closeAt < 0 && (c.deviceAt < 0 || c.deviceAt >= settle + 550);
    const bool unboxed = c.closeAt >= 0 || (c.deviceAt >= 0 && c.deviceAt <= settle - 300);
    int t = 0;
    std::optional<int> openedAt;
    const auto step = [&] {
        t += kStep;
        // What happens at t, before the program's turn at t (its timers'
        // ticks and what they post): the turn may open a box, inside whose
        // loop the steps after t run.
        if (t == c.answerAt) rig.midi.setAnswered(true);
        if (t == deviceAt) rig.addDevice();
        if (t == c.closeAt) rig.close();
        rig.time.advance(kStep);
        QCoreApplication::processEvents();
        const bool open = rig.isOpen();
        if (open && !openedAt) openedAt = t;
        EXPECT_FALSE(open && (deviceAt < 0 || t < deviceAt)) << "open at " << t << " before its device came";
        // Never a pile, and never before the server has answered for the settle.
        EXPECT_LE(rig.boxes(), 1) << "at " << t;
        if (t < c.answerAt + midiwait::kSettle.count()) EXPECT_EQ(rig.boxes(), 0) << "at " << t;
    };
    int depth = 0;
    rig.prompter.whileOpen = [&](const PromptRecord&) {
        const std::size_t at = rig.prompter.records.size() - 1;
        ++depth;
        EXPECT_EQ(depth, 1) << "a box stacked on another";
        while (!rig.prompter.records.at(at).withdrawn && t < kCaseLength) step();
        --depth;
    };
    if (deviceAt == 0) rig.addDevice();
    rig.open();
    if (rig.isOpen()) openedAt = 0;
    while (t < kCaseLength) step();
    rig.prompter.whileOpen = nullptr;

    ServerWaitResult result;
    result.boxed = rig.boxes() == 1;
    for (const PromptRecord& r : rig.prompter.boxes()) result.boxWithdrawn = result.boxWithdrawn || r.withdrawn;
    EXPECT_EQ(openedAt.has_value(), opens);
    // Linked when its device comes: by the next look, once a second while
    // its box is standing or answered.
    if (openedAt && opens)
        EXPECT_LE(*openedAt, deviceAt + midiwait::kWatchEvery.count() + midiwait::kRetryEvery.count())
            << "its device came at " << deviceAt;
    if (boxed) EXPECT_EQ(rig.boxes(), 1);
    if (unboxed) EXPECT_EQ(rig.boxes(), 0);
    // The box goes when the device comes; one never listed keeps it.
    EXPECT_EQ(result.boxWithdrawn, result.boxed && c.deviceAt >= 0);
    const QString notice = midiwait::noticeText(QStringLiteral("fake"));
    int notices = 0;
    for (const PromptRecord& n : rig.prompter.notices())
        notices += n.title == midiwait::kNoticeTitle && n.text == notice;
    EXPECT_EQ(notices, c.answerAt > 0 ? 1 : 0);
    // Answered: the notice no longer says the server is waited for.
    for (const PromptRecord& n : rig.prompter.standingNotices()) EXPECT_NE(n.text, notice);
    rig.close();
    return result;
}

}  // namespace zel::test
