#pragma once
// Fixture for tests that touch the program: a platform of fakes (test
// prompter, virtual time, a recording log, a temporary settings folder), the
// real window wiring and every subsystem's process state fresh, for every
// test. A test fails when a step was skipped that it did not expect.

#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/recordinglog.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zel::test {

class ZelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestPrompter& prompter() { return *prompter_; }
    VirtualTime& time() { return *time_; }
    RecordingLog& log() { return *log_; }
    QString settingsFolder() const { return settingsDir_->path(); }
    WindowRegistry& reg() { return registry(); }

    // The number of failing steps this test provokes and expects to be
    // skipped (recorded in the log); any other number fails the test.
    void expectSkipped(int n) { expectedSkips_ = n; }

private:
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::shared_ptr<VirtualTime> time_;
    TestPrompter* prompter_ = nullptr;
    RecordingLog* log_ = nullptr;
    std::unique_ptr<Platform> platform_;
    int expectedSkips_ = 0;
};

}  // namespace zel::test
