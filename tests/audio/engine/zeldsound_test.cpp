// Sound devices and output busses, levels and the output mute, on the
// offline sound system.

#include "audio/engine/enginetest.h"
#include "audio/engine/wavestream.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "platform/sound/offlinesound.h"

#include <QSignalSpy>
#include <functional>
#include <utility>

namespace zel::test {
namespace {

using namespace ZelDSound;

class DSoundTest : public EngineTest {};

// What one test leaves in the engine is gone for the next: its devices
// are closed while the sound system that made them is still there.
TEST_F(DSoundTest, TheEnginesStateIsFreshForTheNextTest) {
    initDirectSound();
    ASSERT_TRUE(dsAvailable());
    wavePlayers().playerActive[3] = true;
    wavePlayers().playerStatus[3].title = QStringLiteral("left over.wav");
    playerWaves()[3].wavDataSize = 1234;
    waveValues().waveVerified = true;
    muteOutputs();
    TearDown();
    SetUp();
    EXPECT_FALSE(dsAvailable());
    EXPECT_TRUE(state().dsDevices.empty());
    EXPECT_TRUE(state().playerBuffers.empty());
    EXPECT_EQ(state().devicesInUse, std::vector<int16_t>{0});
    EXPECT_FALSE(outputsMuted());
    EXPECT_FALSE(wavePlayers().playerActive[3]);
    EXPECT_EQ(wavePlayers().playerStatus[3], PlayerStatus{});
    EXPECT_EQ(playerWaves().size(), std::size_t(kPlayerCount + 1));
    EXPECT_EQ(playerWaves()[3].wavDataSize, 0);
    EXPECT_FALSE(waveValues().waveVerified);
}

TEST_F(DSoundTest, NoDeviceLeavesTheEngineUnavailableWithoutABox) {
    offline().setDevices({});
    QSignalSpy announced(&events(), &SoundEngineEvents::playersAvailable);
    initDirectSound();

    EXPECT_FALSE(dsAvailable());
    // The WavPlayer menus follow the announcement (tests/ui).
    EXPECT_EQ(announced, (QList<QVariantList>{{false, false}}));
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(state().devicesInUse, std::vector<int16_t>{0});

    // Levels and pans then only hide the WavPlayer window; its flag stays.
    reg().showWindow(WindowId::DSplayer);
    setPlayerLevel(6, 1);
    setPlayerPan(50, 1);
    EXPECT_TRUE(reg().window(WindowId::DSplayer)->parentWidget()->isHidden());
    EXPECT_TRUE(reg().windowShown(WindowId::DSplayer));
}

TEST_F(DSoundTest, StartUpOpensTheFirstDeviceAsBuss1) {
    settings().optimize = 1;
    offline().setDevices({{"Desk Right", "desk_right", 48000}, {"Desk Left", "desk_left", 48000}});
    QSignalSpy announced(&events(), &SoundEngineEvents::playersAvailable);
    initDirectSound();

    EXPECT_TRUE(dsAvailable());
    EXPECT_EQ(announced, (QList<QVariantList>{{true, false}}));
    EXPECT_TRUE(prompter().boxes().empty());
    const std::vector<BussEntry>& table = zel::show().bussTable;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].deviceIndex, 1);
    EXPECT_EQ(table[1].deviceName, "Primary Sound Driver");
    EXPECT_EQ(table[1].bussName, "Buss 1");
    EXPECT_EQ(table[1].deviceGuid, "desk_right");
    EXPECT_FALSE(table[1].isVirtual);
    EXPECT_EQ(table[2], BussEntry{});
    ASSERT_NE(state().dsDevices.at(1), nullptr);
    EXPECT_EQ(state().dsDevices[1]->info().description, "Desk Right");
    EXPECT_EQ(state().devicesInUse, (std::vector<int16_t>{0, 1}));
    for (int p = 1; p <= kPlayerCount; ++p) EXPECT_EQ(playerBuffer(p).size(), kPlaceholderBytes) << p;
    EXPECT_THROW(playerBuffer(0), std::runtime_error);
    // "Use Software Sync Buffer" is on: a silent looping buffer on the device.
    ASSERT_NE(state().keepAliveBuffers[1], nullptr);
    EXPECT_EQ(state().keepAliveBuffers[1]->format().sampleRate, 44100);
    EXPECT_NE(state().keepAliveBuffers[1]->status() & sound::kStatusLooping, 0);
}

TEST_F(DSoundTest, AFailingPrimaryDriverIsReported) {
    expectSkipped(1);
    offline().setCreateFails("desk_left", true);
    initDirectSound();

    EXPECT_FALSE(dsAvailable());
    ASSERT_EQ(prompter().boxes().size(), 1u);
    const PromptRecord box = prompter().boxes()[0];
    EXPECT_EQ(box.title, "Zel DirectSound");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.text,
              "Failure in Primary Sound Driver: Desk Left. You may need to change the preferred device in Control "
              "Panel.");
}

// An open the server let through and then dropped, as at a slow start, is
// no failed driver: the server is waited for with the notice and no box,
// and the device opens once the server answers.
TEST_F(DSoundTest, AnOpenNoServerLetThroughIsWaitedForWithoutABox) {
    expectSkipped(1);
    auto backend = std::make_unique<sound::OfflineSystem>(
        std::vector<sound::OfflineSystem::DeviceConfig>{{"Desk Left", "desk_left", 48000}});
    sound::OfflineSystem& offline = *backend;
    // As the program runs its servers: each call bounded on a thread of its own.
    platform().setSound(sound::withDeadline(std::move(backend), std::chrono::seconds(60)));
    offline.setCreateMeetsNoServer("desk_left", true);
    initDirectSound();

    EXPECT_FALSE(dsAvailable());
    EXPECT_TRUE(prompter().boxes().empty());
    const auto standing = prompter().standingNotices();
    ASSERT_EQ(standing.size(), 1u);
    EXPECT_EQ(standing[0].title, "Sound");

    offline.setCreateMeetsNoServer("desk_left", false);
    time().advance(kReopenFirstMs);
    const EngineState::Awaited how = serverBack();
    EXPECT_EQ(how, EngineState::Awaited::Primary);
    reopenAfterServerBack(how);
    EXPECT_TRUE(dsAvailable());
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_TRUE(prompter().standingNotices().empty());
}

// A show read while its sound server did not run yet: once the server
// answers, the show's busses are set up again as a read show's are, when
// their devices are all listed, and with the re-mapper's check (a device
// still missing) only once the server has listed devices for the settle: a
// server's sink comes a moment after the server itself.
TEST_F(DSoundTest, AShowsBussesWaitForTheirLateServerAndItsDevicesForTheSettle) {
    const struct {
        int deviceAfter;  // ms after the server's answer at which buss 2's device is listed; -1 never
        int setUpAt;      // ms after the answer at which the busses are set up again
    } cases[] = {{0, 0}, {1000, 1000}, {3000, kDeviceSettleMs}, {-1, kDeviceSettleMs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceAfter);
        offline().setAnswered(false);
        zel::show().newBussTable = bussTable({device("Desk Left", 1), device("Booth", 3)});
        ASSERT_EQ(reInitSoundDevices(), 0);
        EXPECT_FALSE(serverAnswered());
        time().advance(kReopenFirstMs);
        EXPECT_EQ(serverBack(), EngineState::Awaited::Nothing);

        offline().setDevices({{"Desk Left", "desk_left", 48000}});
        offline().setAnswered(true);
        int setUpAt = -1;
        for (int t = 0; t <= 4000 && setUpAt < 0; t += 50) {
            if (t == c.deviceAfter)
                offline().setDevices({{"Desk Left", "desk_left", 48000}, {"Booth", "booth", 44100}});
            if (serverBack() == EngineState::Awaited::Busses) setUpAt = t;
            time().advance(50);
        }
        // Looked at every 250 ms while the server lists too little.
        EXPECT_GE(setUpAt, c.setUpAt);
        EXPECT_LE(setUpAt, c.setUpAt + kReopenFirstMs);
        // Later than that, the re-mapper finds it missing, as the server lacks it.
        EXPECT_EQ(countMissingDevices() == -1, c.deviceAfter >= 0 && c.deviceAfter < kDeviceSettleMs);
        EXPECT_TRUE(prompter().boxes().empty());
    }
}

// While the show's busses wait for their server, its notice says what is
// missing as it is now: a server that does not answer, or one that answers
// and lists no output device yet (running without its sink); once the
// device comes it is taken down.
TEST_F(DSoundTest, TheNoticeOfAServerWaitedForNamesWhatIsMissing) {
    const QString notAnswered = QStringLiteral("The sound server (offline) has not answered yet");
    const QString noDevice = QStringLiteral("The sound server (offline) answers but has no output device yet");
    offline().setAnswered(false);
    offline().setDevices({});
    zel::show().newBussTable = bussTable({device("Desk Left", 1)});
    ASSERT_EQ(reInitSoundDevices(), 0);
    const struct {
        bool answers;
        bool device;
        QString says;  // empty: no notice stands
    } phases[] = {
        {false, false, notAnswered}, {true, false, noDevice}, {false, false, notAnswered},
        {true, false, noDevice},     {true, true, {}},
    };
    for (const auto& p : phases) {
        SCOPED_TRACE(p.says.toStdString());
        offline().setAnswered(p.answers);
        offline().setDevices(p.device ? std::vector<sound::OfflineSystem::DeviceConfig>{{"Desk Left", "desk_left",
                                                                                        48000}}
                                      : std::vector<sound::OfflineSystem::DeviceConfig>{});
        // The watch's looks over a few seconds.
        bool back = false;
        for (int t = 0; t < 4000; t += 50) {
            time().advance(50);
            const EngineState::Awaited how = serverBack();
            if (how == EngineState::Awaited::Nothing) continue;
            back = true;
            reopenAfterServerBack(how);
        }
        EXPECT_EQ(back, p.device);
        const auto standing = prompter().standingNotices();
        if (p.says.isEmpty()) {
            EXPECT_TRUE(standing.empty());
            continue;
        }
        ASSERT_EQ(standing.size(), 1u);
        EXPECT_EQ(standing[0].title, "Sound");
        EXPECT_TRUE(standing[0].text.startsWith(p.says)) << standing[0].text.toStdString();
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(DSoundTest, SeveralBussesOpenOneDeviceEachAndVirtualPortsNone) {
    settings().optimize = 2;
    zel::show().newBussTable = bussTable({device("Desk Left", 1), virtualPort(1), device("Booth", 3)});

    EXPECT_EQ(countMissingDevices(), -1);
    EXPECT_EQ(reInitSoundDevices(), -1);

    EXPECT_TRUE(dsAvailable());
    const auto& dev = state().dsDevices;
    ASSERT_EQ(dev.size(), 5u);
    EXPECT_EQ(dev[1]->info().description, "Desk Left");
    EXPECT_EQ(dev[2], nullptr);
    EXPECT_EQ(dev[3]->info().description, "Booth");
    EXPECT_EQ(dev[4], nullptr);
    EXPECT_EQ(state().devicesInUse, (std::vector<int16_t>{0, 1, 3}));
    for (int p = 1; p <= kPlayerCount; ++p) EXPECT_NO_THROW(playerBuffer(p)) << p;
    // Keep-alive buffers on buss 1's and buss 3's devices: 48 kHz 16-bit stereo, silent, looping.
    for (int b : {1, 3}) {
        SCOPED_TRACE(b);
        const auto& k = state().keepAliveBuffers[static_cast<std::size_t>(b)];
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->format().sampleRate, 48000);
        EXPECT_EQ(k->format().channels, 2);
        EXPECT_EQ(k->format().bitsPerSample, 16);
        EXPECT_EQ(k->size(), kKeepAliveBytes);
        EXPECT_EQ(k->volume(), -10000);
        EXPECT_NE(k->status() & sound::kStatusLooping, 0);
    }
    EXPECT_EQ(state().keepAliveBuffers[2], nullptr);
    // The staging table is left for the caller to copy; bussTable is untouched.
    EXPECT_EQ(zel::show().newBussTable[3].deviceName, "Booth");
    EXPECT_EQ(zel::show().bussTable.size(), 1u);
}

// Setting the devices up again (a show opened, busses changed) takes a
// device already open on the same identity again, with fresh buffers on it:
// its stream plays on without a new start. A lost one, or one on another
// identity, is opened anew.
TEST_F(DSoundTest, ASetUpTakesAgainTheDevicesStillOpenOnTheSameIdentity) {
    // A device's core, held here, cannot be another device's at the same address.
    const auto coreOf = [](std::size_t buss) {
        return dynamic_cast<sound::OfflineDevice&>(*state().dsDevices[buss]).core().lock();
    };
    initDirectSound();  // the first listed, as the program starts
    ASSERT_EQ(state().dsDevices[1]->info().identity, "desk_left");
    const auto started = coreOf(1);

    zel::show().newBussTable = bussTable({device("Desk Left", 1), device("Booth", 3)});
    ASSERT_EQ(reInitSoundDevices(), -1);
    EXPECT_EQ(coreOf(1), started);
    for (int p = 1; p <= kPlayerCount; ++p) EXPECT_NO_THROW(playerBuffer(p)) << p;
    const auto booth = coreOf(2);

    offline().loseDevice("desk_left");  // its server went away, and it is back
    offline().setDevices({{"Desk Left", "desk_left", 48000}, {"Booth", "booth", 44100}});
    zel::show().newBussTable = bussTable({device("Booth", 3), device("Desk Left", 1)});
    ASSERT_EQ(reInitSoundDevices(), -1);
    EXPECT_EQ(coreOf(1), booth);
    EXPECT_NE(coreOf(2), started);
    EXPECT_FALSE(state().dsDevices[2]->lost());
    EXPECT_EQ(state().dsDevices[2]->info().identity, "desk_left");
}

TEST_F(DSoundTest, MissingDevicesAreCountedPerBuss) {
    struct Case {
        const char* what;
        std::vector<BussEntry> busses;
        int missing;
    };
    const Case cases[] = {
        {"all present", {device("Desk Left", 1), device("Booth", 3)}, -1},
        {"buss 2 missing", {device("Desk Left", 1), device("Stage Rack", 2)}, 1},
        {"a virtual port is never missing", {device("Gone", 1), virtualPort(1), device("Also Gone", 2)}, 2},
        {"case counts", {device("desk left", 1)}, 1},
        {"a new show's buss 1 is the first device", {device("Primary Sound Driver", 1)}, -1},
        {"no buss", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zel::show().newBussTable = bussTable(c.busses);
        EXPECT_EQ(countMissingDevices(), c.missing);
    }
    EXPECT_TRUE(soundDeviceExists(QStringLiteral("Booth")));
    EXPECT_FALSE(soundDeviceExists(QStringLiteral("booth")));
    EXPECT_TRUE(soundDeviceExists(QStringLiteral("Primary Sound Driver")));
    offline().setDevices({});
    EXPECT_FALSE(soundDeviceExists(QStringLiteral("Primary Sound Driver")));
}

TEST_F(DSoundTest, AFailingDeviceIsReportedByItsBussNumber) {
    expectSkipped(3);  // one per failing buss table
    initDirectSound();
    ASSERT_TRUE(dsAvailable());
    offline().setCreateFails("booth", true);
    zel::show().newBussTable =
        bussTable({device("Desk Left", 1), virtualPort(1), device("Booth", 3), device("Desk Right", 2)});

    EXPECT_EQ(reInitSoundDevices(), 3);
    EXPECT_TRUE(dsAvailable());  // as it was before the call
    EXPECT_EQ(state().devicesInUse, (std::vector<int16_t>{0, 1}));
    EXPECT_NO_THROW(playerBuffer(1));  // placeholders of the busses opened before it

    // A buss whose device is neither named nor numbered on this machine fails too.
    offline().setCreateFails("booth", false);
    zel::show().newBussTable = bussTable({device("Desk Left", 1), device("Gone", 9)});
    EXPECT_EQ(reInitSoundDevices(), 2);
    // Failing after the last buss (the keep-alive buffers) names the spare.
    settings().optimize = 2;
    offline().setFormatRefusal([](const sound::PcmFormat& f) { return f.sampleRate == 48000; });
    zel::show().newBussTable = bussTable({device("Desk Left", 1), device("Desk Right", 2)});
    EXPECT_EQ(reInitSoundDevices(), 3);
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(DSoundTest, NoBussOrNoDeviceMakesTheEngineUnavailable) {
    for (bool noDevice : {false, true}) {
        SCOPED_TRACE(noDevice);
        offline().setDevices({{"Desk Left", "desk_left", 48000}});
        initDirectSound();
        ASSERT_TRUE(dsAvailable());
        reg().showWindow(WindowId::DSplayer);
        reg().showWindow(WindowId::dslist);
        zel::show().newBussTable = bussTable({device("Desk Left", 1)});
        if (noDevice) offline().setDevices({});
        else zel::show().newBussTable = bussTable({});
        QSignalSpy announced(&events(), &SoundEngineEvents::playersAvailable);

        EXPECT_EQ(reInitSoundDevices(), 0);

        EXPECT_FALSE(dsAvailable());
        // Unavailable, its windows closed: the menus lose their ticks.
        EXPECT_EQ(announced, (QList<QVariantList>{{false, true}}));
        EXPECT_FALSE(reg().windowShown(WindowId::DSplayer));
        EXPECT_FALSE(reg().windowShown(WindowId::dslist));
    }
}

TEST_F(DSoundTest, ReorderedDevicesStillOpenTheDeviceTheShowWasSetUpOn) {
    // The show was set up with Booth as device 3 and Desk Left as device 1.
    zel::show().newBussTable = bussTable({device("Booth", 3), device("Desk Left", 1), device("Stage Rack", 2)});
    offline().setDevices(
        {{"Desk Left", "desk_left", 48000}, {"Stage Rack", "stage_rack", 48000}, {"Booth", "booth", 44100}});
    ASSERT_EQ(reInitSoundDevices(), -1);
    // Now the machine lists them in another order, and Stage Rack is gone.
    offline().setDevices(
        {{"Booth", "booth", 44100}, {"Desk Right", "desk_right", 48000}, {"Desk Left", "desk_left", 48000}});

    EXPECT_EQ(countMissingDevices(), 1);
    ASSERT_EQ(reInitSoundDevices(), -1);

    const auto& dev = state().dsDevices;
    EXPECT_EQ(dev[1]->info().description, "Booth");
    EXPECT_EQ(dev[2]->info().description, "Desk Left");
    // Stage Rack is absent: its stored number is the fallback.
    EXPECT_EQ(dev[3]->info().description, "Desk Right");
    const auto& t = zel::show().newBussTable;
    EXPECT_EQ(t[1].deviceName, "Booth");
    EXPECT_EQ(t[1].deviceIndex, 1);
    EXPECT_EQ(t[1].deviceGuid, "booth");
    EXPECT_EQ(t[2].deviceIndex, 3);
    EXPECT_EQ(t[3].deviceName, "Desk Right");
    EXPECT_EQ(t[3].deviceIndex, 2);
}

// A buss keeps the identifier it was set up with (a show made on another
// machine holds that machine's) while it opens the device its description
// names: opening it again changes nothing. Only a buss that moved to another
// device, its own being gone, or that had none, takes the opened device's.
TEST_F(DSoundTest, TheStoredDeviceIdentifierChangesOnlyWhenTheBussMoves) {
    const auto withGuid = [](BussEntry b, const char* guid) {
        b.deviceGuid = QString::fromLatin1(guid);
        return b;
    };
    zel::show().newBussTable = bussTable({withGuid(device("Booth", 3), "{6A9C-B00}"),
                                          withGuid(device("Stage Rack", 2), "{6A9C-5A0}"), device("Desk Left", 1)});
    const auto& t = zel::show().newBussTable;
    for (int reopening = 0; reopening < 2; ++reopening) {
        SCOPED_TRACE(reopening);
        ASSERT_EQ(reInitSoundDevices(), -1);
        EXPECT_EQ(t[1].deviceGuid, "{6A9C-B00}");
        EXPECT_EQ(t[2].deviceGuid, "desk_right");
        EXPECT_EQ(t[3].deviceGuid, "desk_left");
    }
}

TEST_F(DSoundTest, ListsTheDevicesAndTheVirtualProgrammingPort) {
    offline().setDevices({{"Desk Left", "desk_left", 48000}, {"Booth", "booth", 44100}});
    const std::vector<SoundDeviceRow> list = listSoundDevices();

    ASSERT_EQ(list.size(), 3u);
    const QStringList rows[] = {{"1.", "Desk Left", "1", "desk_left"},
                                {"2.", "Booth", "2", "booth"},
                                {"3.", "{Virtual Programming Port}", "0", "VPP"}};
    for (std::size_t r = 0; r < 3; ++r) {
        const SoundDeviceRow& row = list[r];
        EXPECT_EQ((QStringList{row.position, row.description, row.number, row.identity}), rows[r]) << r;
        EXPECT_EQ(row.virtualPort, r == 2) << r;
    }

    getSoundDeviceName(2);
    EXPECT_EQ(state().deviceName, "Booth");
    EXPECT_THROW(getSoundDeviceName(3), std::out_of_range);
}

class LevelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        initDirectSound();
        ASSERT_TRUE(dsAvailable());
    }
};

TEST_F(LevelTest, LevelsAndPansReachThePlayersBuffers) {
    settings().masterLevel = 0;
    setPlayerLevel(3.125, 1);
    EXPECT_EQ(playerBuffer(1).volume(), -312);
    EXPECT_DOUBLE_EQ(wavePlayers().playerAtten[1], 3.125);
    settings().masterLevel = -10;
    setPlayerLevel(faderToDB(100), 2);
    EXPECT_EQ(playerBuffer(2).volume(), -10000);
    // Read back through the floor: -100 dB under a system level of -10 dB is 90 dB.
    EXPECT_DOUBLE_EQ(getPlayerLevel(2), dbToFader(90));
    setPlayerLevel(6, 3);
    EXPECT_DOUBLE_EQ(getPlayerLevel(3), 12);
    EXPECT_DOUBLE_EQ(getPlayerVolumeDB(3), -6);

    setPlayerPan(-100, 1);
    EXPECT_EQ(playerBuffer(1).pan(), -10000);
    EXPECT_FLOAT_EQ(getPlayerPan(1), -100);
    setPlayerPan(-99, 1);
    EXPECT_EQ(playerBuffer(1).pan(), -3960);
    EXPECT_FLOAT_EQ(getPlayerPan(1), -99);
    // Out of the buffer's range: the buffer refuses and the caller's statement fails.
    settings().masterLevel = 0;
    EXPECT_THROW(setPlayerLevel(-1, 1), sound::SoundError);
}

TEST_F(LevelTest, MuteSilencesActivePlayersAndUnmuteRestoresThem) {
    settings().masterLevel = 0;
    WavePlayers& wp = wavePlayers();
    wp.playerActive[1] = wp.playerActive[2] = true;
    setPlayerLevel(6, 1);
    setPlayerLevel(20, 2);
    setPlayerLevel(10, 3);  // not active: untouched by mute and unmute

    muteOutputs();
    EXPECT_TRUE(outputsMuted());
    EXPECT_EQ(settings().masterLevel, -100);
    EXPECT_EQ(playerBuffer(1).volume(), -10000);
    EXPECT_EQ(playerBuffer(2).volume(), -10000);
    EXPECT_EQ(playerBuffer(3).volume(), -1000);
    EXPECT_DOUBLE_EQ(wp.playerAtten[1], 6);
    EXPECT_DOUBLE_EQ(wp.playerAtten[2], 20);
    EXPECT_DOUBLE_EQ(getPlayerLevel(1), 12);
    EXPECT_DOUBLE_EQ(getPlayerLevel(2), 40);
    // A player started while muted is silent too.
    wp.playerActive[4] = true;
    setPlayerLevel(0, 4);
    EXPECT_EQ(playerBuffer(4).volume(), -10000);

    // The system level window moved to -3 dB while muted.
    state().savedMasterLevel = -3;
    unmuteOutputs();
    EXPECT_FALSE(outputsMuted());
    EXPECT_EQ(settings().masterLevel, -3);
    EXPECT_EQ(playerBuffer(1).volume(), -900);
    EXPECT_EQ(playerBuffer(2).volume(), -2300);
    EXPECT_EQ(playerBuffer(3).volume(), -1000);
    EXPECT_EQ(playerBuffer(4).volume(), -300);
}

TEST_F(LevelTest, AFailingPlayerDoesNotStopTheMuteForTheOthers) {
    expectSkipped(2);  // the player without a buffer, muted and unmuted
    WavePlayers& wp = wavePlayers();
    wp.playerActive[1] = wp.playerActive[2] = true;
    setPlayerLevel(6, 2);
    state().playerBuffers[1].reset();
    muteOutputs();
    EXPECT_EQ(playerBuffer(2).volume(), -10000);
    unmuteOutputs();
    EXPECT_EQ(playerBuffer(2).volume(), -600);
}

TEST_F(LevelTest, ClearOutputMuteRestoresTheSystemLevelOnly) {
    settings().masterLevel = -6;
    clearOutputMute();  // not muted: nothing changes
    EXPECT_EQ(settings().masterLevel, -6);

    wavePlayers().playerActive[1] = true;
    setPlayerLevel(0, 1);
    muteOutputs();
    clearOutputMute();
    EXPECT_EQ(settings().masterLevel, -6);
    EXPECT_FALSE(outputsMuted());
    EXPECT_EQ(playerBuffer(1).volume(), -10000);  // players untouched
}

}  // namespace
}  // namespace zel::test
