#pragma once
// Fixture for tests that touch the program: a platform of fakes (test
// prompter, virtual time, a temporary settings folder), an empty window
// registry with the subsystems this test binary tests registered, and the
// recording fakes a test chooses (fakes.use<IDSplayer>()), all fresh for
// every test.

#include "core/windowregistry.h"
#include "fakes/fakes.h"
#include "platform/platform.h"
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
    QString settingsFolder() const { return settingsDir_->path(); }
    WindowRegistry& reg() { return registry(); }
    // What the fakes recorded, in order.
    QStringList& calls() { return fakes.calls(); }

    Fakes fakes;

private:
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::shared_ptr<VirtualTime> time_;
    TestPrompter* prompter_ = nullptr;
    std::unique_ptr<Platform> platform_;
};

}  // namespace zel::test
