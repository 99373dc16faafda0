// The engine on a real PulseAudio server (the null sinks of
// scripts/test-servers): it lists the devices and opens buss 1 there; with
// no server it starts unavailable, without a box.

#include "audio/engine/enginetest.h"
#include "core/show.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"

#include <QProcess>
#include <QSignalSpy>

namespace zel::test {
namespace {

using namespace ZelDSound;

// The sink a PulseAudio stream of ours plays on, as pactl lists them.
QStringList sinkInputSinks() {
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    if (!pactl.waitForFinished(10000)) return {};
    QStringList sinks;
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        sinks << line.split('\t').value(1);
    return sinks;
}

QString sinkIndex(const char* name) {
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sinks"});
    if (!pactl.waitForFinished(10000)) return {};
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (line.split('\t').value(1) == QLatin1String(name)) return line.split('\t').value(0);
    return {};
}

class PulseEngineTest : public EngineTest {};

TEST_F(PulseEngineTest, ListsTheServersDevicesAndOpensBuss1OnTheFirst) {
    platform().setSound(std::make_unique<sound::PulseSystem>());
    ZEL_REQUIRE_SERVER(!platform().sound().enumerate().empty(), "the PulseAudio test server");

    initDirectSound();

    ASSERT_TRUE(dsAvailable());
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(zel::show().bussTable.at(1).deviceGuid, "zel_null_a");
    const std::vector<SoundDeviceRow> list = listSoundDevices();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].description, "Zel Null A");
    EXPECT_EQ(list[1].description, "Zel Null B");
    EXPECT_EQ(list[2].identity, "VPP");
    // The keep-alive buffer runs on the first sink.
    const QString a = sinkIndex("zel_null_a");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(sound::test::waitFor([&] { return sinkInputSinks().contains(a); }, 10000));

    // A show's buss on the second sink, named as it was set up.
    BussEntry b;
    b.deviceName = QStringLiteral("Zel Null B");
    b.deviceIndex = 5;
    zel::show().newBussTable = bussTable({b});
    ASSERT_EQ(reInitSoundDevices(), -1);
    EXPECT_EQ(state().dsDevices.at(1)->info().identity, "zel_null_b");
    const QString bIndex = sinkIndex("zel_null_b");
    EXPECT_TRUE(sound::test::waitFor([&] { return sinkInputSinks().contains(bIndex); }, 10000));
}

TEST_F(PulseEngineTest, WithoutAServerThePlayersAreUnavailableAndNoBoxShows) {
    platform().setSound(std::make_unique<sound::PulseSystem>("unix:/nonexistent/zel/native"));
    QSignalSpy announced(&events(), &SoundEngineEvents::playersAvailable);

    initDirectSound();

    EXPECT_FALSE(dsAvailable());
    // The WavPlayer menus follow the announcement (tests/ui).
    EXPECT_EQ(announced, (QList<QVariantList>{{false, false}}));
    EXPECT_TRUE(prompter().boxes().empty());
}

}  // namespace
}  // namespace zel::test
