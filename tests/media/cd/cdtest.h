#pragma once
// Fixture for the CD player: the platform's fake drive on virtual time, a
// disc of three tracks (10 s, 20 s and 5 s) at hand, and the drive's
// commands as the player issues them.

#include "media/cdplayer.h"
#include "platform/cd/fakecd.h"
#include "platform/platform.h"
#include "support/zeltest.h"

#include "support/qstringprint.h"

namespace zel::test {

class CdTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        drive = dynamic_cast<cd::FakeCdSystem*>(&platform().cd());
        ASSERT_NE(drive, nullptr);
    }
    void TearDown() override {
        if (player) player->unload();
        player.reset();
        ZelTest::TearDown();
    }
    void insertDisc() { drive->insertDisc({10000, 20000, 5000}); }
    // The window's load on a new drive.
    CdPlayer& load() {
        player = std::make_unique<CdPlayer>(drive->createDrive());
        player->load();
        return *player;
    }
    // Steps to track `track`, presses Play, and forgets the commands so far.
    void playTrack(int track) {
        while (player->currenttrack < track) player->next1_Click();
        player->play1_Click();
        commands();
    }
    // The commands since the last call, then forgotten.
    QStringList commands() {
        QStringList c = drive->commands();
        drive->commands().clear();
        return c;
    }

    cd::FakeCdSystem* drive = nullptr;
    std::unique_ptr<CdPlayer> player;
};

}  // namespace zel::test
