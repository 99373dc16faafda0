/*
 * Drives the main window in-process and checks how its menus, toolbar and child windows follow
 * shared state. Commands are triggered through the window's QAction items. The results are then
 * read back from the command table, the window registry, the settings and the recorded prompts and
 * fake calls. Order matters throughout: window factories, fakes, settings and queued prompt
 * answers are put in place before the command that uses them. Some tests also call reg().reset()
 * to get a new main window while the command table keeps its state.
 */
#include "core/commandtable.h"
#include "core/processvalues.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "fakes/dsplayer.h"
#include "fakes/midiout.h"
#include "platform/timers.h"
#include "support/zeltest.h"
#include "ui/zel.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace zel;
using zel::test::ZelTest;

namespace {

// The helpers look the window up anew at each call instead of storing it. After reg().reset() they
// therefore reach the new main window, while a Zel or QAction pointer taken before the reset must
// not be used again.
class ZelWindowTest : public ZelTest {
protected:
    Zel* z() { return reg().main<Zel>(); }
    QAction* item(Cmd c) { return z()->action(c); }
    // Asks the menu's own action, because a QMenu widget is visible just while it is popped up.
    // The action's visible flag also works when the main window has not been shown.
    bool onBar(QMenu* m) { return m->menuAction()->isVisible(); }
};

// A child window that refuses to close, as the sequence editor does when its
// own question is cancelled.
class RefusingWindow : public ToolWindow {
public:
    // The default id lets a factory build the window without arguments.
    explicit RefusingWindow(WindowId id = WindowId::midiSeq) : ToolWindow(id) {}

protected:
    // An ignored close event makes QWidget::close() return false and leaves the window open, which
    // is how the refusal reaches whoever asked it to close.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST_F(ZelWindowTest, MainWindowHasTheEightTopMenusInOrderAndAttachesOnLoad) {
    ASSERT_NE(z(), nullptr);
    QStringList names, captions;
    // The bar's actions come in display order, so comparing the two lists checks the order of the
    // menus as well as their names and captions.
    for (QAction* a : z()->menuBar()->actions()) {
        captions << a->text();
        names << a->menu()->objectName();
    }
    EXPECT_EQ(names, (QStringList{"mnuFile", "mnuCue", "mnuView", "mnuAudio", "mnuMidi", "mnuTools",
                                  "mnuWindow", "mnuHlp"}));
    EXPECT_EQ(captions,
              (QStringList{"&File", "&Cue", "&View", "&Audio", "&MIDI", "&Tools", "&Window", "&Help"}));
    EXPECT_EQ(z()->Toolbar1->objectName(), "Toolbar1");
    // The whole history is compared, so a second attach during loading would fail here. The exit
    // test looks for the matching detach.
    EXPECT_EQ(z()->vbmod.history(), QStringList{"attach"});
    EXPECT_FALSE(z()->isVisible());  // loading never shows a window
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ZelWindowTest, MenuItemsCarryTheirMenuCaptionAndShortcut) {
    struct Row {
        Cmd item;
        const char* menu;
        const char* caption;
        const char* shortcut;
    };
    // A key printed inside a pop-up caption, such as the F12 of mnuQsendNext, is plain text; the
    // working F12 shortcut sits on mnuSendcue. Qt treats one key on two active actions as
    // ambiguous, so the pop-up entries must not claim it too.
    const Row rows[] = {
        {Cmd::mnuNew, "mnuNewChoose", "S&how", "Ctrl+N"},
        {Cmd::mnuPrint, "mnuPrintCue", "Printer", "Ctrl+P"},
        {Cmd::mnuClose, "mnuFile", "&Close Show", "Ctrl+F11"},
        {Cmd::mnuQuit, "mnuFile", "&Quit", "Ctrl+F12"},
        {Cmd::mnuSendcue, "mnuCue", "&GO! Next Cue", "F12"},
        {Cmd::mnuGotoCue, "mnuCue", "Go&to Cue...", "F9"},
        {Cmd::mnuRenumber, "mnuCuelistOps", "Ren&umber Cues", ""},
        {Cmd::mnuCuelist, "mnuView", "&Cue List", "Shift+F1"},
        {Cmd::mnuMessaging, "mnuView", "&Messaging", "Shift+F4"},
        {Cmd::mnuColMem, "mnuCColumns", "Memory State", ""},
        {Cmd::mnuDSMixer, "mnuAudio", "WavPlayer Live Mi&xer", "Shift+F8"},
        {Cmd::mnuFadeAll, "mnuAudio", "Fade and Stop All Audio", ""},
        {Cmd::mnuShowControl, "mnuMidi", "MIDI &Show Control", "Shift+F11"},
        {Cmd::mnuSeqMan, "mnuMidi", "Sequence &Manager", "Shift+F12"},
        {Cmd::mnuSettings, "mnuTools", "&Settings...", ""},
        {Cmd::mnuTilevert, "mnuWindow", "Tile &Vertically", ""},
        {Cmd::mnuAbout, "mnuHlp", "&About Zel Show Control...", ""},
        {Cmd::mnuQadd, "mnuQ", "Add Cue              Ctrl+A", ""},
        {Cmd::mnuQsendNext, "mnuQ", "GO! Next Cue     F12", ""},
        {Cmd::mnuQEdelete, "mnuQE", "Delete Event", ""},
        {Cmd::mnuPageDown, "mnuHot", "Page -", ""},
        {Cmd::mnulist18, "mnuListFont", "18pt", ""},
        {Cmd::mnuCancelFadeOver, "mnuWavoverview2", "Cancel Fade", ""},
        {Cmd::mnuWDzoomSample, "mnuWavDisplay", "Zoom to Sample Level        Z", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.menu);
        QAction* a = item(r.item);
        ASSERT_NE(a, nullptr);
        // The item's QObject parent has to be its menu. Being a child does not put an action on
        // display, so the menu's action list is checked separately below.
        auto* menu = qobject_cast<QMenu*>(a->parent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), r.menu);
        EXPECT_TRUE(menu->actions().contains(a));
        EXPECT_EQ(a->text(), r.caption);
        EXPECT_EQ(a->shortcut().toString(), r.shortcut);
    }
    // Display order of one whole menu, separators left out.
    QStringList order;
    for (QAction* a : z()->mnuCue->actions())
        if (!a->isSeparator()) order << a->objectName();
    EXPECT_EQ(order, (QStringList{"mnuAdd", "mnuEditCue", "mnuInsert", "mnuDelete", "mnuRearrange", "mnuCuelistOps",
                                  "mnuSendcue", "mnuSendPrev", "mnuGoThisCue", "mnuSendCur", "mnuNextAct",
                                  "mnuStandby", "mnuGotoCue", "mnuRestart"}));
    // The pop-up menus never show on the bar.
    for (QAction* a : z()->menuBar()->actions())
        EXPECT_FALSE(a->menu() == z()->popupMenu(Popup::mnuQ) || a->menu() == z()->popupMenu(Popup::mnuWavDisplay));
    EXPECT_EQ(z()->popupMenu(Popup::mnuQ)->title(), "Cuelist");
    EXPECT_EQ(z()->popupMenu(Popup::mnuQE)->title(), "Cuelist-Events");
}

TEST_F(ZelWindowTest, EveryCommandHasExactlyOneItemOnScreenAndEveryItemACommand) {
    // The window list at the end of the Window menu is the only thing made
    // outside the tables: open a window so that it has an entry.
    z()->show();
    item(Cmd::mnuComments)->trigger();
    // The menu is not really popped up here, so its signal is sent by hand to have the window list
    // filled in before the items are counted.
    emit z()->mnuWindow->aboutToShow();

    std::map<QAction*, int> onScreen;  // how often each item appears
    // A std::function is used so that the lambda can call itself for submenus. A submenu's heading
    // is counted before its contents, so headings need a command too; the headings of the top
    // menus and pop-ups are not counted.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            ++onScreen[a];
            if (a->menu()) walk(a->menu());
        }
    };
    for (QMenu* m : z()->topMenus()) walk(m);
    for (std::size_t i = 0; i < kPopupCount; ++i) walk(z()->popupMenu(static_cast<Popup>(i)));
    for (QAction* a : z()->Toolbar1->actions())
        if (!a->isSeparator() && a != z()->onlineLamp()) ++onScreen[a];  // the lamp is no command

    std::set<QAction*> bound;
    // Walks the enum by number from 0 up to, but not including, kCommandCount, so a newly added
    // command is covered without a change here.
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        SCOPED_TRACE("command " + std::to_string(i));
        QAction* a = nullptr;
        ASSERT_NO_THROW(a = z()->action(static_cast<Cmd>(i)));
        // The insert reports false when the same action was already returned for an earlier
        // command.
        EXPECT_TRUE(bound.insert(a).second) << "shares its item with another command";
        // Indexing the map adds a zero for an item that was not met in the walk. A command whose
        // item is on no menu or toolbar therefore reads 0 and fails, just as one placed twice
        // reads 2.
        EXPECT_EQ(onScreen[a], 1) << a->objectName().toStdString();
    }
    QStringList unbound;
    // The map is ordered by pointer, so several leftovers would be listed in no fixed order. With
    // the single expected entry this does not matter.
    for (const auto& [a, n] : onScreen)
        if (!bound.count(a)) unbound << a->text();
    EXPECT_EQ(unbound.join(" | ").toStdString(), "&1 Notepad");  // the window list

    // Nothing is found by a command that was not built, on the full window
    // or on the bare frame.
    EXPECT_THROW(z()->action(Cmd::Count), std::out_of_range);
    EXPECT_THROW(z()->popupMenu(Popup::Count), std::out_of_range);
    MainWindowBase bare;
    // std::out_of_range derives from std::logic_error, so this check accepts either; the two
    // checks above insist on the narrower type.
    EXPECT_THROW(bare.popupMenu(Popup::mnuQ), std::logic_error);
}

TEST_F(ZelWindowTest, SwitchingAnItemByCommandKeepsAnUnavailableOneDisabled) {
    commands().setTicked(Cmd::mnuQExpand, true);
    EXPECT_TRUE(item(Cmd::mnuQExpand)->isChecked());
    commands().setEnabled(Cmd::mnuDslist, false);
    EXPECT_FALSE(item(Cmd::mnuDslist)->isEnabled());
    commands().setEnabled(Cmd::mnuDslist, true);
    EXPECT_TRUE(item(Cmd::mnuDslist)->isEnabled());
    // Enabling is not enough by itself: the item also needs a bound handler, so it stays grey
    // after this call.
    commands().setEnabled(Cmd::mnuForceUpdate, true);  // no command behind it yet
    EXPECT_FALSE(item(Cmd::mnuForceUpdate)->isEnabled());
    // The same lookup that throws on a bare MainWindowBase has to find the menu when it is called
    // through the base type on the full window.
    MainWindowBase* frame = z();  // as the parts below the main window see it
    EXPECT_EQ(frame->popupMenu(Popup::mnuWavoverview2)->title(), "wavOverview2");
}

// The items mirror the command table: a handler makes an item available,
// the table's enabled and ticked states show on it, choosing it runs the
// handler, and a checkable item never keeps a tick the table lacks.
TEST_F(ZelWindowTest, ItemsMirrorTheCommandTable) {
    const Cmd c = Cmd::mnuSeqMan;  // a checkable item whose part binds nothing yet
    QAction* a = item(c);
    ASSERT_TRUE(a->isCheckable());
    EXPECT_FALSE(z()->itemAvailable(a));
    commands().setEnabled(c, true);
    EXPECT_FALSE(a->isEnabled()) << "enabled, but with nothing to run";

    int runs = 0;
    // Lets one handler play two parts: first it leaves the table's tick alone, later it flips it.
    bool switchTick = false;
    // The handler holds references to this test's locals, so it may run only while the test body
    // is active.
    commands().bind(c, [&] {
        ++runs;
        if (switchTick) commands().setTicked(c, !commands().ticked(c));
    });
    EXPECT_TRUE(z()->itemAvailable(a));
    EXPECT_TRUE(a->isEnabled());
    commands().setEnabled(c, false);
    EXPECT_FALSE(a->isEnabled());
    // Qt ignores trigger() on a disabled action, so the count must still be zero.
    a->trigger();
    EXPECT_EQ(runs, 0);
    commands().setEnabled(c, true);

    // A checkable QAction flips its own tick before it reports the trigger. The table still says
    // unticked, so the item must be set back to match it.
    a->trigger();  // the handler ticks nothing: the item's own toggle is undone
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(a->isChecked());
    switchTick = true;
    // The table goes from unticked to ticked on this trigger and back again on the next one, with
    // the item following both times.
    a->trigger();
    EXPECT_TRUE(commands().ticked(c));
    EXPECT_TRUE(a->isChecked());
    a->trigger();
    EXPECT_FALSE(a->isChecked());
    commands().setTicked(c, true);  // ticked by anyone: the item shows it
    EXPECT_TRUE(a->isChecked());
    // The three triggers made while the item was enabled account for the runs. Neither the trigger
    // on the disabled item nor setting the tick through the table calls the handler.
    EXPECT_EQ(runs, 3);

    // A main window made later shows the table as it stands.
    commands().setEnabled(c, false);
    // The old window and its actions are given up here, so the pointer a is not used below.
    // Enabled state, tick and handler live in the command table and must show on the new window's
    // item.
    reg().reset();
    EXPECT_FALSE(item(c)->isEnabled());
    EXPECT_TRUE(item(c)->isChecked());
    EXPECT_TRUE(z()->itemAvailable(item(c)));
}

TEST_F(ZelWindowTest, MenuStatesWithAndWithoutAShow) {
    Zel* w = z();
    // Installed before the menu states are set. Without a save handler mnuSave would have nothing
    // to run, and the check after setShowMenus would fail.
    w->setSaveShowHandler([] { return true; });  // Save is usable once a save exists
    w->setNoShowMenus();
    for (QMenu* m : {w->mnuView, w->mnuCue, w->mnuWindow, w->mnuAudio, w->mnuMidi}) EXPECT_FALSE(onBar(m));
    // Hiding a menu on the bar and disabling it are separate states, and the no-show state needs
    // both for the cue menu.
    EXPECT_FALSE(Zel::menuEnabled(w->mnuCue));
    for (QMenu* m : {w->mnuFile, w->mnuTools, w->mnuHlp}) EXPECT_TRUE(onBar(m));
    for (Cmd c : {Cmd::mnuSave, Cmd::mnuSaveas, Cmd::mnuCopyAudio, Cmd::mnuValidate, Cmd::mnuClose, Cmd::mnuPrint})
        EXPECT_FALSE(item(c)->isEnabled()) << item(c)->objectName().toStdString();
    // The toolbar is dark, New and Open included; the File menu has them.
    EXPECT_FALSE(w->Toolbar1->isEnabled());
    for (Cmd c : {Cmd::tbNewShow, Cmd::tbOpenShow, Cmd::tbShowCuelist, Cmd::tbSaveShow, Cmd::tbPrintCueSheet})
        EXPECT_FALSE(item(c)->isEnabled()) << item(c)->objectName().toStdString();
    // These items stay usable without a show, so setNoShowMenus must not switch off the whole File
    // menu.
    EXPECT_TRUE(item(Cmd::mnuPrintText)->isEnabled());
    EXPECT_TRUE(item(Cmd::mnuNew)->isEnabled());
    EXPECT_TRUE(item(Cmd::mnuQuit)->isEnabled());
    EXPECT_TRUE(item(Cmd::mnuAutoSave)->isEnabled());

    // Applied to the same window that was just put in the no-show state, so this checks that each
    // change is undone and not merely that a new window starts out right.
    w->setShowMenus();
    for (QMenu* m : {w->mnuView, w->mnuCue, w->mnuWindow, w->mnuAudio, w->mnuMidi}) EXPECT_TRUE(onBar(m));
    EXPECT_TRUE(Zel::menuEnabled(w->mnuCue));
    EXPECT_TRUE(item(Cmd::mnuSave)->isEnabled());
    EXPECT_TRUE(w->Toolbar1->isEnabled());
    for (Cmd c : {Cmd::mnuCopyAudio, Cmd::mnuValidate, Cmd::mnuMediaFiles})
        EXPECT_TRUE(item(c)->isEnabled()) << item(c)->objectName().toStdString();
    // An item whose command is not there yet stays disabled in either state.
    EXPECT_FALSE(item(Cmd::mnuForceUpdate)->isEnabled());
    EXPECT_FALSE(item(Cmd::tbRecordSequence)->isEnabled());
    // The cue sheet: the printer needs a show, the text file never does.
    EXPECT_TRUE(item(Cmd::tbPrintCueSheet)->isEnabled());
    EXPECT_TRUE(item(Cmd::mnuPrint)->isEnabled());
    EXPECT_EQ(item(Cmd::tbPrintCueSheet)->toolTip(), "Print Cue Sheet");
    EXPECT_TRUE(item(Cmd::tbShowCuelist)->isEnabled());
    EXPECT_EQ(item(Cmd::tbShowCuelist)->toolTip(), "Show Cuelist");
    EXPECT_EQ(item(Cmd::tbMute)->objectName(), "MUTEOUT");
    // Their places on screen, counted from 1 with the separators.
    const QList<QAction*> bar = w->Toolbar1->actions();
    // The indexes below count from 0: bar[5] is the sixth place, bar[7] the eighth and bar[36] the
    // thirty-seventh. With the separator at bar[37], the lamp at bar[38] makes 39. Adding a button
    // or separator shifts every later index.
    ASSERT_EQ(bar.size(), 39);  // the network lamp's item last
    EXPECT_EQ(bar[5], item(Cmd::tbPrintCueSheet));
    EXPECT_EQ(bar[7], item(Cmd::tbShowCuelist));
    EXPECT_EQ(bar[36], item(Cmd::tbMute));
    EXPECT_TRUE(bar[37]->isSeparator());
}

TEST_F(ZelWindowTest, OpeningAWindowSetsFlagTickAndFocusAndRepeats) {
    Zel* w = z();
    // Disabled first, so that the check in the loop proves that opening the cue list switches the
    // menu on.
    Zel::setMenuEnabled(w->mnuCue, false);
    // The second round triggers an item that is already ticked. Qt's own toggle would clear that
    // tick, so the command has to leave it set while the window stays open.
    for (int round = 0; round < 2; ++round) {
        item(Cmd::mnuCuelist)->trigger();
        EXPECT_TRUE(reg().windowShown(WindowId::clist));
        // The parent widget is the frame that holds the tool window in the work area. isHidden()
        // is asked because isVisible() is false for any child of a main window that has not been
        // shown.
        EXPECT_FALSE(reg().window(WindowId::clist)->parentWidget()->isHidden());
        EXPECT_TRUE(item(Cmd::mnuCuelist)->isChecked());
        EXPECT_TRUE(Zel::menuEnabled(w->mnuCue));
    }
    item(Cmd::mnuDSMixer)->trigger();  // shown, but its command sets no tick
    EXPECT_TRUE(reg().windowShown(WindowId::DSMixer));
    EXPECT_FALSE(item(Cmd::mnuDSMixer)->isChecked());
    item(Cmd::mnuMap)->trigger();  // the channel setup keeps no shown flag
    EXPECT_FALSE(reg().window(WindowId::MIDIMapper)->parentWidget()->isHidden());
    EXPECT_FALSE(reg().windowShown(WindowId::MIDIMapper));
}

// A window the operator cannot resize keeps its size through Tile and
// Cascade, also when the work area is too small for it; one of fixed width
// keeps its width; the others share the area.
TEST_F(ZelWindowTest, ArrangingKeepsTheSizeOfFixedWindows) {
    // Size locks both dimensions, Width locks the width and leaves the height free, and None lets
    // the window be resized both ways.
    enum class Fixed { Size, Width, None };
    class SizedWindow : public ToolWindow {
    public:
        SizedWindow(WindowId id, Fixed fixed) : ToolWindow(id), fixed_(fixed) {
            if (fixed == Fixed::Size) setFixedSize(320, 240);
            else resize(320, 240);
            if (fixed == Fixed::Width) setFixedWidth(320);
        }
        // True for Size alone. A Width window reports a resizable border and is held only by its
        // equal minimum and maximum width, so arranging has to respect those limits as well as
        // this answer.
        bool fixedBorder() const override { return fixed_ == Fixed::Size; }

    private:
        Fixed fixed_;
    };
    const WindowId fixedIds[] = {WindowId::machineControl, WindowId::zoneExplorer};
    // The factories are set before the first showWindow, so the windows are built from them. The
    // id is captured by value because the loop variable is gone by the time the factory runs.
    for (WindowId id : fixedIds) reg().setFactory(id, [id] { return std::make_unique<SizedWindow>(id, Fixed::Size); });
    reg().setFactory(WindowId::goButton, [] { return std::make_unique<SizedWindow>(WindowId::goButton, Fixed::None); });
    reg().setFactory(WindowId::transport, [] { return std::make_unique<SizedWindow>(WindowId::transport, Fixed::Width); });
    // Deliberately tight: two windows 320 wide need 640 side by side, more than the 500 of the
    // whole main window, so tiling cannot give every window a column of its own.
    z()->resize(500, 400);
    z()->show();
    std::map<WindowId, QSize> sizes;
    for (WindowId id : {WindowId::machineControl, WindowId::zoneExplorer, WindowId::goButton, WindowId::transport}) {
        reg().showWindow(id);
        // Taken from the frame, borders included, after showing and before the first arrangement,
        // so it is the size that each later layout is compared with.
        sizes[id] = reg().loadedWindow(id)->parentWidget()->size();
    }
    auto frame = [&](WindowId id) { return reg().loadedWindow(id)->parentWidget(); };
    // The commands run one after another on the same windows, so each layout starts from the
    // result of the one before and a size lost along the way would show.
    for (Cmd c : {Cmd::mnuTilevert, Cmd::mnuTilehor, Cmd::mnuCascade}) {
        item(c)->trigger();
        for (WindowId id : fixedIds)
            EXPECT_EQ(frame(id)->size(), sizes[id]) << item(c)->text().toStdString() << " " << windowName(id).toStdString();
        EXPECT_EQ(frame(WindowId::transport)->width(), sizes[WindowId::transport].width()) << item(c)->text().toStdString();
    }
    // Tiled in an area too small for the fixed ones, the resizable ones
    // take room beyond their least size, and the tiles overlap inside it.
    item(Cmd::mnuTilehor)->trigger();
    const QSize area = z()->mdiArea()->viewport()->size();
    for (WindowId id : {WindowId::goButton, WindowId::transport}) {
        auto* sub = qobject_cast<QMdiSubWindow*>(frame(id));
        const QSize least = MainWindowBase::frameLimits(sub).least;
        // The height must be strictly above the least height, while the width may equal its least,
        // since the transport window's width is fixed and has no room to grow.
        EXPECT_GT(sub->height(), least.height()) << windowName(id).toStdString();
        EXPECT_GE(sub->width(), least.width()) << windowName(id).toStdString();
    }
    for (WindowId id : {WindowId::machineControl, WindowId::zoneExplorer, WindowId::goButton, WindowId::transport}) {
        // Frame positions are relative to the viewport, so the area starts at 0,0. Overlap is
        // allowed; reaching outside the area is not.
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(frame(id)->geometry())) << windowName(id).toStdString();
    }
}

TEST_F(ZelWindowTest, CloseShowWindowsHidesTheShowsWindowsAndDestroysTheOthers) {
    item(Cmd::mnuComments)->trigger();  // hidden, kept
    item(Cmd::mnuCuelist)->trigger();   // hidden, kept
    item(Cmd::mnuClock)->trigger();     // destroyed
    item(Cmd::mnuMap)->trigger();       // destroyed
    item(Cmd::mnuGoButton)->trigger();  // not the show's: left alone
    // Kept so that the check after closing can compare addresses: the same object must still be
    // loaded, not a new one built in its place.
    ToolWindow* notepad = reg().window(WindowId::Comments);

    z()->closeShowWindows();

    EXPECT_EQ(reg().loadedWindow(WindowId::Comments), notepad);
    EXPECT_TRUE(notepad->parentWidget()->isHidden());
    EXPECT_FALSE(reg().windowShown(WindowId::Comments));
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    EXPECT_FALSE(reg().windowLoaded(WindowId::clock));
    EXPECT_FALSE(reg().windowShown(WindowId::clock));
    EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIMapper));
    EXPECT_TRUE(reg().windowShown(WindowId::goButton));
    EXPECT_TRUE(item(Cmd::mnuGoButton)->isChecked());
    for (Cmd c : {Cmd::mnuComments, Cmd::mnuCuelist, Cmd::mnuClock})
        EXPECT_FALSE(item(c)->isChecked()) << item(c)->objectName().toStdString();
    // Opening the cue list had enabled this menu, so hiding that window has to disable it again.
    EXPECT_FALSE(Zel::menuEnabled(z()->mnuCue));
    EXPECT_FALSE(reg().windowLoaded(WindowId::serial));  // closing never loads a window
}

// Window > Close All closes the show's windows only: those that belong to
// no show stay on screen with their ticks.
TEST_F(ZelWindowTest, CloseAllClosesTheShowsWindowsAndLeavesTheRest) {
    const std::pair<Cmd, WindowId> stay[] = {{Cmd::mnuGoButton, WindowId::goButton},
                                             {Cmd::mnuMachineControl, WindowId::machineControl},
                                             {Cmd::mnuKeyzone, WindowId::zoneExplorer},
                                             {Cmd::mnuSnapshots, WindowId::snapshot},
                                             {Cmd::mnuWavMapper, WindowId::waveMapper}};
    for (Cmd c : {Cmd::mnuComments, Cmd::mnuCuelist, Cmd::mnuClock}) item(c)->trigger();
    for (const auto& [c, id] : stay) item(c)->trigger();
    // The ticks are recorded instead of being assumed set, because a command may show its window
    // without ticking its item, as mnuDSMixer does.
    std::map<WindowId, bool> ticked;
    for (const auto& [c, id] : stay) ticked[id] = item(c)->isChecked();

    // Goes through the menu command, whereas the test before this one calls closeShowWindows
    // directly.
    item(Cmd::mnuClosewin)->trigger();

    for (const auto& [c, id] : stay) {
        const std::string name = windowName(id).toStdString();
        // Null would mean that the window had been destroyed, so this stops the test before the
        // frame is read.
        ToolWindow* w = reg().loadedWindow(id);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->parentWidget()->isHidden()) << name;
        EXPECT_EQ(item(c)->isChecked(), ticked[id]) << name;
    }
    EXPECT_TRUE(item(Cmd::mnuGoButton)->isChecked());
    EXPECT_TRUE(reg().windowShown(WindowId::goButton));
    EXPECT_TRUE(reg().window(WindowId::Comments)->parentWidget()->isHidden());  // the show's: hidden, kept
    EXPECT_TRUE(reg().windowLoaded(WindowId::Comments));
    EXPECT_FALSE(reg().windowLoaded(WindowId::clock));  // the show's: destroyed
    EXPECT_FALSE(item(Cmd::mnuCuelist)->isChecked());
}

TEST_F(ZelWindowTest, ExitQuestionsAndTheirOutcomes) {
    enum class Save { None, Ok, Fails };
    struct Case {
        const char* what;
        const char* showTitle;
        MsgAnswer answer;
        Save save;
        bool closes;
        bool saveCalled;
    };
    // The same answer can have opposite effects: No keeps the program open when it answers the
    // plain exit question, but closes it without saving when a show is open. The save handler is
    // expected to run just for Yes with a show and a handler present.
    const Case cases[] = {
        {"no show, Yes", "", MsgAnswer::Yes, Save::Ok, true, false},
        {"no show, No", "", MsgAnswer::No, Save::Ok, false, false},
        {"show, Yes, saved", "gala.zel", MsgAnswer::Yes, Save::Ok, true, true},
        {"show, No", "gala.zel", MsgAnswer::No, Save::Ok, true, false},
        {"show, Cancel", "gala.zel", MsgAnswer::Cancel, Save::Ok, false, false},
        // After Yes the program closes only when the show was saved.
        {"show, Yes, save fails or is cancelled", "gala.zel", MsgAnswer::Yes, Save::Fails, false, true},
        {"show, Yes, no save command", "gala.zel", MsgAnswer::Yes, Save::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that closed the program leaves a closed window and appClosing set, so each case
        // starts on a fresh main window. The save handler is then installed on that new window.
        reg().reset();
        // Drops the boxes of the earlier cases; the check for exactly one box below depends on it.
        prompter().clear();
        zel::show().showTitle = QString::fromLatin1(c.showTitle);
        bool saveCalled = false;
        // The outcome is copied into the handler, while saveCalled is taken by reference so that
        // the test can see the call.
        if (c.save != Save::None)
            z()->setSaveShowHandler([&, ok = c.save == Save::Ok] {
                saveCalled = true;
                return ok;
            });
        else
            z()->setSaveShowHandler(nullptr);
        // Gives the exit a show window to destroy or to keep, depending on the answer.
        item(Cmd::mnuComments)->trigger();
        // The answer must be queued before close(), which asks its question and acts on the reply
        // before it returns.
        prompter().msgAnswers = {c.answer};

        const bool closed = z()->close();

        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(reg().appClosing, c.closes);
        EXPECT_EQ(saveCalled, c.saveCalled);
        // Closing takes the show's windows with it; staying keeps them.
        EXPECT_EQ(reg().windowLoaded(WindowId::Comments), !c.closes);
        ASSERT_EQ(prompter().boxes().size(), 1u);
        const PromptRecord box = prompter().boxes()[0];
        EXPECT_EQ(box.title, "Exit Zel Show Control");
        EXPECT_EQ(box.icon, MsgIcon::Question);
        // Tests the first character, which is the terminator for the rows without a show. Those
        // rows get a two-button question, the others one that names the show and adds Cancel.
        if (*c.showTitle) {
            EXPECT_EQ(box.text, "Do you want to save gala.zel?");
            EXPECT_EQ(box.buttons, MsgButtons::YesNoCancel);
        } else {
            EXPECT_EQ(box.text, "Are you sure you want to exit Zel?");
            EXPECT_EQ(box.buttons, MsgButtons::YesNo);
        }
    }
}

TEST_F(ZelWindowTest, ExitStoresTheSettingsAndClosesThePorts) {
    zel::show().showTitle.clear();
    // Stored as true first, so that the exit has to overwrite the value with false for the check
    // at the end to pass.
    settings().recentOpen = true;
    settings().colPage = 1;
    registrycontrols::saveGeneralSettings();
    fakes.use<Imidiout>();
    // Asking for the component creates the fake, so that there is a MIDI output to close on exit.
    reg().component(WindowId::midiout);
    prompter().msgAnswers = {MsgAnswer::Yes};

    ASSERT_TRUE(z()->close());

    EXPECT_TRUE(calls().contains("midiout.closeMIDI"));
    EXPECT_FALSE(reg().windowLoaded(WindowId::midiout));  // every window goes at the end
    EXPECT_EQ(z()->vbmod.history().last(), "detach");
    // The settings in memory are wiped so that the checks see what was stored. recentOpen is then
    // set to the opposite of the expected value, so a load that failed to touch it would be
    // noticed.
    settings() = RegistrySettings{};
    settings().recentOpen = true;
    registrycontrols::loadGeneralSettings();
    registrycontrols::loadAppearanceSettings();
    EXPECT_FALSE(settings().recentOpen);  // no show open: the next start opens none
    EXPECT_EQ(settings().colPage, 1);
}

TEST_F(ZelWindowTest, AChildThatRefusesKeepsEverythingRunning) {
    // Set before the menu command, so that the command opens the refusing window.
    reg().setFactory(WindowId::midiSeq, [] { return std::make_unique<RefusingWindow>(); });
    zel::show().showTitle.clear();
    item(Cmd::mnuMidiSeq)->trigger();
    item(Cmd::mnuComments)->trigger();
    item(Cmd::mnuCuelist)->trigger();
    prompter().msgAnswers = {MsgAnswer::Yes};

    // The operator's Yes is not enough: one refusing child makes the whole close fail, and the
    // steps already taken for the other windows must not show afterwards.
    EXPECT_FALSE(z()->close());

    EXPECT_FALSE(reg().appClosing);
    EXPECT_TRUE(reg().windowShown(WindowId::Comments));
    EXPECT_FALSE(reg().window(WindowId::Comments)->parentWidget()->isHidden());
    EXPECT_TRUE(reg().windowLoaded(WindowId::midiSeq));
    // The cue list, asked before the child that refused, is still on screen
    // with its commands.
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_FALSE(reg().window(WindowId::clist)->parentWidget()->isHidden());
    EXPECT_TRUE(item(Cmd::mnuCuelist)->isChecked());
    EXPECT_TRUE(Zel::menuEnabled(z()->mnuCue));
}

TEST_F(ZelWindowTest, CaptionAndTicksFromTheSettings) {
    // The path and the settings are filled in before the test's first use of the main window,
    // whose caption and ticks are expected to reflect them.
    zel::show().showPath = QStringLiteral("/shows/gala.zel");
    RegistrySettings& st = settings();
    // Of the values tried, just 1 gives a tick: 0, -1 and 2 all leave their column's item
    // unticked, so the setting cannot be treated as a plain true or false.
    st.colCue = 1;
    st.colLink = 0;
    st.colTime = -1;
    st.colPage = 1;
    st.colMem = 2;
    st.allowBackup = true;

    // The trailing space is part of the caption, and the comparison is exact.
    EXPECT_EQ(z()->windowTitle(), "Quorrin - Zel Show Control [/shows/gala.zel] ");
    EXPECT_TRUE(item(Cmd::mnuCuelist)->isChecked());
    EXPECT_TRUE(item(Cmd::mnuColNum)->isChecked());
    EXPECT_FALSE(item(Cmd::mnuColLink)->isChecked());
    EXPECT_FALSE(item(Cmd::mnuColTime)->isChecked());
    EXPECT_TRUE(item(Cmd::mnuColPage)->isChecked());
    EXPECT_FALSE(item(Cmd::mnuColMem)->isChecked());
    EXPECT_TRUE(item(Cmd::mnuAutoSave)->isChecked());
    EXPECT_TRUE(z()->autoSaveTimer()->enabled());

    // One click has to switch three things together: the stored setting, the tick and the timer.
    // The reference st sees the change because it refers to the live settings.
    item(Cmd::mnuAutoSave)->trigger();
    EXPECT_FALSE(st.allowBackup);
    EXPECT_FALSE(item(Cmd::mnuAutoSave)->isChecked());
    EXPECT_FALSE(z()->autoSaveTimer()->enabled());
}

TEST_F(ZelWindowTest, SystemLevelWindowComesBackWhereItWas) {
    // Called first with the setting still off, to show that the window is not even loaded in that
    // case.
    z()->setStaticWindows();
    EXPECT_FALSE(reg().windowLoaded(WindowId::systemLevel));

    settings().showSysLevel = true;
    // The stored position is in units of one fifteenth of a pixel: 1500 / 15 gives x = 100 and
    // 3000 / 15 gives y = 200. It applies to the frame inside the work area, not to the tool
    // window within it.
    settings().sysLevelLeft = 1500;
    settings().sysLevelTop = 3000;
    z()->setStaticWindows();
    ToolWindow* w = reg().window(WindowId::systemLevel);
    EXPECT_TRUE(reg().windowShown(WindowId::systemLevel));
    EXPECT_EQ(w->parentWidget()->pos(), QPoint(100, 200));
}

TEST_F(ZelWindowTest, CommandsToAllPlayersAndPortsReachTheirWindows) {
    // The fakes replace the real windows before any command runs, so each call is recorded instead
    // of reaching a device.
    fakes.use<IDSplayer>();
    fakes.use<Imidiout>();
    item(Cmd::mnuFadeAll)->trigger();
    item(Cmd::mnuStopDS)->trigger();
    item(Cmd::mnuMIDInotesoff)->trigger();
    z()->action(Cmd::tbFadeAll)->trigger();  // "Fade and Stop All Players"
    // The full list is compared, so order counts and an extra call fails. The menu item and the
    // toolbar button must both pass the same 12.
    EXPECT_EQ(calls(), (QStringList{"DSplayer.fadeAllAudio(12)", "DSplayer.stopallplayers", "midiout.ALLNOTESOFF",
                                    "DSplayer.fadeAllAudio(12)"}));

    settings().nonet = true;
    item(Cmd::tbShowMessaging)->trigger();  // messaging with networking off does nothing
    EXPECT_FALSE(reg().windowShown(WindowId::network));
    settings().nonet = false;
    item(Cmd::tbShowMessaging)->trigger();
    EXPECT_TRUE(reg().windowShown(WindowId::network));
}

TEST_F(ZelWindowTest, DistrigSwitchesMidiTriggersWithItsPictureAndTooltip) {
    QAction* button = z()->action(Cmd::tbDisableTriggers);
    EXPECT_EQ(button->objectName(), "DISTRIG");
    EXPECT_EQ(button->toolTip(), "Disable Incoming MIDI Triggers");
    EXPECT_EQ(button->property("zelPicture").toString(), "ENTRIGGERS");
    // A copy of the icon from before the click. QIcon has no equality operator, so the cache keys
    // are compared to tell whether the picture really changed.
    const QIcon enabledPicture = button->icon();
    button->trigger();
    EXPECT_TRUE(processValues().triggersDisabled);
    EXPECT_EQ(button->property("zelPicture").toString(), "DISTRIGGERS");
    EXPECT_EQ(button->toolTip(), "Enable incoming MIDI Triggers");
    EXPECT_NE(button->icon().cacheKey(), enabledPicture.cacheKey());
    button->trigger();
    EXPECT_FALSE(processValues().triggersDisabled);
    EXPECT_EQ(button->property("zelPicture").toString(), "ENTRIGGERS");
    // The tooltip set at start says "Incoming" with a capital, while the one set after a click has
    // it in lower case. Both spellings are checked exactly, so making them uniform would break
    // this test.
    EXPECT_EQ(button->toolTip(), "Disable incoming MIDI Triggers") << "the code's wording after the first click";
}

}  // namespace
