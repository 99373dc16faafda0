/*
 * Runs steps through attempt(), which catches what a step throws, logs it as a skipped step with
 * file, line and text, and lets the caller go on to the next step. An optional second callable
 * runs after a failure. The later tests drive the ZelTest fixture by hand through Probe: TearDown
 * compares the number of logged skips with the number given to expectSkipped(), drains posted work
 * and resets the shared state behind show(), settings(), registry() and the like.
 */
#include "core/attempt.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest-spi.h>
#include <stdexcept>

using namespace zel;
using zel::test::ZelTest;

namespace {

class AttemptTest : public ZelTest {};

TEST_F(AttemptTest, ASkippedStepIsLoggedWithItsLineAndTextAndTheNextStepRuns) {
    expectSkipped(2);
    QStringList ran;
    // __LINE__ + 1 is the line of the attempt() call, so nothing may be put between this line and
    // the call.
    const std::uint_least32_t first = __LINE__ + 1;
    attempt([] { throw std::out_of_range("no cue at slot 999"); });
    attempt([&] { ran << "second"; });
    // This line too must stay directly above its call. The step throws an int, which has no
    // what(), so the log gets the fixed text "unknown exception".
    const std::uint_least32_t third = __LINE__ + 1;
    attempt([] { throw 7; });
    attempt([&] { ran << "fourth"; });
    EXPECT_EQ(ran, (QStringList{"second", "fourth"}));
    const std::vector<SkippedStep> skips = log().skips();
    ASSERT_EQ(skips.size(), 2u);
    EXPECT_EQ(skips[0].line, first);
    EXPECT_EQ(skips[0].what, "no cue at slot 999");
    EXPECT_TRUE(skips[0].file.ends_with("tests/core/attempt_test.cpp"));
    EXPECT_EQ(skips[1].line, third);
    EXPECT_EQ(skips[1].what, "unknown exception");
}

TEST_F(AttemptTest, TheFailureActionRunsOnlyAfterAFailureAndItsOwnFailureGoesToTheCaller) {
    expectSkipped(2);
    int boxes = 0;
    attempt([] {}, [&] { ++boxes; });
    EXPECT_EQ(boxes, 0);
    attempt([] { throw std::runtime_error("step"); }, [&] { ++boxes; });
    EXPECT_EQ(boxes, 1);
    // The failure action's own exception leaves attempt(), yet the step's failure is still logged.
    // With the failing step before it, that makes the two skips counted below.
    EXPECT_THROW(attempt([] { throw std::runtime_error("step"); }, [] { throw std::runtime_error("box"); }),
                 std::runtime_error);
    EXPECT_EQ(log().skips().size(), 2u);
}

TEST_F(AttemptTest, WithoutAPlatformASkipIsStillSkipped) {
    // Kept so that the fixture's platform is back in place before log() is read and TearDown runs.
    // No skip is announced to the fixture because none reaches that log.
    Platform* installed = &platform();
    Platform::install(nullptr);
    bool next = false;
    attempt([] { throw std::runtime_error("before start-up"); });
    attempt([&] { next = true; });
    Platform::install(installed);
    EXPECT_TRUE(next);
    EXPECT_TRUE(log().skips().empty()) << "went to the Qt categories, not to a platform";
}

// The fixture itself, driven by hand.
class Probe : public ZelTest {
public:
    // The TEST macros normally supply this pure virtual method. Probe is created directly and
    // needs a body of its own.
    void TestBody() override {}
    void start() { SetUp(); }
    void finish() { TearDown(); }
    using ZelTest::expectSkipped;
};

TEST(ZelTestFixture, ASkipTheTestDidNotExpectFailsItWithWhereAndWhat) {
    Probe probe;
    probe.start();
    attempt([] { throw std::runtime_error("the wave player lost its file"); });
    // The macro captures the failure raised inside finish() and passes only if its text contains
    // the given words, so this test itself doesn't fail.
    EXPECT_NONFATAL_FAILURE(probe.finish(), "the wave player lost its file");
}

TEST(ZelTestFixture, OnlyTheExpectedNumberOfSkipsPasses) {
    // The counts lie on both sides of the expected 2, because too few skips must fail the test
    // just as too many do.
    for (int skips : {0, 1, 2, 3}) {
        SCOPED_TRACE(skips);
        Probe probe;
        probe.start();
        probe.expectSkipped(2);
        for (int i = 0; i < skips; ++i) attempt([] { throw std::runtime_error("expected"); });
        if (skips == 2) {
            probe.finish();
        } else {
            EXPECT_NONFATAL_FAILURE(probe.finish(), "expected 2 skipped step(s), the log has " + std::to_string(skips));
        }
    }
}

TEST(ZelTestFixture, TearDownRunsWhatWasPostedAndDeletesWhatWasLeftForDeletion) {
    Probe probe;
    probe.start();
    bool ran = false;
    // It has to outlive finish(), since Qt drops a queued call whose context object has been
    // destroyed.
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { ran = true; }, Qt::QueuedConnection);
    // A QPointer becomes null when its object is destroyed, which makes the deletion visible
    // afterwards.
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    probe.finish();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(doomed.isNull());
}

TEST(ZelTestFixture, CoresStateIsFreshForTheNextTest) {
    Probe probe;
    probe.start();
    show().showTitle = QStringLiteral("Left over");
    show().cueList.resize(5);
    cuePositions().currentCue = 3;
    settings().colTime = 0;
    processValues().opLogOn = true;
    connectedMachines().add(QStringLiteral("AA"), QStringLiteral("Connected machines"));
    programFolder() = QStringLiteral("/elsewhere");
    // Asking the registry for a window loads it, so both are loaded when the first run ends.
    registry().mainWindow();
    registry().window(WindowId::clist);
    registry().modalOpen = true;
    probe.finish();

    // The same probe starts again, and what it finds is compared with default-constructed values.
    probe.start();
    EXPECT_EQ(show(), Show{});
    EXPECT_EQ(cuePositions(), CuePositions{});
    EXPECT_EQ(settings(), RegistrySettings{});
    EXPECT_EQ(processValues(), ProcessValues{});
    EXPECT_FALSE(connectedMachines().exists(QStringLiteral("AA")));
    EXPECT_EQ(programFolder(), userDataFolder());
    EXPECT_FALSE(registry().mainWindowLoaded());
    EXPECT_FALSE(registry().windowLoaded(WindowId::clist));
    EXPECT_FALSE(registry().modalOpen);
    probe.finish();
}

}  // namespace
