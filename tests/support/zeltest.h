#pragma once
// Fixture for tests that touch the program: a platform of fakes (test
// prompter, virtual time, a temporary settings folder), the real window
// wiring and an empty window registry, all fresh for every test.

#include "core/windowregistry.h"
#include "platform/platform.h"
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
    QString settingsFolder() const { return settingsDir_->path(); }
    WindowRegistry& reg() { return registry(); }

private:
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::shared_ptr<VirtualTime> time_;
    TestPrompter* prompter_ = nullptr;
    std::unique_ptr<Platform> platform_;
};

}  // namespace zel::test
