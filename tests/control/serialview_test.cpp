// The Serial Control window over the engine, offscreen: its load, the entry
// box's key filters, the event list, edit mode and the drop status.

#include "control/serialview.h"
#include "serialtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace zel::test {
namespace {

using serial::SerialView;

// Works the Serial Control window through its widgets and checks what it shows and what reaches
// the engine. SetUp builds the show and opens the ports first, then fetches the window from the
// registry, so view and engine() act on the same show. Events added through the engine appear in
// the list after updateSerial, while the window's own buttons refresh it themselves. Clicks on
// rows are made by emitting the list's signals, and typing by sending keys to the entry box.
class SerialViewTest : public SerialTest {
public:
    void SetUp() override {
        SerialTest::SetUp();
        view = dynamic_cast<SerialView*>(reg().window(WindowId::serial));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use view
        // without checking it.
        ASSERT_NE(view, nullptr);
    }
    // One text for each row, port name and event joined by a bar, as in "Comm 1|PLAY".
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < view->serialEvents->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = view->serialEvents->topLevelItem(i);
            out << row->text(0) + QLatin1Char('|') + row->text(1);
        }
        return out;
    }
    QTreeWidgetItem* row(int i) const { return view->serialEvents->topLevelItem(i); }
    // Setting the current item does not emit itemClicked, so the signal is sent by hand; Remove
    // relies on the current row.
    void click(int i) {
        view->serialEvents->setCurrentItem(row(i));
        emit view->serialEvents->itemClicked(row(i), 0);
    }
    void doubleClick(int i) {
        click(i);
        emit view->serialEvents->itemDoubleClicked(row(i), 0);
    }
    // Sends real key presses, which pass the key filter. Tests that call setText put text in past
    // it.
    void typeEntry(const QString& text) {
        view->eventString->clear();
        QTest::keyClicks(view->eventString, text);
    }

    // The registry can unload this window; a test that does so must fetch a new pointer.
    SerialView* view = nullptr;
};

TEST_F(SerialViewTest, TheLoadShowsTheSlotNamesHexAndTheSelectedCue) {
    show().commPorts[2].name = QStringLiteral("Projector");
    // The window is already loaded, so the new name gets into the combo box through this call.
    engine().updateSerialNames();
    QStringList names;
    for (int i = 0; i < view->portCombo->count(); ++i) names << view->portCombo->itemText(i);
    EXPECT_EQ(names, (QStringList{"Comm 1", "Comm 2", "Projector", "Comm 4"}));
    EXPECT_EQ(view->portCombo->currentIndex(), 0);
    EXPECT_TRUE(view->hexFormat->isChecked());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Serial Control"));
    engine().updateSerial();
    EXPECT_EQ(view->cuenum->text(), QStringLiteral("1"));
    EXPECT_FALSE(view->apply->isEnabled());
}

TEST_F(SerialViewTest, TheEntryBoxTakesOnlyWhatTheFormatAllows) {
    view->asciiFormat->setChecked(true);
    typeEntry(QStringLiteral("Zz 9,-!"));
    EXPECT_EQ(view->eventString->text(), QStringLiteral("Zz 9"));
    view->hexFormat->setChecked(true);
    typeEntry(QStringLiteral("1b g4"));
    // The g is refused and the lone 4 stays as typed: pairs are not filled up while typing.
    EXPECT_EQ(view->eventString->text(), QStringLiteral("1B 4"));
    // Choosing Hex keeps the digits only, as pairs.
    view->asciiFormat->setChecked(true);
    // The hex digits in "PLAY 1b" are A, 1 and b, which make the pairs A1 0B.
    view->eventString->setText(QStringLiteral("PLAY 1b"));
    view->hexFormat->click();
    EXPECT_EQ(view->eventString->text(), QStringLiteral("A1 0B"));
}

TEST_F(SerialViewTest, AddListsTheEventAndAClickLoadsIt) {
    view->asciiFormat->setChecked(true);
    view->includeCR->setChecked(true);
    view->eventString->setText(QStringLiteral("PLAY"));
    view->addEvent->click();
    view->hexFormat->setChecked(true);
    view->includeCR->setChecked(false);
    view->portCombo->setCurrentIndex(1);
    // Set without the filter and not yet in pairs; Add turns it into 1B 04 for both the list and
    // the box.
    view->eventString->setText(QStringLiteral("1b4"));
    view->addEvent->click();
    EXPECT_EQ(rows(), (QStringList{"Comm 1|PLAY", "Comm 2|1B 04"}));
    EXPECT_EQ(view->eventString->text(), QStringLiteral("1B 04"));  // kept for another Add
    // The controls now hold hex, no CR and the second port, so loading the first event has to
    // change each of them.
    click(0);
    EXPECT_EQ(view->eventString->text(), QStringLiteral("PLAY"));
    EXPECT_TRUE(view->asciiFormat->isChecked());
    EXPECT_TRUE(view->includeCR->isChecked());
    EXPECT_EQ(view->portCombo->currentIndex(), 0);
    view->remEvent->click();
    EXPECT_EQ(rows(), QStringList{"Comm 2|1B 04"});
}

TEST_F(SerialViewTest, DoubleClickEditsUntilApplyOrEnter) {
    add(ascii(QStringLiteral("A")));
    add(ascii(QStringLiteral("B")));
    engine().updateSerial();
    doubleClick(1);
    EXPECT_TRUE(view->apply->isEnabled());
    EXPECT_EQ(view->apply->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
    EXPECT_FALSE(view->addEvent->isEnabled());
    EXPECT_FALSE(view->remEvent->isEnabled());
    // The list is locked during an edit, so no other row can be picked before Apply.
    EXPECT_FALSE(view->serialEvents->isEnabled());
    EXPECT_TRUE(view->testEvent->isEnabled());
    view->eventString->setText(QStringLiteral("BB"));
    // Enter in the box does the work of the Apply button.
    QTest::keyClick(view->eventString, Qt::Key_Return);
    EXPECT_EQ(rows(), (QStringList{"Comm 1|A", "Comm 1|BB"}));
    EXPECT_FALSE(view->apply->isEnabled());
    EXPECT_TRUE(view->addEvent->isEnabled());
    EXPECT_TRUE(view->serialEvents->isEnabled());
}

TEST_F(SerialViewTest, TheListsTooltipIsTheEventUnderThePointer) {
    add(ascii(QStringLiteral("A long event text")));
    engine().updateSerial();
    // The rows need a laid-out window before their rectangles can be used as pointer positions.
    view->show();
    const QRect first = view->serialEvents->visualItemRect(row(0));
    view->serialEvents_MouseMove(first.center());
    EXPECT_EQ(view->serialEvents->toolTip(), QStringLiteral("A long event text"));
    // 40 pixels below the only row there is no event, so the tooltip falls back to its general
    // text.
    view->serialEvents_MouseMove(QPoint(first.center().x(), first.bottom() + 40));
    EXPECT_EQ(view->serialEvents->toolTip(), QStringLiteral("Command"));
}

TEST_F(SerialViewTest, ADroppedCueShowsInTheStatusLine) {
    add(ascii(QStringLiteral("GO")));
    ports->port(1).takesNothing = true;
    engine().cueSerial(cue1);
    // Just past the two seconds after which a port that takes nothing drops its bytes; GO without
    // a CR is 2 bytes.
    time().advance(2100);
    EXPECT_EQ(view->status->text(), QStringLiteral("Port 1: 2 bytes of a cue dropped (the device took nothing for 2 s)"));
}

// On a desktop whose icon theme draws its play mark in light grey, the Test
// button still looks like a button that works.
TEST_F(SerialViewTest, TheTestButtonLooksEnabledWhateverTheIconTheme) {
    const QString was = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(paths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The window from SetUp already has its icons, so it is unloaded and built again under the
    // other theme.
    reg().unloadWindow(WindowId::serial);
    auto* v = dynamic_cast<SerialView*>(reg().window(WindowId::serial));
    // The theme belongs to the whole process. It is put back before the first check, because a
    // failing ASSERT leaves the test at once.
    QIcon::setThemeName(was);
    QIcon::setThemeSearchPaths(paths);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->testEvent->isEnabled());
    const QImage mark = v->testEvent->icon().pixmap(24, QIcon::Normal).toImage();
    // Starts at white, so an icon with no solid pixels fails the check. Pixels with an alpha of
    // 200 or less are left out, as soft edges say little about the mark's colour.
    int darkest = 255;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (qAlpha(mark.pixel(x, y)) > 200) darkest = std::min(darkest, qGray(mark.pixel(x, y)));
    EXPECT_LT(darkest, 80) << "the mark is drawn in light grey";
}

}  // namespace
}  // namespace zel::test
