// The guard of time-critical handlers: inside one, every box and dialog is
// refused at the Prompter, answered as a dismissed one, and logged as an
// error naming the handler; outside, the same calls are shown.

#include "platform/timecritical.h"

#include "support/zeltest.h"

#include <QPrinter>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace zel::test {
namespace {

TEST(TimeCriticalScopeTest, NestsOnItsOwnThreadAndNamesTheHandlersInnermostFirst) {
    EXPECT_EQ(TimeCriticalScope::depth(), 0);
    EXPECT_EQ(TimeCriticalScope::current(), nullptr);
    {
        const TimeCriticalScope outer("MIDI input");
        {
            const TimeCriticalScope inner("MIDI timecode");
            EXPECT_EQ(TimeCriticalScope::depth(), 2);
            EXPECT_STREQ(TimeCriticalScope::current(), "MIDI timecode");
            EXPECT_EQ(TimeCriticalScope::chain(), "MIDI timecode, inside the MIDI input");
            // Another thread runs no handler of this one.
            int otherDepth = -1;
            std::thread([&] { otherDepth = TimeCriticalScope::depth(); }).join();
            EXPECT_EQ(otherDepth, 0);
        }
        EXPECT_EQ(TimeCriticalScope::depth(), 1);
        EXPECT_EQ(TimeCriticalScope::chain(), "MIDI input");
    }
    EXPECT_EQ(TimeCriticalScope::depth(), 0);
    EXPECT_EQ(TimeCriticalScope::chain(), "");
}

class PrompterGuardTest : public ZelTest {
protected:
    // Scripts answers a shown box would take, so a refused one cannot pass
    // for a shown one.
    void scriptEveryAnswer() {
        prompter().msgAnswers.assign(8, MsgAnswer::Retry);
        prompter().textAnswers.assign(6, QStringLiteral("/shows/chosen.zel"));
        prompter().colourAnswers = {QColor(Qt::red)};
        prompter().fontAnswers = {QFont(QStringLiteral("Serif"))};
        prompter().printAnswers = {true};
    }
};

// Every kind of box: what a dismissed one answers, and its line in the log.
TEST_F(PrompterGuardTest, EveryBoxInsideAHandlerIsRefusedWithTheDismissedAnswerAndLogged) {
    struct Case {
        const char* what;
        std::function<QString(Prompter&)> ask;  // the answer as text
        QString answer;                          // a dismissed box's
        QString logged;                          // in the error line
    };
    auto box = [](MsgButtons buttons) {
        return [buttons](Prompter& p) { return toString(p.messageBox("Zel DirectSound", "Lost!", MsgIcon::Critical, buttons)); };
    };
    auto text = [](std::optional<QString> t) { return t ? *t : QStringLiteral("none"); };
    QPrinter printer(QPrinter::HighResolution);
    const Case cases[] = {
        {"OK", box(MsgButtons::OK), "OK", "message box refused inside the stream tick"},
        {"OK Cancel", box(MsgButtons::OKCancel), "Cancel", "answered Cancel: \"Zel DirectSound\" Lost!"},
        {"Yes No Cancel", box(MsgButtons::YesNoCancel), "Cancel", "answered Cancel"},
        {"Yes No", box(MsgButtons::YesNo), "No", "answered No"},
        {"Abort Retry Ignore", box(MsgButtons::AbortRetryIgnore), "Abort", "answered Abort"},
        {"Retry Cancel", box(MsgButtons::RetryCancel), "Cancel", "answered Cancel"},
        {"input", [&](Prompter& p) { return text(p.inputBox("Cue Name", "Name?", "Cue 1")); }, "none",
         "input box refused inside the stream tick (a time-critical handler posts its boxes), answered Cancel: "
         "\"Cue Name\" Name?"},
        {"open", [&](Prompter& p) { return text(p.openFile({"Open Show", "*.zel", "/shows", ""})); }, "none",
         "open dialog refused inside the stream tick (a time-critical handler posts its boxes), answered no file: "
         "\"Open Show\""},
        {"save", [&](Prompter& p) { return text(p.saveFile({"Save Show", "*.zel", "/shows", "a.zel"})); }, "none",
         "save dialog refused"},
        {"folder", [&](Prompter& p) { return text(p.chooseFolder("Find Media", "/")); }, "none", "folder dialog refused"},
        {"colour",
         [](Prompter& p) { return p.chooseColour(Qt::white, "Set Cue Colour") ? QStringLiteral("chosen") : QStringLiteral("none"); },
         "none", "colour dialog refused"},
        {"font", [](Prompter& p) { return p.chooseFont(QFont()) ? QStringLiteral("chosen") : QStringLiteral("none"); }, "none",
         "font dialog refused"},
        {"print", [&](Prompter& p) { return p.printDialog(printer, "Print Zel Cuelist") ? QStringLiteral("printed") : QStringLiteral("none"); },
         "none", "print dialog refused"},
    };
    expectRefusedBoxes(static_cast<int>(std::size(cases)));
    scriptEveryAnswer();
    std::size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const TimeCriticalScope scope("stream tick");
            EXPECT_EQ(c.ask(platform().prompter()), c.answer);
        }
        EXPECT_TRUE(prompter().records.empty()) << "nothing shown";
        const std::vector<LogRecord> lines = log().lines();
        ASSERT_EQ(lines.size(), logged + 1);
        EXPECT_EQ(lines.back().category, "zel.platform");
        EXPECT_EQ(lines.back().level, LogLevel::Critical);
        EXPECT_TRUE(lines.back().text.contains(c.logged)) << lines.back().text.toStdString();
        logged = lines.size();
    }
    ASSERT_EQ(log().refusedBoxes().size(), std::size(cases));
    EXPECT_EQ(log().refusedBoxes()[0].handler, "stream tick");

    // Once the handler has returned, the same calls are shown and answered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.ask(platform().prompter()), c.answer);
    }
    EXPECT_EQ(prompter().records.size(), std::size(cases));
    EXPECT_EQ(log().refusedBoxes().size(), std::size(cases));
}

// The fixture fails a test at the box it did not expect, naming the
// handlers and the box; one it expected passes.
TEST_F(PrompterGuardTest, AnUnexpectedBoxInsideAHandlerFailsTheTestWhereItIsAskedFor) {
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        const TimeCriticalScope outer("MIDI input");
        const TimeCriticalScope inner("MIDI timecode");
        platform().prompter().messageBox("Zel MIDI", "Cue not found", MsgIcon::Critical, MsgButtons::OK);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("inside the MIDI timecode, inside the MIDI input"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Zel MIDI\" Cue not found"), std::string::npos) << message;

    expectRefusedBoxes(2);
    {
        const TimeCriticalScope scope("fade tick");
        platform().prompter().messageBox("Zel", "expected", MsgIcon::None, MsgButtons::OK);
    }
    EXPECT_FALSE(HasFailure());
}

}  // namespace
}  // namespace zel::test
