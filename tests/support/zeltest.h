#pragma once
// Fixture for tests that touch the program: a platform of fakes (test
// prompter, virtual time, a recording log, a temporary settings folder), an
// empty window registry with the subsystems this test binary tests
// registered, the recording fakes a test chooses (fakes.use<IDSplayer>()),
// quiet stand-ins for every other window and module (Fakes::standInForUnregistered),
// and every registered subsystem's process state fresh, for every test. A
// test fails when a step was skipped that it did not expect, and where a box
// is asked for inside a time-critical handler that it did not expect.
//
// The fixture needs no widgets: a binary that tests an engine links it
// without them (zel_test(... CORE)), and there every stand-in is a quiet
// fake. In a binary that links the windows (its main installs them) the
// stand-ins of tool windows are quiet windows (fakes/fakewindows.h).

#include "core/windowregistry.h"
#include "fakes/fakes.h"
#include "platform/platform.h"
#include "platform/recordinglog.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace zel::test {

// The subsystems a test binary tests: one object in the binary, e.g.
//   const SubsystemsUnderTest kUnderTest{registerCues, registerAudioEngine};
// Every ZelTest registers them, in this order, after emptying the registry.
class SubsystemsUnderTest {
public:
    using Register = void (*)(WindowRegistry&);
    SubsystemsUnderTest(std::initializer_list<Register> registers);
    static void registerAll(WindowRegistry& reg);
};

class ZelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestPrompter& prompter() { return *prompter_; }
    VirtualTime& time() { return *time_; }
    RecordingLog& log() { return *log_; }
    QString settingsFolder() const { return settingsDir_->path(); }
    WindowRegistry& reg() { return registry(); }
    // What the fakes recorded, in order.
    QStringList& calls() { return fakes.calls(); }

    Fakes fakes;

    // The number of failing steps this test provokes and expects to be
    // skipped (recorded in the log); any other number fails the test.
    void expectSkipped(int n) { expectedSkips_ = n; }
    // The number of boxes this test provokes inside a time-critical handler
    // and expects refused. One beyond it fails the test where it is asked
    // for; fewer fail it at the end.
    void expectRefusedBoxes(int n) { expectedRefusals_ = n; }
    // A start the server held back too long was refused and named: the one
    // standing notice names `named` first, and a warning in the log that
    // begins with logStart says the sound could not start in time. With
    // another reason: what the notice says after "its sound " and what the
    // log line says.
    void expectStartRefusedAndNamed(const QString& named, const QString& logStart,
                                    const QString& noticeWhy = QStringLiteral("could not start in time"),
                                    const QString& logWhy = QStringLiteral("could not start in time"));

private:
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::shared_ptr<VirtualTime> time_;
    TestPrompter* prompter_ = nullptr;
    RecordingLog* log_ = nullptr;
    std::unique_ptr<Platform> platform_;
    int expectedSkips_ = 0;
    int expectedRefusals_ = 0;
};

}  // namespace zel::test
