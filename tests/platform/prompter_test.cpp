#include "platform/guiprompter.h"
#include "platform/testprompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <optional>

#include <gtest/gtest.h>

using namespace zel;

TEST(TestPrompterTest, ScriptedAnswersThenDefaults) {
    TestPrompter p;
    p.msgAnswers = {MsgAnswer::No};
    EXPECT_EQ(p.messageBox("T", "Save?", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::No);
    EXPECT_EQ(p.messageBox("T", "Save?", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::Yes);
    EXPECT_EQ(p.messageBox("T", "Retry?", MsgIcon::Exclamation, MsgButtons::RetryCancel), MsgAnswer::Retry);
    ASSERT_EQ(p.boxes().size(), 3u);
    EXPECT_TRUE(p.boxes()[0].scripted);
    EXPECT_FALSE(p.boxes()[1].scripted);

    p.textAnswers = {QString("/tmp/a.zel"), std::nullopt};
    EXPECT_EQ(p.openFile({"Open", "*.zel", "", ""}), QString("/tmp/a.zel"));
    EXPECT_EQ(p.saveFile({"Save", "*.zel", "", ""}), std::nullopt);
    EXPECT_EQ(p.openFile({"Open", "*.zel", "", ""}), std::nullopt);  // unscripted: cancelled
    EXPECT_EQ(p.inputBox("Name", "Enter", "def"), QString("def"));
    EXPECT_EQ(p.records.size(), 7u);
    EXPECT_EQ(p.lastBox()->text, "Retry?");
}

// A short text in a box with a longer title: the box is as wide as the
// whole title in bold with a window manager's icon and buttons beside it
// (Qt's own allowance for them is too small), so the title bar does not cut it.
TEST(GuiPrompterTest, ABoxLeavesRoomForItsWholeTitle) {
    const QString title = "Zel Load Error: a title much longer than the text of its box";
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(title) + 120;
    QMessageBox plain;  // as wide as its text alone
    plain.setWindowTitle(title);
    plain.setText("Zel already running!");
    plain.show();
    ASSERT_LT(plain.width(), titleWidth);

    QMessageBox box;
    box.setWindowTitle(title);
    box.setText("Zel already running!");
    roomForTitle(box, title);
    box.show();
    EXPECT_GT(box.width(), titleWidth);
}

// A box is owned by the window it was asked from, so the window manager keeps
// it in front of that window: the main window, or a dialog open over it (a
// box owned by the main window would bury the dialog behind the main window).
TEST(GuiPrompterTest, ABoxIsOwnedByTheWindowItWasAskedFrom) {
    QWidget main;
    main.show();
    QWidget dialog(nullptr, Qt::Dialog);
    GuiPrompter prompter([&] { return &main; });
    struct Case {
        const char* name;
        QWidget* active;
        QWidget* owner;
    };
    for (const Case& c : {Case{"main window", &main, &main}, Case{"dialog", &dialog, &dialog}}) {
        c.active->show();
        QApplication::setActiveWindow(c.active);
        QWindow* ownerSeen = nullptr;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            ownerSeen = box->windowHandle()->transientParent();
            box->close();
        });
        prompter.messageBox("T", "Text", MsgIcon::None, MsgButtons::OK);
        EXPECT_EQ(ownerSeen, c.owner->windowHandle()) << c.name;
    }
}

// Enter presses a box's default button and Space the one with the focus:
// both press the button the question names as its default, else the set's
// first. A question that would end the show names Cancel, so a key meant
// for the show keeps it open.
TEST(GuiPrompterTest, SpaceAndEnterPressTheDefaultButton) {
    QWidget main;
    main.show();
    GuiPrompter prompter([&] { return &main; });
    struct Case {
        const char* name;
        MsgButtons buttons;
        std::optional<MsgAnswer> defaultButton;
        Qt::Key key;
        MsgAnswer answer;
    };
    const Case cases[] = {
        {"Cancel named, Space", MsgButtons::YesNoCancel, MsgAnswer::Cancel, Qt::Key_Space, MsgAnswer::Cancel},
        {"Cancel named, Enter", MsgButtons::YesNoCancel, MsgAnswer::Cancel, Qt::Key_Return, MsgAnswer::Cancel},
        {"none named, Space", MsgButtons::YesNoCancel, std::nullopt, Qt::Key_Space, MsgAnswer::Yes},
        {"none named, Enter", MsgButtons::YesNoCancel, std::nullopt, Qt::Key_Return, MsgAnswer::Yes},
        {"OK and Cancel, Space", MsgButtons::OKCancel, std::nullopt, Qt::Key_Space, MsgAnswer::OK},
        {"No named, Space", MsgButtons::YesNo, MsgAnswer::No, Qt::Key_Space, MsgAnswer::No},
        {"No named, Enter", MsgButtons::YesNo, MsgAnswer::No, Qt::Key_Return, MsgAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTimer::singleShot(0, &main, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // Typed to the box's window: the key reaches the control with its focus.
            QTest::keyClick(box->windowHandle(), c.key);
            if (!box->isVisible()) return;
            ADD_FAILURE() << "the key pressed nothing";
            static_cast<QDialog*>(box)->done(QMessageBox::No);  // an answer no case expects
        });
        EXPECT_EQ(prompter.messageBox("Exit Zel Show Control", "Do you want to save Opening Night?", MsgIcon::Question,
                                      c.buttons, c.defaultButton),
                  c.answer);
    }
}

// A box whose news the program overtakes (a device it said was missing has
// come) is taken down, answering as a dismissed box does; one of the same
// key asked for while it stands adds none; a box of another key, and one
// withdrawn after it closed, are left alone.
TEST(GuiPrompterTest, AWithdrawnBoxGoesAndNoneOfItsKeyStacksOnIt) {
    QWidget main;
    main.show();
    GuiPrompter prompter([&] { return &main; });
    int shownInside = 0;
    QTimer::singleShot(0, &main, [&] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(prompter.boxStanding("Out A"));
        EXPECT_EQ(prompter.withdrawableBox("Out A", "MIDI Devices", "Again", MsgIcon::Critical, MsgButtons::OK),
                  MsgAnswer::OK);
        for (QWidget* w : QApplication::topLevelWidgets())
            shownInside += w->isVisible() && qobject_cast<QMessageBox*>(w);
        prompter.withdrawBox("Out B");  // no box of that key: nothing
        EXPECT_NE(QApplication::activeModalWidget(), nullptr);
        prompter.withdrawBox("Out A");
    });
    EXPECT_EQ(prompter.withdrawableBox("Out A", "MIDI Devices", "Missing", MsgIcon::Critical, MsgButtons::YesNoCancel),
              MsgAnswer::Cancel);
    EXPECT_EQ(shownInside, 1);
    EXPECT_FALSE(prompter.boxStanding("Out A"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    prompter.withdrawBox("Out A");  // over already: nothing
}

// Every print prints its whole document: the print dialog offers no page
// range, selection or current page that the print would then ignore.
TEST(GuiPrompterTest, ThePrintDialogOffersOnlyTheWholeDocument) {
    QWidget main;
    main.show();
    GuiPrompter prompter([&] { return &main; });
    QPrinter printer;
    std::optional<QAbstractPrintDialog::PrintDialogOptions> seen;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) seen = dialog->options();
        if (modal) modal->close();
    });
    EXPECT_FALSE(prompter.printDialog(printer));
    ASSERT_TRUE(seen.has_value());
    for (auto option : {QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection,
                        QAbstractPrintDialog::PrintCurrentPage})
        EXPECT_FALSE(seen->testFlag(option)) << option;
}

namespace {

// Shows the window active, with `keys` holding the keyboard, as a show's
// main window the operator types in.
void showWithTheKeysIn(QWidget& main, QWidget* keys) {
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    keys->setFocus();
}

// The texts of the notices shown in the window, in their order.
QStringList noticesShown(const QWidget& main) {
    QStringList texts;
    for (QLabel* l : main.findChildren<QLabel*>("noticeText"))
        if (l->isVisible()) texts << l->text();
    return texts;
}

}  // namespace

// Notices beside the show: raised a hundred times for one device, one
// stands; nothing on them takes the activation, the focus or a key, so the
// keys typed meanwhile (Space, Backspace, Escape) reach the control that had
// the keyboard; a click on a notice's OK dismisses it, after which that
// notice shows again when it is raised again.
TEST(GuiPrompterTest, ANoticeStandsOnceAndNeverTakesTheKeys) {
    QWidget main;
    auto* keys = new QLineEdit(&main);
    int escapes = 0;
    struct EscapeCounter : QObject {
        int* n;
        explicit EscapeCounter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++*n;
            return false;
        }
    } counter(&escapes);
    keys->installEventFilter(&counter);
    ASSERT_NO_FATAL_FAILURE(showWithTheKeysIn(main, keys));
    GuiPrompter prompter([&] { return &main; });
    const auto shown = [&] { return noticesShown(main); };

    for (int i = 0; i < 100; ++i) prompter.notice("Keys", "MIDI Devices", "MIDI device lost: Keys");
    EXPECT_TRUE(prompter.notice("Synth", "MIDI Devices", "MIDI device lost: Synth"));
    EXPECT_FALSE(prompter.notice("Synth", "MIDI Devices", "MIDI device lost: Synth"));
    EXPECT_EQ(shown(), (QStringList{"MIDI device lost: Keys", "MIDI device lost: Synth"}));
    const QWidget* panel = main.findChild<QWidget*>("notices");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(main.rect().contains(panel->geometry()));

    const auto keysStayed = [&] {
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), keys);
    };
    keysStayed();
    QTest::keyClick(main.windowHandle(), Qt::Key_Space);
    QTest::keyClick(main.windowHandle(), Qt::Key_Space);
    QTest::keyClick(main.windowHandle(), Qt::Key_Backspace);
    QTest::keyClick(main.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(keys->text(), " ");
    EXPECT_EQ(escapes, 1);

    QToolButton* ok = nullptr;
    for (QLabel* l : main.findChildren<QLabel*>("noticeText"))
        if (l->text().endsWith("Keys")) ok = l->parentWidget()->findChild<QToolButton*>("noticeOK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList{"MIDI device lost: Synth"});
    keysStayed();
    EXPECT_FALSE(prompter.noticeStanding("Keys"));
    EXPECT_TRUE(prompter.noticeStanding("Synth"));
    EXPECT_TRUE(prompter.notice("Keys", "MIDI Devices", "MIDI device lost: Keys"));
    EXPECT_EQ(shown(), (QStringList{"MIDI device lost: Synth", "MIDI device lost: Keys"}));
    keysStayed();
}

// A notice says what stands now: raised again with another text it says
// that text in place (still one), withdrawn it goes at once without the
// operator's click, and the keyboard stays where it was throughout. One
// raised again before the withdrawn one is gone is a new notice that
// stands until its own OK.
TEST(GuiPrompterTest, ANoticeSaysWhatStandsNowAndGoesWhenWithdrawn) {
    QWidget main;
    auto* keys = new QLineEdit(&main);
    ASSERT_NO_FATAL_FAILURE(showWithTheKeysIn(main, keys));
    GuiPrompter prompter([&] { return &main; });
    const auto shown = [&] { return noticesShown(main); };
    const auto keysStayed = [&] {
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_EQ(QApplication::focusWidget(), keys);
    };

    EXPECT_TRUE(prompter.notice("Synth", "MIDI Devices", "MIDI device lost: Out A"));
    EXPECT_TRUE(prompter.notice("Keys", "MIDI Devices", "MIDI device lost: In"));
    EXPECT_FALSE(prompter.notice("Synth", "MIDI Devices", "MIDI device lost: Out A, In"));
    EXPECT_EQ(shown(), (QStringList{"MIDI device lost: Out A, In", "MIDI device lost: In"}));
    keysStayed();

    prompter.withdrawNotice("Synth");
    EXPECT_EQ(shown(), QStringList{"MIDI device lost: In"});
    EXPECT_FALSE(prompter.noticeStanding("Synth"));
    prompter.withdrawNotice("Keys");
    EXPECT_TRUE(shown().isEmpty());
    const QWidget* panel = main.findChild<QWidget*>("notices");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    keysStayed();

    // Raised again while the withdrawn one still waits to be deleted.
    EXPECT_TRUE(prompter.notice("Keys", "MIDI Devices", "MIDI device lost: In"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompter.noticeStanding("Keys"));
    EXPECT_EQ(shown(), QStringList{"MIDI device lost: In"});
    QToolButton* ok = nullptr;
    for (QToolButton* b : main.findChildren<QToolButton*>("noticeOK"))
        if (b->isVisible()) ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(prompter.noticeStanding("Keys"));
    EXPECT_TRUE(shown().isEmpty());
    keysStayed();
}

// The two longest notices the program raises, stacked in a main window of
// 1600×900: each shows every word, every line of its heading and text
// inside its box and the boxes inside the window; taken one at a time, as
// the operator dismisses the first, the other still does, and so do they
// when what they need changes after they were placed.
TEST(GuiPrompterTest, StackedNoticesShowEveryLineOfTheirText) {
    QWidget main;
    main.resize(1600, 900);
    auto* keys = new QLineEdit(&main);
    ASSERT_NO_FATAL_FAILURE(showWithTheKeysIn(main, keys));
    GuiPrompter prompter([&] { return &main; });
    const QString still =
        "The JACK server runs no cycles: no sound or MIDI goes out through it until it does. A start it holds back for "
        "more than 2 seconds is dropped, not played late; what ends a sound (Note Off, All Notes Off, MMC Stop) goes "
        "out when it runs again.";
    const QString refused =
        "Cue 1.00 (\"New Cue\"), Cue 2.00 (\"New Cue\"), Cue 3.00 (\"Thunder and lightning, very very "
        "frightening\"): their sounds could not start in time: the sound server ran no cycles for 2 s. They were not "
        "played late; their players are stopped.";
    const auto everyLineInside = [&](const char* what) {
        SCOPED_TRACE(what);
        const QWidget* panel = main.findChild<QWidget*>("notices");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(main.rect().contains(panel->geometry()));
        for (const QFrame* entry : panel->findChildren<QFrame*>("notice")) {
            if (!entry->isVisible()) continue;
            EXPECT_TRUE(panel->rect().contains(entry->geometry()));
            for (const QLabel* l : entry->findChildren<QLabel*>()) {
                const QRect room = l->contentsRect();
                const QRect needed = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                   Qt::TextWordWrap | l->alignment(), l->text());
                EXPECT_LE(needed.height(), room.height()) << l->text().toStdString();
                EXPECT_LE(needed.width(), room.width()) << l->text().toStdString();
                EXPECT_TRUE(entry->rect().contains(l->geometry())) << l->text().toStdString();
            }
        }
    };
    // Each raised in a turn of the event loop of its own, as the program raises them.
    EXPECT_TRUE(prompter.notice("still", "Sound and MIDI", still));
    QApplication::processEvents();
    EXPECT_TRUE(prompter.notice("late", "Sound and MIDI", refused));
    QApplication::processEvents();
    EXPECT_EQ(noticesShown(main), (QStringList{still, refused}));
    everyLineInside("both");
    // What the notices need changes after they were placed (here a larger
    // font): the column follows.
    QFont larger = main.font();
    larger.setPointSize(larger.pointSize() + 4);
    main.setFont(larger);
    QApplication::processEvents();
    everyLineInside("in a larger font");
    QToolButton* ok =
        main.findChildren<QLabel*>("noticeText").first()->parentWidget()->findChild<QToolButton*>("noticeOK");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(noticesShown(main), QStringList{refused});
    everyLineInside("the second alone");
}
