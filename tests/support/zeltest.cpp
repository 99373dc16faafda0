/*
 * Builds a fresh platform of fakes before a test and dismantles it afterwards, with the
 * registrations that static objects collect before main runs. SetUp hands the prompter and log to
 * the platform and keeps raw pointers to them, so TearDown must judge skipped steps and refused
 * boxes before the platform goes.
 */
#include "support/zeltest.h"

#include "core/processstate.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <iostream>

namespace zel::test {

namespace {

// Runs what is posted, including deferred deletes, until nothing is left
// (a handler may post again; a few rounds settle it).
void drainPostedEvents() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        // Outside a running event loop Qt holds deferred deletes back from the plain call, so they
        // are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A local static is built on first use, so a constant in another source file can add to it during
// static initialization, whichever file comes first.
std::vector<SubsystemsUnderTest::Register>& underTest() {
    static std::vector<SubsystemsUnderTest::Register> registers;
    return registers;
}
}  // namespace

SubsystemsUnderTest::SubsystemsUnderTest(std::initializer_list<Register> registers) {
    underTest().insert(underTest().end(), registers);
}

void SubsystemsUnderTest::registerAll(WindowRegistry& reg) {
    for (Register r : underTest()) r(reg);
}

void ZelTest::SetUp() {
    settingsDir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(settingsDir_->isValid());
    time_ = std::make_shared<VirtualTime>();
    auto prompter = std::make_unique<TestPrompter>();
    prompter_ = prompter.get();
    auto log = std::make_unique<RecordingLog>();
    log_ = log.get();
    // The count already includes the box being refused: with one expected, the first finds 1 and
    // passes, the second finds 2 and fails. The expectation is read at each call, so a test may
    // set it after SetUp.
    log_->onBoxRefused = [this](const RefusedBox& box) {
        if (static_cast<int>(log_->refusedBoxes().size()) <= expectedRefusals_) return;
        ADD_FAILURE() << "a box was asked for inside a time-critical handler, which must post it (with the "
                         "object it acts on as context) to open once the handler has returned:\n  "
                      << box.describe().toStdString();
    };
    platform_ = std::make_unique<Platform>(std::move(prompter), time_, time_, settingsDir_->path(), std::move(log));
    Platform::install(platform_.get());
    resetProcessState();
    // Registering also registers each subsystem's process reset.
    SubsystemsUnderTest::registerAll(registry());
    // The windows and modules of the subsystems this binary does not link.
    fakes.standInForUnregistered();
}

void ZelTest::TearDown() {
    // What the test left posted still runs against its own platform.
    drainPostedEvents();
    registry().reset();
    drainPostedEvents();
    // Taken after the drain, so steps skipped while the registry empties count too.
    const std::vector<SkippedStep> skips = log_->skips();
    if (static_cast<int>(skips.size()) != expectedSkips_) {
        ADD_FAILURE() << "expected " << expectedSkips_ << " skipped step(s), the log has " << skips.size() << ":\n"
                      << log_->skipReport().toStdString();
    } else if (HasFailure() && !skips.empty()) {
        std::cerr << "skipped steps of this test:\n" << log_->skipReport().toStdString();
    }
    fakes.reset();
    resetProcessState();
    drainPostedEvents();
    const int refusals = static_cast<int>(log_->refusedBoxes().size());
    // Only too few is checked here; the handler has already reported any excess.
    if (refusals < expectedRefusals_)
        ADD_FAILURE() << "expected " << expectedRefusals_ << " box(es) refused inside a time-critical handler, "
                      << refusals << " were";
    log_->onBoxRefused = nullptr;
    // Uninstalled before it is destroyed, so the global never points at a dead platform.
    Platform::install(nullptr);
    log_ = nullptr;
    prompter_ = nullptr;
    platform_.reset();
    time_.reset();
    settingsDir_.reset();
}

// With "Cue 5" and the defaults, the notice must begin "Cue 5: its sound could not start in time".
// A wrong number of notices ends this helper before the index, but not the calling test.
void ZelTest::expectStartRefusedAndNamed(const QString& named, const QString& logStart, const QString& noticeWhy,
                                         const QString& logWhy) {
    const auto notices = prompter().standingNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Sound and MIDI");
    EXPECT_TRUE(notices[0].text.startsWith(named + QStringLiteral(": its sound ") + noticeWhy))
        << notices[0].text.toStdString();
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogRecord& l) {
        return l.level == LogLevel::Warning && l.text.startsWith(logStart) && l.text.contains(logWhy);
    })) << "no warning beginning " << logStart.toStdString();
}

}  // namespace zel::test
