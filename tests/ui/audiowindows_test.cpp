// The main window over the audio rooms: the live mixer's and the overview's
// items with their keys, and the opening of a show whose busses this
// machine lacks, which waits in the Device & Buss Remapper. The rooms' own
// windows are tested in tests/audio on a stand-in main window.

#include "audio/mixing/remaptest.h"
#include "core/commandtable.h"
#include "core/fileoperations.h"
#include "core/showformat.h"
#include "fakes/all.h"
#include "support/qstringprint.h"
#include "ui/zel.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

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
    QTimer::singleShot(0, z, pressDone);
    z->reInitDS();
    EXPECT_EQ(note, "No sound device is available on this machine. Done! keeps the show's busses as saved.");
    EXPECT_EQ(boxTexts().size(), 1);  // the warning only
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
    QTimer::singleShot(0, z, pressDone);
    ASSERT_TRUE(z->openShowAt(path, false));
    EXPECT_EQ(show().bussTable, saved);
    EXPECT_EQ(bussBytes(), before);
}

}  // namespace
}  // namespace zel::test
