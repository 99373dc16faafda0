// The settings dialog's Serial tab: the frames a show fills, the Enabled box
// and the Port list that act on the ports at once (through the serial
// window's fake), and OK's order.

#include "settingstest.h"

#include "settings/settingsview.h"
#include "support/qstringprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zel::test {
namespace {

class SerialTabTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        serial = &fakes.use<Iserial>();
    }
    Settings* openOnSerialTab() {
        reg().showWindow(WindowId::Settings);
        Settings* s = reg().get<Settings>(WindowId::Settings);
        EXPECT_NE(s, nullptr);
        // The frames act on the ports while this tab is in front. Without this line the clicks in
        // the tests below would log no serial calls.
        s->SSTab1->setCurrentWidget(s->serialTab);
        calls().clear();
        return s;
    }
    FakeSerial* serial = nullptr;
};

TEST_F(SerialTabTest, ANewShowsFramesShowTheDefaults) {
    // Slot 1 is marked open while its Enabled box stays clear, which shows that the lamp does not
    // follow the box.
    show().commPorts[1].isOpen = 1;
    Settings* s = openOnSerialTab();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->commBaud[i]->currentText(), QStringLiteral("9600"));
        EXPECT_EQ(s->commParity[i]->currentText(), QStringLiteral("None"));
        EXPECT_EQ(s->commDataBits[i]->currentText(), QStringLiteral("8"));
        EXPECT_EQ(s->commStopBits[i]->currentText(), QStringLiteral("1"));
        EXPECT_EQ(s->commHandshake[i]->currentText(), QStringLiteral("None"));
        // The list shows port numbers from 1, so this text is index 0.
        EXPECT_EQ(s->commPort[i]->currentText(), QStringLiteral("1"));
        EXPECT_EQ(s->commName[i]->text(), QStringLiteral("Comm %1").arg(i + 1));
        for (QCheckBox* box : {s->commEnabled[i], s->RTSEn[i], s->DTREn[i], s->nullDiscard[i]})
            EXPECT_FALSE(box->isChecked());
        // The lamp shows whether the port is open now.
        EXPECT_EQ(s->lampOn(static_cast<int>(i)), i == 1);
    }
    EXPECT_EQ(s->commPort[0]->count(), 8);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SerialTabTest, TickingEnabledTestOpensWithTheFramesOwnValues) {
    Settings* s = openOnSerialTab();
    // Index 2 is port 3, the number expected in the call below.
    s->commPort[1]->setCurrentIndex(2);
    s->commBaud[1]->setCurrentText(QStringLiteral("19200"));
    s->commParity[1]->setCurrentIndex(2);
    s->commDataBits[1]->setCurrentText(QStringLiteral("7"));
    s->commStopBits[1]->setCurrentText(QStringLiteral("2"));
    // Another frame gets a different speed, so a mix-up of frames would show up as 300 in the
    // call.
    s->commBaud[0]->setCurrentText(QStringLiteral("300"));
    // Choosing a port can log a close of its slot, which is not what this test counts.
    calls().clear();
    s->commEnabled[1]->click();
    // The arguments are slot 1, port 3, then speed, parity letter, data bits and stop bits. The
    // last number is 1 for an open and 0 in the close calls of the tests below.
    EXPECT_EQ(calls(), QStringList{"serial.testSerial(1,3,19200,E,7,2,1)"});
    EXPECT_TRUE(s->lampOn(1));
    EXPECT_TRUE(s->commEnabled[1]->isChecked());
    // Changing the speed of an open port does not reopen it.
    s->commBaud[1]->setCurrentText(QStringLiteral("38400"));
    // Still the one call from the tick, so the new speed caused neither a close nor an open.
    EXPECT_EQ(calls().size(), 1);
}

TEST_F(SerialTabTest, APortThatWillNotOpenSaysSoAndClearsEnabled) {
    Settings* s = openOnSerialTab();
    // Makes the fake report a failed open. It has to be set before the click, because the click
    // tries the port at once.
    serial->testResult = 2;
    s->commEnabled[2]->click();
    EXPECT_EQ(boxTexts(), QStringList{"Unable to Open Comm Port. The Port may be busy or unavailable."});
    EXPECT_EQ(prompter().lastBox()->title, QStringLiteral("Serial Comms"));
    EXPECT_FALSE(s->commEnabled[2]->isChecked());
    EXPECT_FALSE(s->lampOn(2));
    // The failed open is followed by a close of the same slot, with port 0 and the word close in
    // place of the frame's values.
    EXPECT_EQ(calls(), (QStringList{"serial.testSerial(2,1,9600,N,8,1,1)", "serial.testSerial(2,0,close,0)"}));
}

TEST_F(SerialTabTest, ChoosingAnotherPortClosesTheSlotAndClearsEnabled) {
    Settings* s = openOnSerialTab();
    // The slot is opened first, so that the port change has a ticked box and a lit lamp to clear.
    s->commEnabled[3]->click();
    calls().clear();
    s->commPort[3]->setCurrentIndex(5);
    EXPECT_FALSE(s->commEnabled[3]->isChecked());
    EXPECT_FALSE(s->lampOn(3));
    // The same close is expected twice. The comparison is exact, so a change that closes the slot
    // once, or three times, fails here.
    EXPECT_EQ(calls(), (QStringList{"serial.testSerial(3,0,close,0)", "serial.testSerial(3,0,close,0)"}));
}

TEST_F(SerialTabTest, OnAnotherTabTheFramesActOnNoPort) {
    // Opened without the helper, since that would bring the Serial tab to the front.
    reg().showWindow(WindowId::Settings);
    Settings* s = reg().get<Settings>(WindowId::Settings);
    calls().clear();
    s->commEnabled[0]->click();
    s->commPort[0]->setCurrentIndex(1);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SerialTabTest, OkClosesEveryPortWritesTheFramesAndOpensAgain) {
    // Slot 0 is not edited in this test, so its speed passes through the load and OK alone.
    show().commPorts[0].baud = 14400;  // a speed the list lacks is kept
    show().commPorts[2].isOpen = 1;
    Settings* s = openOnSerialTab();
    s->commName[2]->setText(QStringLiteral("Projector"));
    s->commHandshake[2]->setCurrentIndex(3);
    s->RTSEn[2]->click();
    s->nullDiscard[2]->click();
    s->commPort[2]->setCurrentIndex(4);
    // Ticked after the port is chosen, because a port change clears Enabled and the check of
    // c.enabled below would then fail.
    s->commEnabled[2]->click();
    calls().clear();
    s->OK->click();
    QStringList serialCalls;
    // OK also calls other parts of the program, so just the serial calls are kept, in their order.
    for (const QString& c : calls())
        if (c.startsWith(QLatin1String("serial."))) serialCalls << c;
    // The four slots are closed first, open or not, and then opened again by one call. The names
    // are updated last.
    EXPECT_EQ(serialCalls, (QStringList{"serial.testSerial(0,0,close,0)", "serial.testSerial(1,0,close,0)",
                                        "serial.testSerial(2,0,close,0)", "serial.testSerial(3,0,close,0)",
                                        "serial.openSerial", "serial.updateSerialNames"}));
    const CommPortConfig& c = show().commPorts[2];
    EXPECT_EQ(c.name, QStringLiteral("Projector"));
    EXPECT_EQ(c.handshake, 3);
    EXPECT_TRUE(c.rtsEnable);
    EXPECT_TRUE(c.nullDiscard);
    // DTR was not clicked, so it must keep its default while RTS beside it changes.
    EXPECT_FALSE(c.dtrEnable);
    // The index is stored as it is, so 4 stands for the port shown as 5.
    EXPECT_EQ(c.portIndex, 4);
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.isOpen, 1);  // the serial engine's own flag, untouched by OK
    EXPECT_EQ(show().commPorts[0].baud, 14400);
}

}  // namespace
}  // namespace zel::test
