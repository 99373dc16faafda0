// The operator's tools around the cue list: the toolbar and its toggles,
// the shortcuts, the overview's pop-up menus, the About box, the notepad,
// the Goto Cue dialog, the transport window and the simple GO button.
#include "core/declarations.h"
#include "core/midiportnames.h"
#include "core/showtextnotice.h"
#include "core/twips.h"
#include "core/win.h"
#include "cues/operatortest.h"
#include "api/imidiin.h"
#include "fakes/dslist.h"
#include "midi/midiin.h"
#include "midi/portnotices.h"
#include "platform/midi/fakemidi.h"
#include "ui/about.h"
#include "ui/gotocue.h"
#include "ui/notepad.h"
#include "ui/transport.h"
#include "ui/zel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWindow>

using namespace zel;
using zel::test::OperatorTest;

namespace {

// Drives the main window and its tool windows through the actions, keys and clicks an operator
// would use, then reads the cue positions, the recorded calls and the prompts. Window closings are
// partly posted, so a test calls settle() before it checks that a window has gone.
class ToolsTest : public OperatorTest {
protected:
    // Set in the constructor because googletest runs it before SetUp, so the choice is already
    // made when the fixture is set up.
    ToolsTest() { realNotepad = true; }

    Zel* main() { return reg().main<Zel>(); }
    // A show of ten cues with the list on screen, tall enough for a GO to
    // scroll ahead.
    void tenCues() {
        load(10);
        main()->show();
        reg().showWindow(WindowId::clist);
        // The size is in twips. At 15 twips to the pixel, the ratio the notepad test below uses,
        // this is 507 by 530 pixels.
        list->resizeOuterTwips(7605, 7950);
    }
    // A click on the row of cue n ("n.00", row n + 1).
    void clickCue(int n) {
        // The header cue, number 0, sits in row 1, so cue 3 is in row 4. Making the row current
        // does not stand in for the click, so the click handler is called as well.
        QTreeWidgetItem* row = list->row(n + 1);
        list->cuelistlv->setCurrentItem(row);
        list->cuelistlv_ItemClick(row);
    }
    template <class W>
    W* loaded(WindowId id) {
        // Looks up without loading: null means that the window is not loaded, or is of another
        // type. Tests rely on this to see that a window has been destroyed.
        return dynamic_cast<W*>(reg().loadedWindow(id));
    }
    // Runs what the windows posted (a dialog's unload after its close).
    static void settle() { QCoreApplication::sendPostedEvents(); }
    // Unlike loaded(), this also works before anything has opened the notepad, as the font test
    // below does.
    Comments* notepad() { return reg().get<Comments>(WindowId::Comments); }
    // The cue index 0 gives the notes of the header cue.
    QString notes(int n) const { return zel::test::cue(show(), static_cast<int16_t>(n)).notes; }
    static QString pictureOf(const QAction* a) { return a->property("zelPicture").toString(); }
};

// ---- Toolbar ---------------------------------------------------------------------

TEST_F(ToolsTest, TheToolbarHasItsThirtyEightEntriesInOrder) {
    // The index counts from 1, while the action list counts from 0: entry 2 is found at bar[1].
    struct Entry {
        int index;
        Cmd cmd;
        const char* picture;
        const char* tooltip;
    };
    // The numbers missing here (1, 5, 7, 16, 18, 20, 29, 33 and 38) are the separators. With these
    // 29 buttons they make up the 38 entries.
    const Entry kButtons[] = {
        {2, Cmd::tbNewShow, "NEW2", "New Show"},
        {3, Cmd::tbOpenShow, "OPEN2", "Open a Saved Show"},
        {4, Cmd::tbSaveShow, "SAVE2", "Save Current Show"},
        {6, Cmd::tbPrintCueSheet, "PRINT", "Print Cue Sheet"},
        {8, Cmd::tbShowCuelist, "CUELIST", "Show Cuelist"},
        {9, Cmd::tbShowMidiCommand, "MIDICONTROL2", "Show MIDI Command"},
        {10, Cmd::tbShowNotepad, "NOTEPAD", "Show Notepad"},
        {11, Cmd::tbShowMediaPlayer, "MEDIAPLAYER", "Show Media Player"},
        {12, Cmd::tbShowWavPlayer, "WAVPLAYER", "Show WavPlayer"},
        {13, Cmd::tbShowMessaging, "NETWORK2", "Show Network Messaging"},
        {14, Cmd::tbShowCdPlayer, "CDPLAYER", "Show CD Player"},
        {15, Cmd::tbShowWavMixer, "MIXER", "Show WavMixer"},
        {17, Cmd::tbSettings, "SETTINGS2", "Configure Settings"},
        {19, Cmd::tbRecordSequence, "RECORD", "Record New MIDI Sequence"},
        {21, Cmd::tbPauseAll, "PAUSEALL3", "Pause all Playing WavPlayers"},
        {22, Cmd::tbResumeAll, "RESUMEALL", "Resume all Paused WavPlayers"},
        {23, Cmd::tbStopAll, "STOPALL2", "Stop all WavPlayers"},
        {24, Cmd::tbCompleteFades, "COMFADES2", "Complete All Active Fades"},
        {25, Cmd::tbRewindAll, "RWNALL", "Rewind All Players"},
        {26, Cmd::tbForwardAll, "FWDALL", "Forward All Players"},
        {27, Cmd::tbSnapshot, "CAMERA", "Players State Snapshot"},
        {28, Cmd::tbFadeAll, "FADEALL", "Fade and Stop All Players"},
        {30, Cmd::tbTopOfShow, "RESTART2", "Top of Show"},
        {31, Cmd::tbSendCurrentCue, "GOCURRENT", "Send Current Cue"},
        {32, Cmd::tbGo, "GO2", "GO! Next Cue"},
        {34, Cmd::tbStopCurrent, "STOPALL", "Stop Current Action"},
        {35, Cmd::tbNotesOff, "NOTESOFF2", "All Notes Off"},
        {36, Cmd::tbDisableTriggers, "ENTRIGGERS", "Disable Incoming MIDI Triggers"},
        {37, Cmd::tbMute, "MUTEOFF", "Mute System Audio"},
    };
    // The buttons, then the network lamp's item.
    const QList<QAction*> bar = main()->Toolbar1->actions();
    // Fatal, because the code below indexes the list up to 38 without further checks.
    ASSERT_EQ(bar.size(), 39);
    EXPECT_EQ(bar[38], main()->onlineLamp());
    // Remembers the positions that the table covers; the loop after it requires a separator at
    // each of the others.
    std::set<int> buttons;
    for (const Entry& e : kButtons) {
        buttons.insert(e.index);
        QAction* a = bar[e.index - 1];
        EXPECT_EQ(a, main()->action(e.cmd)) << e.index;
        EXPECT_EQ(pictureOf(a), e.picture) << e.index;
        EXPECT_EQ(a->toolTip(), e.tooltip) << e.index;
        EXPECT_FALSE(a->icon().isNull()) << e.index;
    }
    for (int i = 1; i <= 38; ++i)
        if (!buttons.count(i)) {
            EXPECT_TRUE(bar[i - 1]->isSeparator()) << i;
        }
    // A quick recording has nothing to record with yet.
    EXPECT_FALSE(main()->action(Cmd::tbRecordSequence)->isEnabled());

    // The lamp: hidden with its caption until the network shows it.
    // (Its place after the buttons is tested with the whole program.)
    main()->show();
    EXPECT_FALSE(main()->onlineLamp()->isVisible());
    EXPECT_EQ(main()->online->text(), "ONLINE");
    // The colour carries red in its low byte, so 0x000000FF is pure red and not blue as it would
    // be in Qt's own RGB order.
    win<IZel>().setOnlineLamp(true, QStringLiteral("OFFLINE"), 0x000000FFu);
    EXPECT_TRUE(main()->onlineLamp()->isVisible());
    EXPECT_EQ(main()->online->text(), "OFFLINE");
    EXPECT_EQ(main()->online->palette().color(QPalette::Button), QColor(Qt::red));
}

// The shortcut of an item works only while the operator could choose it.
TEST_F(ToolsTest, ShortcutsFollowTheMenusTheirItemsSitIn) {
    tenCues();
    main()->setShowMenus();
    main()->activateWindow();
    // Qt gives shortcuts to the active window only. Without this wait the keys could be lost and
    // the test would blame the menus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    struct Key {
        Cmd item;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Key kKeys[] = {{Cmd::mnuSendcue, Qt::Key_F12, Qt::NoModifier},
                         {Cmd::mnuStandby, Qt::Key_F8, Qt::NoModifier},
                         {Cmd::mnuComments, Qt::Key_F2, Qt::ShiftModifier},
                         {Cmd::mnuControl, Qt::Key_F9, Qt::ShiftModifier},
                         {Cmd::mnuSave, Qt::Key_S, Qt::ControlModifier}};
    // Per state, which of the keys above fire.
    const auto fired = [&] {
        QString out;
        for (const Key& k : kKeys) {
            // The spy lives for one key press, so it cannot count a trigger from the key before.
            QSignalSpy spy(main()->action(k.item), &QAction::triggered);
            QTest::keyClick(main(), k.key, k.mods);
            out += spy.isEmpty() ? QLatin1Char('-') : QLatin1Char('x');
            // Lets the GO's debounce run out, so that F12 in the next state is not swallowed
            // because of this one.
            time().advance(200);
        }
        return out;
    };
    EXPECT_EQ(fired(), "xxxxx") << "a show and its cue list";
    list->close();
    ASSERT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(fired(), "--xxx") << "the cue list closed";
    // The cue list is opened again first, so that the dead keys that follow are due to the missing
    // show and not to the closed list.
    commands().run(Cmd::mnuCuelist);
    main()->setNoShowMenus();
    EXPECT_EQ(fired(), "-----") << "no show";
    main()->setShowMenus();
    // The show and the list are both back at this point, so what stops the keys is the disabling
    // alone.
    declarations::disableAllWindows();
    EXPECT_EQ(fired(), "-----") << "an editor holds the menus";
    declarations::enableAllWindows();
    EXPECT_EQ(fired(), "xxxxx") << "released";
}

TEST_F(ToolsTest, TheOverviewMenusSetTheShowsRowsAndFontAndActOnThePlayer) {
    fakes.use<Idslist>();
    load(1);
    struct Item {
        Cmd item;
        int16_t players;
        float font;
    };
    // Each item changes one of the two values and the other carries over: 16 players keep the font
    // at 10, 14 points keep the 16 players, and 4 players keep the 14 points.
    const Item kItems[] = {{Cmd::mnuWav16, 16, 10.0f}, {Cmd::mnuList14, 16, 14.0f}, {Cmd::mnuWav4, 4, 14.0f}};
    const Cmd kPlayers[] = {Cmd::mnuWav4, Cmd::mnuWav8, Cmd::mnuWav12, Cmd::mnuWav16};
    const Cmd kFonts[] = {Cmd::mnuList8, Cmd::mnuList10, Cmd::mnuList12, Cmd::mnuList14, Cmd::mnulist18};
    for (const Item& i : kItems) {
        calls().clear();
        main()->action(i.item)->trigger();
        EXPECT_EQ(show().playersShown, i.players);
        EXPECT_EQ(show().listFontSize, i.font);
        QStringList ticked;
        for (Cmd c : kPlayers)
            if (main()->action(c)->isChecked()) ticked << main()->action(c)->text();
        for (Cmd c : kFonts)
            if (main()->action(c)->isChecked()) ticked << main()->action(c)->text();
        // Exactly two ticks, one in each group, with the players first as collected. A tick left
        // on the former choice would lengthen the list.
        EXPECT_EQ(ticked, (QStringList{QStringLiteral("%1 Players").arg(i.players),
                                       QStringLiteral("%1pt").arg(static_cast<int>(i.font))}));
        // Each choice redraws the overview once; the log was cleared at the top of the round.
        EXPECT_EQ(calls(), QStringList{"dslist.redrawDSlist"});
    }
    // The item toggles, so the test compares with the value it found and does not assume a
    // default.
    const bool progress = settings().dsUseProgress;
    main()->action(Cmd::mnuWavFadeProgress)->trigger();
    EXPECT_EQ(settings().dsUseProgress, !progress);
    EXPECT_EQ(main()->action(Cmd::mnuWavFadeProgress)->isChecked(), !progress);

    calls().clear();
    for (Cmd c : {Cmd::mnuStopOver, Cmd::mnuPauseOver, Cmd::mnuFadeOver, Cmd::mnuCancelFadeOver})
        main()->action(c)->trigger();
    EXPECT_EQ(calls(), (QStringList{"dslist.menuStop", "dslist.menuPause", "dslist.menuFade", "dslist.cancelFade"}));
}

// ---- About -----------------------------------------------------------------------

TEST_F(ToolsTest, TheAboutBoxNamesTheVersionAndClosesOnEnterOrEscape) {
    ASSERT_TRUE(main()->action(Cmd::mnuAbout)->isEnabled());
    // The box is opened anew for each key, since the key before has destroyed it.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        main()->action(Cmd::mnuAbout)->trigger();
        auto* about = loaded<frmAbout>(WindowId::frmAbout);
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_EQ(about->windowTitle(), "About Zel");
        EXPECT_EQ(about->lblVersion->text(), "Version 2.4");

        // No program is started: the box says there is none, and the About box stays.
        QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
        const PromptRecord* box = prompter().lastBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, "System Information Is Unavailable At This Time");
        EXPECT_EQ(box->icon, MsgIcon::None);
        EXPECT_EQ(box->buttons, MsgButtons::OK);
        EXPECT_EQ(box->title, QCoreApplication::applicationName());
        EXPECT_TRUE(about->isVisible());

        QTest::keyClick(about, key);
        // The key closes the box but its unload is posted; before this call the registry may still
        // hold it.
        settle();
        EXPECT_EQ(reg().loadedWindow(WindowId::frmAbout), nullptr) << key;
    }
}

// A window of its own is owned by the main window, so the window manager
// never lets the main window bury it: the About box, a modal dialog, and a
// window made as a plain one.
TEST_F(ToolsTest, WindowsOfTheirOwnStayInFrontOfTheMainWindow) {
    // A tool window that only says it is no MDI child and sets no window flags itself. The owner
    // and the dialog type checked below must therefore come from the code that shows it.
    class PlainWindow : public ToolWindow {
    public:
        PlainWindow() : ToolWindow(WindowId::waveMapper) {}
        bool isMdiChild() const override { return false; }
    };
    // Puts the plain window in the place of the usual one for this id, so that showWindow() makes
    // it.
    reg().setFactory(WindowId::waveMapper, [] { return std::make_unique<PlainWindow>(); });
    // The main window needs a native handle before it can be anyone's transient parent, and
    // showing it creates one.
    main()->show();
    for (WindowId id : {WindowId::frmAbout, WindowId::gotocue, WindowId::waveMapper}) {
        reg().showWindow(id);
        QWidget* w = reg().loadedWindow(id);
        ASSERT_NE(w, nullptr) << windowName(id).toStdString();
        ASSERT_NE(w->windowHandle(), nullptr) << windowName(id).toStdString();
        EXPECT_EQ(w->windowHandle()->transientParent(), main()->windowHandle()) << windowName(id).toStdString();
        EXPECT_EQ(w->windowType(), Qt::Dialog) << windowName(id).toStdString();
        // Each window is unloaded before the next is shown, so that the modal dialog does not stay
        // open over the rest.
        reg().unloadWindow(id);
    }
}

// ---- Notepad ---------------------------------------------------------------------

TEST_F(ToolsTest, TheNotepadKeepsEachCuesNotesAndFollowsTheSelection) {
    // Cue 3 loses its page and cue 5 gets page 12, so the titles below cover both an empty and a
    // filled page.
    load(6, [](int i, CueRecord& c) {
        if (i == 3) c.page.clear();
        if (i == 5) c.page = QStringLiteral("12");
    });
    main()->show();
    commands().run(Cmd::mnuComments);
    Comments* pad = notepad();
    clickCue(3);
    EXPECT_EQ(pad->windowTitle(), "Notepad - Cue 3.00 Page: ");
    QTest::keyClicks(pad->Text1, "Fog on");
    // Moving to cue 5 must keep what was typed for cue 3 and empty the box, as cue 5 has no notes
    // yet. The way back to cue 3 shows that nothing was mixed up.
    clickCue(5);
    EXPECT_EQ(pad->windowTitle(), "Notepad - Cue 5.00 Page: 12");
    EXPECT_EQ(pad->Text1->toPlainText(), "");
    QTest::keyClicks(pad->Text1, "Blackout");
    clickCue(3);
    EXPECT_EQ(pad->Text1->toPlainText(), "Fog on");
    EXPECT_EQ(notes(3), "Fog on");
    EXPECT_EQ(notes(5), "Blackout");

    // The header cue keeps notes of its own.
    list->cuelistlv->setCurrentItem(list->row(1));
    list->cuelistlv_ItemClick(list->row(1));
    QTest::keyClicks(pad->Text1, "House open");
    EXPECT_EQ(notes(0), "House open");

    // Closing hides it; reopened, it shows the same cue.
    pad->close();
    // Closing only hides the notepad: the registry still holds the same object, so the pointer
    // stays valid.
    EXPECT_EQ(reg().loadedWindow(WindowId::Comments), pad);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_FALSE(main()->action(Cmd::mnuComments)->isChecked());
    // The selection moves from the header cue to cue 5 while the notepad is hidden. Reopened, it
    // must show cue 5's text and not what it held when it was closed.
    clickCue(5);
    commands().run(Cmd::mnuComments);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_TRUE(main()->action(Cmd::mnuComments)->isChecked());
    EXPECT_EQ(pad->Text1->toPlainText(), "Blackout");
}

// The notepad serves every cue: each cue's notes that gain a character the
// show file cannot keep get the note, and with the notepad at the bottom of
// the work area the note is in sight, inside the area.
TEST_F(ToolsTest, TheNotepadAtTheBottomNamesWhatEachCuesNotesCannotKeepInSight) {
    tenCues();
    QApplication::setActiveWindow(main());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    commands().run(Cmd::mnuComments);
    Comments* pad = notepad();
    auto* frame = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
    ASSERT_NE(frame, nullptr);
    QWidget* area = frame->parentWidget();
    // Places the frame so that its lower edge meets the lower edge of the work area, where a note
    // below the notepad would have no room.
    frame->move(frame->x(), area->height() - frame->height());
    // Kept to show that the frame is not pushed out of place, either by the note or by a change of
    // cue.
    const QRect placed = frame->geometry();
    // A real click on the middle of the row, unlike clickCue(), which calls the handler. It takes
    // the focus from the notepad as the operator's click would.
    const auto clickRow = [&](int n) {
        QTreeWidget* rows = list->cuelistlv;
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(list->row(n + 1)).center());
    };
    for (const int n : {3, 5}) {
        SCOPED_TRACE(n);
        clickRow(n);
        ASSERT_EQ(pad->windowTitle(), QStringLiteral("Notepad - Cue %1.00 Page: ").arg(n) + cueAt(n).page);
        // In the second round this also proves that the note raised for cue 3 went away when cue 5
        // was selected.
        EXPECT_EQ(ShowTextNotice::shownFor(pad->Text1), nullptr);
        EXPECT_EQ(frame->geometry(), placed);
        QTest::mouseClick(pad->Text1->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_EQ(QApplication::focusWidget(), pad->Text1);
        // The letters go in one at a time as the text of a key event. QTest::keyClicks works
        // through Latin-1, which has no Ł or ź.
        for (const QChar ch : QStringLiteral("Łódź"))
            QTest::sendKeyEvent(QTest::Click, pad->Text1, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QLabel* note = ShowTextNotice::shownFor(pad->Text1);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        // The note's rectangle is turned into the area's coordinates, so that contains() compares
        // like with like.
        const QRect at(note->mapTo(area, QPoint(0, 0)), note->size());
        EXPECT_TRUE(area->rect().contains(at)) << "the note's bottom at " << at.bottom() << ", the area's at "
                                               << area->rect().bottom();
        // The cue in memory holds the letters unchanged; the note warns and does not alter the
        // text.
        EXPECT_EQ(notes(n), QStringLiteral("Łódź"));
    }
    // Cue 3 already contains such letters, but showing them again is not typing them, so no note
    // appears.
    clickRow(3);
    EXPECT_EQ(ShowTextNotice::shownFor(pad->Text1), nullptr);
    EXPECT_EQ(frame->geometry(), placed);
}

TEST_F(ToolsTest, TheNotepadKeepsItsMinimumSizeAndWritesItsSizeWhenUnloaded) {
    load(1);
    main()->show();
    commands().run(Cmd::mnuComments);
    Comments* pad = notepad();
    auto* frame = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
    ASSERT_NE(frame, nullptr);
    struct Size {
        int width, height, wantWidth, wantHeight;
    };
    const int minW = px(Comments::kMinWidth), minH = px(Comments::kMinHeight);
    // Width and height are held to the minimum separately: 300 by 5 keeps its width and gets the
    // least height. The last size is above both limits and must stay last, because the written
    // size is checked against it.
    for (const Size s : {Size{2, 3, minW, minH}, Size{300, 5, 300, minH}, Size{4, 200, minW, 200},
                         Size{320, 180, 320, 180}}) {
        frame->resize(s.width, s.height);
        EXPECT_EQ(frame->size(), QSize(s.wantWidth, s.wantHeight)) << s.width << "x" << s.height;
        // The text box gets the frame's size less the minimum size, so at the smallest frame it
        // shrinks to nothing.
        EXPECT_EQ(pad->Text1->size(), QSize(s.wantWidth - minW, s.wantHeight - minH)) << s.width << "x" << s.height;
    }
    // The unload is what writes the size into the show's layout.
    reg().unloadWindow(WindowId::Comments);
    // The layout is kept in twips, 15 to the pixel: 320 pixels become 4800 and 180 become 2700.
    EXPECT_EQ(show().workspaceLayout.commentsWidth, 320 * 15);
    EXPECT_EQ(show().workspaceLayout.commentsHeight, 180 * 15);
    EXPECT_FALSE(reg().windowShown(WindowId::Comments));
}

TEST_F(ToolsTest, ANotepadFontTheBoxRefusesFallsBackToTahoma) {
    expectSkipped(1);
    // With the size at 0 the bold setting is not taken either: the result is the whole fallback
    // font, 16 points and not bold.
    settings().notepadsize = 0;
    settings().notepadbold = true;
    load(1);
    const QFont f = notepad()->Text1->font();
    EXPECT_EQ(f.family(), "Tahoma");
    EXPECT_EQ(f.pointSize(), 16);
    EXPECT_FALSE(f.bold());
}

// ---- Goto Cue --------------------------------------------------------------------

TEST_F(ToolsTest, GotoFindsTheCueByItsNumberForGoAndStandby) {
    tenCues();
    // The cue is appended after the ten, so its index is not its number. The table below expects
    // the index for "5.5".
    const int16_t fiveAndAHalf = zel::test::appendCue(show(), QStringLiteral("5.50"), QStringLiteral("Half"));
    list->UpdateCuelist();
    struct Case {
        const char* typed;
        bool standby;
        int16_t fired;      // the current cue afterwards; -1: nothing fired
        int16_t standbyCue; // -1: no standby
        bool notFound;
    };
    // Numbers are compared by value: "0.0" finds the header cue and "5.5" finds "5.50". Standby on
    // 0 finds its cue, so there is no message, but sets no standby. Empty text and text that is no
    // number count as not found.
    const Case kCases[] = {
        {"0", false, 0, -1, false},       {"0.0", false, 0, -1, false},  {"5", false, 5, -1, false},
        {"5.5", false, fiveAndAHalf, -1, false},
        {"12", false, -1, -1, true},      {"", false, -1, -1, true},     {"abc", false, -1, -1, true},
        {"0", true, -1, -1, false},       {"5", true, -1, 5, false},     {"12", true, -1, -1, true},
        {"", true, -1, -1, true},         {"x7", true, -1, -1, true},
    };
    for (const Case& c : kCases) {
        const QString what = QStringLiteral("'%1' %2").arg(c.typed, c.standby ? "Standby" : "GO");
        // From a show already on its way, with no standby.
        list->engine().RestartShow();
        time().advance(200);
        clickCue(2);
        list->engine().cueadvance();
        // Standbycue() toggles, so it is called only when a standby is set; otherwise it would set
        // one.
        if (cuePositions().standbySet) list->engine().Standbycue();
        // Where nothing should fire, the current cue is compared with this value and not with a
        // fixed number.
        const int16_t before = cuePositions().currentCue;
        prompter().clear();

        main()->action(Cmd::mnuGotoCue)->trigger();
        // The flag must be up while the dialog is open and down again once it is gone, whether the
        // cue was found or not.
        EXPECT_TRUE(reg().modalOpen) << qPrintable(what);
        auto* dialog = loaded<gotocue>(WindowId::gotocue);
        ASSERT_NE(dialog, nullptr) << qPrintable(what);
        QTest::keyClicks(dialog->cuenum, c.typed);
        QTest::mouseClick(c.standby ? dialog->standby : dialog->go, Qt::LeftButton);
        settle();

        EXPECT_EQ(cuePositions().currentCue, c.fired >= 0 ? c.fired : before) << qPrintable(what);
        EXPECT_EQ(cuePositions().standbySet, c.standbyCue >= 0) << qPrintable(what);
        if (c.standbyCue >= 0) {
            EXPECT_EQ(cuePositions().standbyCue, c.standbyCue) << qPrintable(what);
        }
        if (c.notFound) {
            ASSERT_NE(prompter().lastBox(), nullptr) << qPrintable(what);
            EXPECT_EQ(prompter().lastBox()->text, "Cue not found in cuelist");
            EXPECT_EQ(prompter().lastBox()->title, "Cuelist");
            EXPECT_EQ(prompter().lastBox()->icon, MsgIcon::Critical);
        } else {
            EXPECT_TRUE(prompter().boxes().empty()) << qPrintable(what);
        }
        EXPECT_FALSE(reg().modalOpen) << qPrintable(what);
        EXPECT_EQ(reg().loadedWindow(WindowId::gotocue), nullptr) << qPrintable(what);
    }
}

TEST_F(ToolsTest, GotoOpensFromF9TheTransportAndClosesOnEnterAndCancel) {
    tenCues();
    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    QTest::keyClick(main(), Qt::Key_F9);
    auto* dialog = loaded<gotocue>(WindowId::gotocue);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->cuenum, "4");
    // Enter in the number field does what the GO button does: cue 4 fires.
    QTest::keyClick(dialog->cuenum, Qt::Key_Return);
    settle();
    EXPECT_EQ(cuePositions().currentCue, 4);
    EXPECT_FALSE(reg().modalOpen);

    commands().run(Cmd::mnuTransport);
    // The button acts on the press, so no release is needed to open the dialog.
    QTest::mousePress(loaded<transport>(WindowId::transport)->Command4, Qt::LeftButton);
    EXPECT_TRUE(reg().modalOpen);
    dialog = loaded<gotocue>(WindowId::gotocue);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->cuenum, "7");
    // Command1 leaves without acting: 7 was typed, yet the current cue stays at 4.
    QTest::mouseClick(dialog->Command1, Qt::LeftButton);
    settle();
    EXPECT_EQ(cuePositions().currentCue, 4);
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_EQ(reg().loadedWindow(WindowId::gotocue), nullptr);

    // The window's close box goes the same way.
    commands().run(Cmd::mnuGotoCue);
    loaded<gotocue>(WindowId::gotocue)->close();
    settle();
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_EQ(reg().loadedWindow(WindowId::gotocue), nullptr);
}

// After a standby through Goto, every window shows the standby cue, so what
// the operator types lands in that cue.
TEST_F(ToolsTest, StandbyThroughGotoSelectsThatCueEverywhere) {
    tenCues();
    commands().run(Cmd::mnuComments);
    clickCue(3);
    // Cleared after the click on cue 3, whose own selection calls would otherwise satisfy the
    // checks below.
    calls().clear();
    commands().run(Cmd::mnuGotoCue);
    auto* dialog = loaded<gotocue>(WindowId::gotocue);
    QTest::keyClicks(dialog->cuenum, "7");
    QTest::mouseClick(dialog->standby, Qt::LeftButton);
    settle();
    EXPECT_EQ(cuePositions().standbyCue, 7);
    EXPECT_EQ(cuePositions().selectedCue, 7);
    // Cue 7 is in row 8, as the header cue takes row 1.
    EXPECT_EQ(list->cuelistlv->currentItem(), list->row(8));
    EXPECT_EQ(list->SelectedCue->text(), "7.00");
    EXPECT_TRUE(calls().contains("WavPlayer.SelWave"));
    EXPECT_TRUE(calls().contains("MSC.updatemsc"));
    EXPECT_EQ(notepad()->windowTitle(), "Notepad - Cue 7.00 Page: " + cueAt(7).page);
    QTest::keyClicks(notepad()->Text1, "Cue the rain");
    EXPECT_EQ(notes(7), "Cue the rain");
    // Cue 3 was selected before the dialog opened; notes arriving there would mean that the
    // notepad had not followed.
    EXPECT_EQ(notes(3), "");

    // Standby on the standby cue takes it back.
    commands().run(Cmd::mnuGotoCue);
    QTest::keyClicks(loaded<gotocue>(WindowId::gotocue)->cuenum, "7");
    QTest::mouseClick(loaded<gotocue>(WindowId::gotocue)->standby, Qt::LeftButton);
    settle();
    EXPECT_FALSE(cuePositions().standbySet);
}

// ---- Transport and the simple GO button --------------------------------------------

TEST_F(ToolsTest, TransportButtonsPressTheCueListsKeysOnTheLeftButtonOnly) {
    tenCues();
    commands().run(Cmd::mnuTransport);
    auto* t = loaded<transport>(WindowId::transport);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(main()->action(Cmd::mnuTransport)->isChecked());

    // NEXT twice within the GO debounce: one GO.
    QTest::mousePress(t->Command2, Qt::LeftButton);
    QTest::mouseRelease(t->Command2, Qt::LeftButton);
    // The second press comes 50 after the first, inside the debounce, so the current cue is 1 and
    // not 2.
    time().advance(50);
    QTest::mousePress(t->Command2, Qt::LeftButton);
    QTest::mouseRelease(t->Command2, Qt::LeftButton);
    EXPECT_EQ(cuePositions().currentCue, 1);
    // Now 200 have passed since the first press, so a later GO counts again. The right button's
    // failure to fire is then not due to the debounce.
    time().advance(150);
    // Any other button does nothing.
    for (QPushButton* b : {t->Command2, t->Command1, t->Command4, t->Command5})
        QTest::mousePress(b, Qt::RightButton);
    EXPECT_EQ(cuePositions().currentCue, 1);
    EXPECT_FALSE(reg().modalOpen);
    QTest::mousePress(t->Command2, Qt::LeftButton);
    EXPECT_EQ(cuePositions().currentCue, 2);

    // PREV steps back and gives the list the focus.
    list->SelectedCue->setFocus();
    QTest::mousePress(t->Command1, Qt::LeftButton);
    EXPECT_EQ(cuePositions().currentCue, 1);
    EXPECT_EQ(main()->focusWidget(), list->cuelistlv);

    // SEND fires the selected cue, not the next one.
    time().advance(150);
    // The current cue is 1, so a GO to the next cue would give 2. Ending at 6 shows that the
    // selection was used.
    clickCue(6);
    QTest::mousePress(t->Command5, Qt::LeftButton);
    EXPECT_EQ(cuePositions().currentCue, 6);

    // Closing destroys it and takes the tick away.
    t->close();
    settle();
    EXPECT_EQ(reg().loadedWindow(WindowId::transport), nullptr);
    EXPECT_FALSE(main()->action(Cmd::mnuTransport)->isChecked());

    // Closing the show closes the transport, not the simple GO button.
    settings().showNextCue = true;
    commands().run(Cmd::mnuTransport);
    commands().run(Cmd::mnuGoButton);
    main()->closeShowWindows();
    settle();
    EXPECT_EQ(reg().loadedWindow(WindowId::transport), nullptr);
    EXPECT_NE(reg().loadedWindow(WindowId::goButton), nullptr);
}

TEST_F(ToolsTest, TheSimpleGoButtonAsksForHighlightNextCueAndFiresTheSelectedCue) {
    tenCues();
    struct Case {
        MsgAnswer answer;
        // After No the selection stays where it is and both presses fire cue 3. After Yes it moves
        // on, so the second press fires cue 4.
        std::vector<int16_t> fired;  // the current cue after each of two presses
    };
    for (const Case& c : {Case{MsgAnswer::No, {3, 3}}, Case{MsgAnswer::Yes, {3, 4}}}) {
        settings().showNextCue = false;
        list->engine().RestartShow();
        time().advance(200);
        clickCue(3);
        prompter().clear();
        // The answer is queued before the command, because the question is asked and answered
        // while the command runs.
        prompter().msgAnswers.push_back(c.answer);
        commands().run(Cmd::mnuGoButton);
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_EQ(prompter().lastBox()->title, "Simple GO Button");
        EXPECT_EQ(prompter().lastBox()->icon, MsgIcon::Exclamation);
        EXPECT_EQ(prompter().lastBox()->buttons, MsgButtons::YesNo);
        EXPECT_EQ(settings().showNextCue, c.answer == MsgAnswer::Yes);
        auto* go = loaded<goButton>(WindowId::goButton);
        ASSERT_NE(go, nullptr);
        EXPECT_TRUE(go->isVisible());
        for (int16_t want : c.fired) {
            QTest::mouseClick(go->command, Qt::LeftButton);
            EXPECT_EQ(cuePositions().currentCue, want);
            time().advance(200);
        }
        go->close();
        settle();
        EXPECT_EQ(reg().loadedWindow(WindowId::goButton), nullptr);
        EXPECT_FALSE(main()->action(Cmd::mnuGoButton)->isChecked());
    }
    // Escape in the window is the cue list's stop.
    commands().run(Cmd::mnuGoButton);
    calls().clear();
    // The key goes to the button inside the window, where the focus would be, and must still reach
    // the cue list's stop.
    QTest::keyClick(loaded<goButton>(WindowId::goButton)->command, Qt::Key_Escape);
    EXPECT_FALSE(calls().filter("DSplayer").isEmpty()) << calls().join("\n").toStdString();
}

// A MIDI input device that comes and goes a hundred times in the show
// leaves the input's one notice up while it is gone (the input goes
// nowhere) and none once it is back, and while
// one is up the show's keys still reach the cue list: F12 and Space fire
// the GO.
TEST_F(ToolsTest, ADeviceThatComesAndGoesLeavesOneNoticeAndTheGoKeysWork) {
    auto m = std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>(), std::vector<std::string>{});
    // Ownership passes to the platform below, so this reference is what lets the test plug the
    // device in and out afterwards.
    midi::FakeMidiSystem& devices = *m;
    devices.setInputs({"Keys"});
    platform().setMidi(std::move(m));
    tenCues();
    show().midiInDevice = 1;
    midiportnames::choose(midiportnames::Port::In, 1, {"Keys"}, 0);
    // Opened only after the device exists and the show has chosen it, so the test begins with a
    // connected input.
    win<Imidiin>().MIDIINOpen();
    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    const auto goFires = [&](Qt::Key key) {
        const int16_t before = cuePositions().currentCue;
        // Sent to the native window and not to a widget, so Qt decides by focus and shortcuts who
        // gets the key, and a notice that took the keys would be noticed.
        QTest::keyClick(main()->windowHandle(), key);
        time().advance(200);  // past the GO's debounce
        return cuePositions().currentCue != before;
    };
    for (int round = 0; round < 100; ++round) {
        devices.setInputs({});
        // The input looks for its device at this interval, so one advance is enough for it to see
        // the change.
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::sendPostedEvents();
        const std::vector<PromptRecord> standing = prompter().standingNotices();
        // Exactly one, in the hundredth round as in the first: notices must not pile up.
        ASSERT_EQ(standing.size(), 1u) << "round " << round;
        EXPECT_EQ(standing[0].text, portnotices::text("MIDI In", "Keys"));
        // The two keys swap places from round to round, so that F12 and Space are each tried both
        // with the device gone and with it back.
        EXPECT_TRUE(goFires(round % 2 ? Qt::Key_Space : Qt::Key_F12)) << "round " << round;
        devices.setInputs({"Keys"});
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(prompter().standingNotices().empty()) << "round " << round;
        EXPECT_TRUE(goFires(round % 2 ? Qt::Key_F12 : Qt::Key_Space)) << "round " << round;
        // Each round fires two GOs. Starting again from 8 leaves room for the next two before the
        // ten cues run out, where a key that works could still fail to move the current cue.
        if (cuePositions().currentCue >= 8) list->engine().RestartShow();
    }
    // The losses are told by notices alone; a box would have stopped the operator during the show.
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(devices.input().deviceName(), "Keys");
}

}  // namespace
