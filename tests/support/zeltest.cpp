#include "support/zeltest.h"

#include "app/wiring.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"

namespace zel::test {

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
    registerWindows();
}

void ZelTest::TearDown() {
    registry().reset();
    Platform::install(nullptr);
    platform_.reset();
    time_.reset();
    settingsDir_.reset();
}

}  // namespace zel::test
