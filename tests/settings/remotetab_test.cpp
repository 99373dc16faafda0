// The settings dialog's Remote tab on the button box's fake: the lamps, the
// boxes that switch polling and the extended buttons at once, the debounce
// rule, and what OK and Cancel keep.

#include "settingstest.h"

#include "fakes/buttonbox.h"
#include "settings/settingsview.h"
#include "support/qstringprint.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zel::test {
namespace {

// Idle is a polled button at rest, lit a pressed one, and off a button that is not polled.
const QColor kIdle(0, 128, 0), kLit(128, 255, 128), kOff(128, 0, 0);

class RemoteTabTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        box = &fakes.use<IButtonBox>();
    }
    Settings* open() {
        reg().showWindow(WindowId::Settings);
        Settings* s = reg().get<Settings>(WindowId::Settings);
        EXPECT_NE(s, nullptr);
        // Drops what opening the dialog logged, so a test's list holds just the calls its own
        // clicks cause.
        calls().clear();
        return s;
    }
    static QList<QColor> lamps(Settings* s) {
        QList<QColor> out;
        // Lamps are numbered from 1, unlike bAction, which counts from 0.
        for (int n = 1; n <= 8; ++n) out << s->lampColour(n);
        return out;
    }
    // Lamps 1 to 4 follow the polling box alone. Lamps 5 to 8 need the extended box as well, so
    // the two halves are given apart.
    static QList<QColor> lampsOf(QColor first4, QColor last4) {
        return {first4, first4, first4, first4, last4, last4, last4, last4};
    }
    FakeButtonBox* box = nullptr;
};

TEST_F(RemoteTabTest, LoadShowsTheStoredValuesAndTheLampsFollowTheBoxes) {
    settings().joyControl = true;
    settings().button6 = 18;
    settings().goDebounce = 0;
    Settings* s = open();
    EXPECT_TRUE(s->joyEnable->isChecked());
    // button6 is shown by bAction[5], and the stored 18 is the last index of a list of 19 entries.
    EXPECT_EQ(s->bAction[5]->currentText(), QStringLiteral("GO TRIGLIST 4"));
    EXPECT_EQ(s->bAction[0]->count(), 19);
    // A stored 0 is out of range and is shown as 200.
    EXPECT_EQ(s->debounceTime->text(), QStringLiteral("200"));
    EXPECT_EQ(lamps(s), lampsOf(kIdle, kOff));
    s->joyEnableEx->click();
    EXPECT_TRUE(settings().joyControlEx) << "set at the click";
    EXPECT_EQ(lamps(s), lampsOf(kIdle, kIdle));
    // Polling goes off while the extended box stays ticked, so the last four lamps must go dark
    // with the first four.
    s->joyEnable->click();
    EXPECT_EQ(lamps(s), lampsOf(kOff, kOff));
    // One entry proves that the earlier click on the extended box did not call the button box.
    EXPECT_EQ(calls(), QStringList{"joystick.joyDisable"});
    // Ticking the extended box with polling off sets the value, lamps stay dark.
    s->joyEnableEx->click();
    // The first click cleared the box, which was still ticked from before, and this one ticks it
    // again.
    s->joyEnableEx->click();
    EXPECT_TRUE(settings().joyControlEx);
    EXPECT_EQ(lamps(s), lampsOf(kOff, kOff));
    // One click brings back all eight lamps, because the extended value was kept while polling was
    // off.
    s->joyEnable->click();
    EXPECT_EQ(calls(), (QStringList{"joystick.joyDisable", "joystick.joyEnable"}));
    EXPECT_EQ(lamps(s), lampsOf(kIdle, kIdle));
}

TEST_F(RemoteTabTest, TheBoxLightsLampsWhileTheDialogIsOpenAndActsAgainAfter) {
    settings().joyControl = true;
    Settings* s = open();
    // An ASSERT, because the next line calls this callback and must not run if it is unset.
    ASSERT_TRUE(box->lamps_) << "the dialog's load starts the lamp test";
    box->lamps_(3, true);
    EXPECT_EQ(s->lampColour(3), kLit);
    box->lamps_(3, false);
    // The released lamp returns to idle and not to off, since polling is still on.
    EXPECT_EQ(s->lampColour(3), kIdle);
    s->cancel->click();
    EXPECT_FALSE(box->lamps_) << "closing ends it";
}

TEST_F(RemoteTabTest, TheDebounceBoxNeverHoldsAValueOutOfRange) {
    Settings* s = open();
    const std::pair<const char*, const char*> typed[] = {
        {"0", "200"}, {"", "200"}, {"1", "1"}, {"999", "999"}, {"abc", "200"}, {"15x", "15x"},
    };
    // The box is read straight after setText, so the correction has to happen as the text changes
    // and not at OK. 15x stays as typed, while abc, which has no leading number, becomes 200.
    for (const auto& [text, shown] : typed) {
        s->debounceTime->setText(QString::fromLatin1(text));
        EXPECT_EQ(s->debounceTime->text(), QString::fromLatin1(shown)) << text;
    }
}

TEST_F(RemoteTabTest, OkStoresTheTabAndCancelUndoesOnlyWhatWaitsForOk) {
    Settings* s = open();
    // This click has two effects with different lifetimes: the button box is switched at once, but
    // joyControl is written by OK.
    s->joyEnable->click();
    s->bAction[0]->setCurrentIndex(4);
    s->debounceTime->setText(QStringLiteral("150"));
    s->cancel->click();
    EXPECT_FALSE(settings().joyControl) << "the stored value waits for OK";
    EXPECT_EQ(settings().button1, 0);
    EXPECT_EQ(settings().goDebounce, 200);
    EXPECT_EQ(calls(), QStringList{"joystick.joyEnable"}) << "polling switched on stays on";
    QCoreApplication::processEvents();  // the closed dialog goes

    s = open();
    // The box was loaded from the stored value, which Cancel left false, so this click ticks it
    // even though polling is already on.
    s->joyEnable->click();
    s->joyEnableEx->click();
    s->bAction[7]->setCurrentIndex(15);
    s->debounceTime->setText(QStringLiteral("150"));
    // Removes the joyEnable logged by the click above, so the one looked for below must come from
    // OK itself.
    calls().clear();
    s->OK->click();
    EXPECT_TRUE(settings().joyControl);
    EXPECT_TRUE(settings().joyControlEx);
    // The list index is stored unchanged, and bAction[7] belongs to button8.
    EXPECT_EQ(settings().button8, 15);
    EXPECT_EQ(settings().goDebounce, 150);
    EXPECT_TRUE(calls().contains(QStringLiteral("joystick.joyEnable")));
    EXPECT_TRUE(calls().contains(QStringLiteral("joystick.updateDebounceTime")));
    EXPECT_FALSE(box->lamps_);
}

TEST_F(RemoteTabTest, CalibrateAsksTheBox) {
    Settings* s = open();
    s->calibrate->click();
    EXPECT_EQ(calls(), QStringList{"joystick.calibrateEx"});
}

}  // namespace
}  // namespace zel::test
