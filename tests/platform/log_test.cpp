/*
 * Checks how log lines, failing steps and refused message boxes come out as Qt messages, and where
 * writeLog() and logSkipped() send theirs with and without an installed Platform. Tests of the Qt
 * side build a CapturedMessages first, act, then read category, type and text back in order of
 * arrival. The last test reads a RecordingLog instead. Qt's message handler and the installed
 * Platform are process-wide, so each test that changes one puts it back before it ends.
 */
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/recordinglog.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zel;

namespace {

// Holds its own copies, so a message can still be read after the handler call that delivered it
// has returned.
struct Message {
    std::string category;
    QtMsgType type;
    QString text;
};

// Catches what reaches Qt's message handler while it lives.
class CapturedMessages {
public:
    // Starts from an empty list, because the list is static and would still hold what an earlier
    // test caught.
    CapturedMessages() {
        captured().clear();
        // Qt takes a plain function pointer, so the lambda can capture nothing and reaches the
        // list through the static captured(). A null category is stored as "", since a std::string
        // must not be built from a null pointer.
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            captured().push_back({context.category ? context.category : "", type, text});
        });
    }
    ~CapturedMessages() { qInstallMessageHandler(previous_); }
    const std::vector<Message>& messages() const { return captured(); }

private:
    static std::vector<Message>& captured() {
        static std::vector<Message> list;
        return list;
    }
    QtMessageHandler previous_ = nullptr;
};

// The function is the same for every step, so steps made here differ only in file, line and text.
SkippedStep stepAt(const char* file, std::uint_least32_t line, const char* what) {
    SkippedStep s;
    s.file = file;
    s.line = line;
    s.function = "void f()";
    s.what = what;
    return s;
}

}  // namespace

TEST(LogTest, ASourceFileBelongsToTheSubsystemOfItsFolderUnderSrc) {
    struct Case {
        const char* file;
        const char* category;
        const char* where;
    };
    // The last folder named exactly "src" counts: "/home/me/src/zel/src/ui/zel.cpp" gives zel.ui,
    // while "mysrc" does not match. A file directly in src gets plain "zel" but a shortened path;
    // with no src folder the path stays whole.
    const Case cases[] = {
        {"/work/zel/src/cues/clist.cpp", "zel.cues", "src/cues/clist.cpp:7"},
        {"../src/audio/engine/fades.cpp", "zel.audio", "src/audio/engine/fades.cpp:7"},
        {"src/core/attempt.h", "zel.core", "src/core/attempt.h:7"},
        {"/home/me/src/zel/src/ui/zel.cpp", "zel.ui", "src/ui/zel.cpp:7"},
        {"/work/zel/tests/core/attempt_test.cpp", "zel", "/work/zel/tests/core/attempt_test.cpp:7"},
        {"/work/mysrc/main.cpp", "zel", "/work/mysrc/main.cpp:7"},
        {"/work/zel/src/main.cpp", "zel", "src/main.cpp:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const SkippedStep s = stepAt(c.file, 7, "x");
        EXPECT_EQ(s.category(), c.category);
        EXPECT_EQ(s.where(), c.where);
    }
}

TEST(LogTest, TheQtLogWritesInTheSubsystemsCategoryWithTheLineAndTheText) {
    CapturedMessages captured;
    QtLog log;
    // A skip takes its category from the step's path and goes out as a warning; write() is given
    // both category and level by its caller.
    log.skipped(stepAt("/w/src/cues/goengine.cpp", 161, "MIDIControl.CueMIDI failed"));
    log.write("zel.ui", LogLevel::Info, QStringLiteral("the timecode window is not built"));
    ASSERT_EQ(captured.messages().size(), 2u);
    EXPECT_EQ(captured.messages()[0].category, "zel.cues");
    EXPECT_EQ(captured.messages()[0].type, QtWarningMsg);
    EXPECT_EQ(captured.messages()[0].text,
              "skipped a failing step at src/cues/goengine.cpp:161: MIDIControl.CueMIDI failed");
    EXPECT_EQ(captured.messages()[1].category, "zel.ui");
    EXPECT_EQ(captured.messages()[1].type, QtInfoMsg);
    EXPECT_EQ(captured.messages()[1].text, "the timecode window is not built");
}

TEST(LogTest, AStepFailingOverAndOverIsWrittenTenTimesThenAtEachPowerOfTen) {
    CapturedMessages captured;
    QtLog log;
    for (int i = 0; i < 1000; ++i) log.skipped(stepAt("/w/src/audio/engine/wavestream.cpp", 40, "no file"));
    log.skipped(stepAt("/w/src/audio/engine/wavestream.cpp", 41, "another line"));
    ASSERT_EQ(captured.messages().size(), 13u);
    EXPECT_TRUE(captured.messages()[10].text.endsWith(" (the 100th time)"));
    EXPECT_TRUE(captured.messages()[11].text.endsWith(" (the 1000th time)"));
    EXPECT_TRUE(captured.messages()[12].text.contains("wavestream.cpp:41"));
}

// A box refused inside a time-critical handler is an error; one asked for on
// every tick is thinned out as a repeating skip is, per handler and title.
TEST(LogTest, ABoxRefusedOverAndOverIsAnErrorWrittenTenTimesThenAtEachPowerOfTen) {
    CapturedMessages captured;
    QtLog log;
    const RefusedBox box{"stream tick", "message box", "Zel DirectSound", "Lost!", "OK"};
    for (int i = 0; i < 100; ++i) log.boxRefused(box);
    // Only the handler differs, which is enough to start a new count: 10 + 1 (the 100th) + 1 = 12
    // messages.
    RefusedBox other = box;
    other.handler = "fade tick";
    log.boxRefused(other);
    ASSERT_EQ(captured.messages().size(), 12u);
    EXPECT_EQ(captured.messages()[0].category, "zel.platform");
    EXPECT_EQ(captured.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(captured.messages()[0].text,
              "message box refused inside the stream tick (a time-critical handler posts its boxes), answered OK: "
              "\"Zel DirectSound\" Lost!");
    EXPECT_TRUE(captured.messages()[10].text.endsWith(" (the 100th time)"));
    EXPECT_TRUE(captured.messages()[11].text.contains("inside the fade tick"));
}

TEST(LogTest, WithoutAPlatformTheQtCategoriesTakeTheLinesAndSkips) {
    // A Platform left installed by another test would take the messages, and the capture would
    // prove nothing.
    ASSERT_FALSE(Platform::installed());
    CapturedMessages captured;
    writeLog("zel.core", LogLevel::Warning, QStringLiteral("no platform yet"));
    try {
        throw std::runtime_error("early failure");
    } catch (...) {
        // Called inside the catch block with no argument: the text comes from the exception being
        // handled at that moment.
        logSkipped();
    }
    ASSERT_EQ(captured.messages().size(), 2u);
    EXPECT_EQ(captured.messages()[0].text, "no platform yet");
    EXPECT_TRUE(captured.messages()[1].text.endsWith(": early failure"));
}

TEST(LogTest, TheInstalledPlatformsLogTakesThemAndKnowsWhatWasThrown) {
    auto recording = std::make_unique<RecordingLog>();
    // Taken before the move, as the Platform then owns the log. The reference holds for as long as
    // the Platform lives, here to the end of the test.
    RecordingLog& log = *recording;
    Platform platform(nullptr, nullptr, nullptr, QString(), std::move(recording));
    Platform::install(&platform);
    writeLog("zel.cues", LogLevel::Info, QStringLiteral("a line"));
    // Names the line of the logSkipped() call, which is what gets recorded, not that of the throw.
    // Adding or removing a line between here and that call breaks the check.
    const std::uint_least32_t line = __LINE__ + 4;
    try {
        throw 42;
    } catch (...) {
        logSkipped();
    }
    // Uninstalled before the first ASSERT, which can leave the test early: the Platform is a
    // local, and the global pointer would outlive it.
    Platform::install(nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "zel.cues");
    EXPECT_EQ(log.lines()[0].text, "a line");
    ASSERT_EQ(log.skips().size(), 1u);
    // The thrown int is no std::exception and has no what() to quote, so a fixed text stands in.
    EXPECT_EQ(log.skips()[0].what, "unknown exception");
    EXPECT_EQ(log.skips()[0].line, line);
    EXPECT_TRUE(log.skips()[0].file.ends_with("log_test.cpp"));
}
