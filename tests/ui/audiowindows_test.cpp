// The main window over the audio rooms: the live mixer's and the overview's
// items with their keys, and the opening of a show whose busses this
// machine lacks, which waits in the Device & Buss Remapper. The rooms' own
// windows are tested in tests/audio on a stand-in main window.

#include "api/ibussremap.h"
#include "audio/mixing/remaptest.h"
#include "core/commandtable.h"
#include "core/fileoperations.h"
#include "core/showformat.h"
#include "fakes/all.h"
#include "support/qstringprint.h"
#include "ui/zel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

namespace zel::test {
namespace {

using ZelDSound::dsAvailable;

class AudioItemsTest : public EngineTest {};

// Each item has its key and opens its window; the overview's item is ticked
// while it is shown, the live mixer's has no tick.
TEST_F(AudioItemsTest, TheLiveMixerAndOverviewItemsHaveTheirKeysAndOpenTheirWindows) {
    struct Item {
        Cmd command;
        const char* key;
        WindowId window;
        bool ticked;
    };
    const Item items[] = {{Cmd::mnuDSMixer, "Shift+F8", WindowId::DSMixer, false},
                          {Cmd::mnuDslist, "Shift+F7", WindowId::dslist, true}};
    for (const Item& i : items) {
        QAction* a = reg().main<Zel>()->action(i.command);
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(i.key)));
        a->trigger();
        EXPECT_TRUE(reg().windowShown(i.window));
        EXPECT_EQ(a->isChecked(), i.ticked);
    }
}

// The show's opening waits in the modal window until Done! closes it.
TEST_F(RemapWindowTest, OpeningAShowWaitsForTheRemapper) {
    threeMissing();
    Zel* z = reg().main<Zel>();
    QTimer::singleShot(0, z, [this] {
        bussRemap& w = window();
        w.engine().addDevice(0, 0);
        w.engine().addDevice(1, 3);
        w.engine().addDevice(2, 1);
        w.done_Click();
    });
    z->reInitDS();
    EXPECT_FALSE(reg().windowShown(WindowId::bussRemap));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith("The hardware configuration saved within this Show"));
    ASSERT_EQ(show().bussTable.size(), 5u);
    EXPECT_EQ(show().bussTable[1].deviceName, "Desk Left");
    EXPECT_TRUE(show().bussTable[2].isVirtual);
    EXPECT_EQ(show().bussTable[3].deviceName, "Desk Right");
    EXPECT_TRUE(dsAvailable());
}

TEST_F(RemapWindowTest, WithoutASoundDeviceDoneKeepsTheShowsBusses) {
    // The windows the opening of a show calls that this binary does not build.
    fakes.use<IEdit>();
    fakes.use<Itimecode>();
    fakes.use<IMIDIMapper>();
    fakes.use<Imidiin>();
    fakes.window(WindowId::validatemedia);
    offline().setDevices({});
    threeMissing();
    const std::vector<BussEntry> saved = show().newBussTable;
    Zel* z = reg().main<Zel>();
    QString note;
    const auto pressDone = [this, &note] {
        note = window().Label3->text();
        window().done_Click();
    };
    // A server that lists no device is waited for (its sinks may come a
    // moment after it): the show opens with its busses, no box, no re-mapper.
    z->reInitDS();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(show().bussTable, saved);
    EXPECT_FALSE(dsAvailable());
    // The re-mapper opened meanwhile says so, and Done! keeps them.
    QTimer::singleShot(0, z, pressDone);
    win<IbussRemap>().mapTest();
    win<IbussRemap>().showModal();
    EXPECT_EQ(note, "No sound device is available on this machine. Done! keeps the show's busses as saved.");
    EXPECT_EQ(show().bussTable, saved);
    EXPECT_FALSE(dsAvailable());

    // Saved and opened again: the same busses, byte for byte.
    const auto bussBytes = [] {
        std::vector<std::size_t> starts;
        const QByteArray file = encodeShowFile(show(), makeShowHeader(show()), &starts);
        return file.mid(static_cast<qsizetype>(starts[20]), static_cast<qsizetype>(starts[21] - starts[20]));
    };
    const QByteArray before = bussBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.zel");
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    ASSERT_TRUE(z->openShowAt(path, false));
    EXPECT_EQ(show().bussTable, saved);
    EXPECT_EQ(bussBytes(), before);
}

// A sound server that answers before it lists its sinks (PulseAudio started
// with the login, its sink a few seconds later): the show opens with no box
// and its busses kept. When the show's device comes the busses open on it;
// where what comes is not the show's device, the box and the re-mapper come,
// once, and only after the server has listed it for the settle.
TEST_F(RemapWindowTest, ASinkThatComesAfterItsServerIsWaitedForAndOnlyAMissingDeviceGoesToTheRemapper) {
    fakes.use<IEdit>();
    fakes.use<Itimecode>();
    fakes.use<IMIDIMapper>();
    fakes.use<Imidiin>();
    fakes.window(WindowId::validatemedia);
    waveEngine();
    Zel* z = reg().main<Zel>();
    const struct {
        const char* what;
        std::vector<sound::OfflineSystem::DeviceConfig> comes;
        bool remapped;
    } cases[] = {
        {"the show's device", {{"Desk Left", "desk_left", 48000}}, false},
        {"another device", {{"Booth", "booth", 44100}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZelDSound::state() = ZelDSound::EngineState{};
        show().newBussTable = bussTable({bus(device("Desk Left", 1), "Buss 1", "desk_left")});
        offline().setDevices({});
        prompter().clear();
        int t = 0;
        std::optional<int> boxAt;
        prompter().whileOpen = [&](const PromptRecord&) {
            boxAt = t;
            // The re-mapper follows the box: its buss mapped to the device
            // there, then Done!.
            QTimer::singleShot(0, z, [this] {
                window().engine().addDevice(0, 0);
                window().done_Click();
            });
        };
        z->reInitDS();
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_FALSE(dsAvailable());
        for (; t <= 9000; t += 250) {
            if (t == 4000) offline().setDevices(c.comes);
            time().advance(250);
            QCoreApplication::processEvents();
        }
        prompter().whileOpen = nullptr;
        if (c.remapped) {
            ASSERT_EQ(boxTexts().size(), 1);
            EXPECT_TRUE(boxTexts()[0].startsWith("The hardware configuration saved within this Show"));
            ASSERT_TRUE(boxAt.has_value());
            EXPECT_GE(*boxAt, 4000 + static_cast<int>(ZelDSound::kDeviceSettleMs));
        } else {
            EXPECT_TRUE(boxTexts().isEmpty());
            EXPECT_TRUE(dsAvailable());
            EXPECT_EQ(show().bussTable[1].deviceName, "Desk Left");
        }
    }
}

}  // namespace
}  // namespace zel::test
