#pragma once
// One table for every MIDI port that waits for its server at the start: when
// the server answers, when the port's device is listed, when the port is
// closed, and when it must have opened or shown its box. The ports' owner is
// driven through the fixture's virtual time in 50 ms steps.

#include "midi/serverwait.h"
#include "platform/midi/fakemidi.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>

namespace zel::test {

struct ServerWaitCase {
    const char* what;
    int answerAt;  // ms after the open at which the server answers
    int deviceAt;  // ms at which the port's device is listed; -1 never
    int closeAt;   // ms at which the port is closed by the program; -1 never
    int openAt;    // the first step at which the port is open; -1 never
    int boxAt;     // the first step at which the box stands; -1 never
    int notices;
};

inline constexpr int kStep = 50;
// Retries run every 250 ms from the open; a device missing after the server
// was waited for is given 2 s from the retry that first saw the server answer.
inline const ServerWaitCase kServerWaitCases[] = {
    {"the server answers late, its device there", 600, 0, -1, 750, -1, 1},
    {"the device registers a second after the server answers", 600, 1600, -1, 1750, -1, 1},
    {"the answering server never lists the device", 600, -1, -1, -1, 2750, 1},
    {"the port is closed while it waits", 600, 0, 400, -1, -1, 1},
    {"a server that answers at once without the device", 0, -1, -1, -1, 0, 0},
};

struct ServerWaitRig {
    midi::FakeMidiSystem& midi;
    VirtualTime& time;
    TestPrompter& prompter;
    std::function<void()> addDevice;
    std::function<void()> open;
    std::function<void()> close;
    std::function<bool()> isOpen;
    std::function<int()> boxes;
};

inline void runServerWaitCase(const ServerWaitCase& c, ServerWaitRig& rig) {
    SCOPED_TRACE(c.what);
    rig.prompter.clear();
    rig.prompter.noticeSeen(midiwait::kNoticeKey);
    rig.midi.setAnswered(c.answerAt == 0);
    if (c.deviceAt == 0) rig.addDevice();
    rig.open();
    const QString notice = midiwait::noticeText(QStringLiteral("fake"));
    for (int t = 0; t <= 4000; t += kStep) {
        if (t > 0) {
            rig.time.advance(kStep);
            QCoreApplication::processEvents();
        }
        if (t == c.answerAt) rig.midi.setAnswered(true);
        if (t == c.deviceAt && t > 0) rig.addDevice();
        if (t == c.closeAt) rig.close();
        ASSERT_EQ(rig.isOpen(), c.openAt >= 0 && t >= c.openAt) << "at " << t;
        ASSERT_EQ(rig.boxes(), c.boxAt >= 0 && t >= c.boxAt ? 1 : 0) << "at " << t;
    }
    int notices = 0;
    for (const PromptRecord& n : rig.prompter.notices())
        notices += n.title == midiwait::kNoticeTitle && n.text == notice;
    EXPECT_EQ(notices, c.notices);
    // Over, whichever way: the notice no longer says it waits.
    for (const PromptRecord& n : rig.prompter.standingNotices()) EXPECT_NE(n.text, notice);
    rig.close();
}

}  // namespace zel::test
