#include "support/zeltest.h"

#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"

namespace zel::test {

namespace {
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
    platform_ = std::make_unique<Platform>(std::move(prompter), time_, time_, settingsDir_->path());
    Platform::install(platform_.get());
    registry().reset();
    registry().clearFactories();
    show() = Show{};
    cuePositions() = CuePositions{};
    settings() = RegistrySettings{};
    processValues() = ProcessValues{};
    SubsystemsUnderTest::registerAll(registry());
}

void ZelTest::TearDown() {
    registry().reset();
    fakes.reset();
    Platform::install(nullptr);
    platform_.reset();
    time_.reset();
    settingsDir_.reset();
}

}  // namespace zel::test
