// The WavPlayer Name Setup window: the key filter, the checks, storing and
// the refresh of the windows that show the names.

#include "audio/mixing/playernames.h"
#include "audio/mixing/wavemapperview.h"
#include "core/settings.h"
#include "core/show.h"
#include "support/qstringprint.h"
#include "fakes/all.h"
#include "support/zeltest.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QtTest/QTest>

namespace zel::test {
namespace {

// These tests drive the name setup window as a user would, by typing, clicking its buttons and
// pressing Enter, then compare the stored player names, the setting that turns them on and the
// window's own state. Each test starts with the names WAV1, WAV2 and so on in the show. open()
// shows the window and returns it, and box() finds the edit field of a player counted from 1.
// Edits stay in the fields until the checks have passed; only then do they reach the show and the
// windows that display players.
class PlayerNamesTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The array counts from 0 and the players from 1, so index 0 holds WAV1 and index 15 holds
        // WAV16.
        for (int i = 0; i < kPlayerNameCount; ++i)
            show().playerNames[static_cast<std::size_t>(i)] = QStringLiteral("WAV%1").arg(i + 1);
    }
    waveMapper& open() {
        reg().showWindow(WindowId::waveMapper);
        return *dynamic_cast<waveMapper*>(reg().window(WindowId::waveMapper));
    }
    QLineEdit* box(waveMapper& w, int player) { return w.playerName[static_cast<std::size_t>(player - 1)]; }
    bool stillOpen() {
        // Posted events are delivered before the registry is asked, so an unload that a click has
        // queued counts as done.
        QCoreApplication::sendPostedEvents();
        return reg().windowLoaded(WindowId::waveMapper);
    }
};

TEST_F(PlayerNamesTest, TheKeyFilterTakesCapitalsDigitsAndTheColonUpToFive) {
    settings().useWaveNames = true;
    waveMapper& w = open();
    struct Case {
        const char* start;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"", "ab1", "AB1"}, {"", "-", ""}, {"", " ", ""}, {"", ".", ""}, {"", ":", ":"},
        {"", "zz9:0x", "ZZ9:0"},
        // Full: refused even with the whole text selected, Backspace still works.
        {"WAV10", "x", "WAV10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* b = box(w, 1);
        b->setText(QString::fromLatin1(c.start));
        // With everything selected an accepted key would replace the whole text. WAV10 surviving
        // an x therefore shows that the length test ignores the selection.
        b->selectAll();
        QTest::keyClicks(b, QString::fromLatin1(c.typed));
        EXPECT_EQ(b->text(), QString::fromLatin1(c.result));
    }
    // The refused x of the last case left WAV10 selected, so one Backspace empties the box.
    QTest::keyClick(box(w, 1), Qt::Key_Backspace);
    EXPECT_EQ(box(w, 1)->text(), "");
    // Pasted text passes character by character.
    QApplication::clipboard()->setText("ab c");
    QTest::keyClick(box(w, 1), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box(w, 1)->text(), "ABC");
    // Box 2 still holds WAV2, which leaves room for one character: the x is taken as X, and the
    // rest is dropped either as not allowed or for lack of room.
    w.insertFiltered(box(w, 2), "x-y.z!1234");  // a drop into WAV2
    EXPECT_EQ(box(w, 2)->text(), "WAV2X");
}

TEST_F(PlayerNamesTest, ChecksRunBoxByBoxAndRefuseWithoutStoring) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> boxes;
        bool useDefault;
        const char* message;
    };
    // In the first case boxes 1 and 5 hold the same name and box 3 is blank. The uniqueness
    // message wins, so box 1 is compared with the later boxes before box 3 is looked at.
    const Case cases[] = {
        {"box 1 tested fully before box 3", {{3, ""}, {1, "DRUMS"}, {5, "DRUMS"}}, false,
         "Player names must be unique!"},
        {"too short", {{1, "AB"}}, false, "Player Names must be at least 3 characters long!"},
        {"blank, also under Use Default", {{7, ""}}, true, "Player Names cannot be left blank!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().useWaveNames = true;
        const auto before = show().playerNames;
        waveMapper& w = open();
        for (const auto& [player, text] : c.boxes) box(w, player)->setText(QString::fromLatin1(text));
        if (c.useDefault) w.Option1->click();
        prompter().clear();
        w.Command1->click();
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_EQ(prompter().boxes()[0].text, c.message);
        EXPECT_EQ(prompter().boxes()[0].title, "Error");
        EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(show().playerNames, before);
        EXPECT_TRUE(settings().useWaveNames);
        EXPECT_TRUE(stillOpen());
        // Cancel discards the rejected text, so the next case opens a window filled from the
        // unchanged names.
        w.Command2->click();
        EXPECT_FALSE(stillOpen());
    }
}

TEST_F(PlayerNamesTest, OkAndEnterStoreAndRefreshCancelKeepsEverything) {
    fakes.use<IDSMixer>();
    fakes.use<Idslist>();
    fakes.use<Iclist>();
    // Cancel after edits.
    {
        waveMapper& w = open();
        EXPECT_TRUE(w.Option1->isChecked());
        EXPECT_FALSE(box(w, 1)->isEnabled());
        EXPECT_TRUE(reg().modalOpen);
        w.Option2->click();
        box(w, 1)->setText("KICK");
        w.Command2->click();
        EXPECT_FALSE(stillOpen());
        EXPECT_EQ(show().playerNames[0], "WAV1");
        EXPECT_FALSE(settings().useWaveNames);
        EXPECT_FALSE(reg().modalOpen);
    }
    // Enter in a box runs OK; windows showing players are refreshed.
    settings().expandedView = true;
    reg().setWindowShown(WindowId::DSMixer, true);
    reg().setWindowShown(WindowId::dslist, true);
    // The log is cleared once both windows are marked as shown, so the refreshes found below come
    // from the window under test.
    calls().clear();
    waveMapper& w = open();
    w.Option2->click();
    box(w, 1)->setText("KICK");
    box(w, 16)->setText("FX:2");
    QTest::keyClick(box(w, 16), Qt::Key_Return);
    EXPECT_FALSE(stillOpen());
    EXPECT_EQ(show().playerNames[0], "KICK");
    EXPECT_EQ(show().playerNames[15], "FX:2");
    EXPECT_TRUE(settings().useWaveNames);
    // Only calls whose names contain update or redraw are kept. The comparison also fixes their
    // order and that each comes once.
    const QStringList refreshes = calls().filter(QRegularExpression("[uU]pdate|redraw"));
    EXPECT_EQ(refreshes, (QStringList{"clist.UpdateCuelist", "DSMixer.updateMixer", "dslist.redrawDSlist"}));

    // Use Default: the names are stored, the players are numbered again.
    waveMapper& again = open();
    EXPECT_TRUE(again.Option2->isChecked());
    EXPECT_EQ(box(again, 1)->text(), "KICK");
    again.Option1->click();
    again.Command1->click();
    EXPECT_FALSE(settings().useWaveNames);
    EXPECT_EQ(show().playerNames[0], "KICK");
}

}  // namespace
}  // namespace zel::test
