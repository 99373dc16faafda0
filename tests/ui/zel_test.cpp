#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "fakes/dsplayer.h"
#include "fakes/midiout.h"
#include "platform/timers.h"
#include "support/zeltest.h"
#include "ui/zel.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QRegularExpression>

using namespace zel;
using zel::test::ZelTest;

namespace {

class ZelWindowTest : public ZelTest {
protected:
    Zel* z() { return reg().main<Zel>(); }
    QAction* item(const char* name) {
        QAction* a = z()->item(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    bool onBar(QMenu* m) { return m->menuAction()->isVisible(); }
};

// A child window that refuses to close, as the sequence editor does when its
// own question is cancelled.
class RefusingWindow : public ToolWindow {
public:
    RefusingWindow() : ToolWindow(WindowId::midiSeq) {}

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST_F(ZelWindowTest, MainWindowHasTheEightTopMenusInOrderAndAttachesOnLoad) {
    ASSERT_NE(z(), nullptr);
    QStringList names, captions;
    for (QAction* a : z()->menuBar()->actions()) {
        captions << a->text();
        names << a->menu()->objectName();
    }
    EXPECT_EQ(names, (QStringList{"mnuFile", "mnuCue", "mnuView", "mnuAudio", "mnuMidi", "mnuTools",
                                  "mnuWindow", "mnuHlp"}));
    EXPECT_EQ(captions,
              (QStringList{"&File", "&Cue", "&View", "&Audio", "&MIDI", "&Tools", "&Window", "&Help"}));
    EXPECT_EQ(z()->Toolbar1->objectName(), "Toolbar1");
    EXPECT_EQ(z()->vbmod.history(), QStringList{"attach"});
    EXPECT_FALSE(z()->isVisible());  // loading never shows a window
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ZelWindowTest, MenuItemsCarryTheirMenuCaptionAndShortcut) {
    struct Row {
        const char* name;
        const char* menu;
        const char* caption;
        const char* shortcut;
    };
    const Row rows[] = {
        {"mnuNew", "mnuNewChoose", "S&how", "Ctrl+N"},
        {"mnuPrint", "mnuPrintCue", "Printer", "Ctrl+P"},
        {"mnuClose", "mnuFile", "&Close Show", "Ctrl+F11"},
        {"mnuQuit", "mnuFile", "&Quit", "Ctrl+F12"},
        {"mnuSendcue", "mnuCue", "&GO! Next Cue", "F12"},
        {"mnuGotoCue", "mnuCue", "Go&to Cue...", "F9"},
        {"mnuRenumber", "mnuCuelistOps", "Ren&umber Cues", ""},
        {"mnuCuelist", "mnuView", "&Cue List", "Shift+F1"},
        {"mnuMessaging", "mnuView", "&Messaging", "Shift+F4"},
        {"mnuColMem", "mnuCColumns", "Memory State", ""},
        {"mnuDSMixer", "mnuAudio", "WavPlayer Live Mi&xer", "Shift+F8"},
        {"mnuFadeAll", "mnuAudio", "Fade and Stop All Audio", ""},
        {"mnuShowControl", "mnuMidi", "MIDI &Show Control", "Shift+F11"},
        {"mnuSeqMan", "mnuMidi", "Sequence &Manager", "Shift+F12"},
        {"mnuSettings", "mnuTools", "&Settings...", ""},
        {"mnuTilevert", "mnuWindow", "Tile &Vertically", ""},
        {"mnuAbout", "mnuHlp", "&About Zel Show Control...", ""},
        {"mnuQadd", "mnuQ", "Add Cue              Ctrl+A", ""},
        {"mnuQsendNext", "mnuQ", "GO! Next Cue     F12", ""},
        {"mnuQEdelete", "mnuQE", "Delete Event", ""},
        {"mnuPageDown", "mnuHot", "Page -", ""},
        {"mnulist18", "mnuListFont", "18pt", ""},
        {"mnuCancelFadeOver", "mnuWavoverview2", "Cancel Fade", ""},
        {"mnuWDzoomSample", "mnuWavDisplay", "Zoom to Sample Level        Z", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = item(r.name);
        ASSERT_NE(a, nullptr);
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
        EXPECT_FALSE(a->menu() == z()->mnuQ || a->menu() == z()->mnuWavDisplay);
    EXPECT_EQ(z()->mnuQ->title(), "Cuelist");
    EXPECT_EQ(z()->mnuQE->title(), "Cuelist-Events");
}

TEST_F(ZelWindowTest, MenuStatesWithAndWithoutAShow) {
    Zel* w = z();
    w->setSaveShowHandler([] { return true; });  // Save is usable once a save exists
    w->setNoShowMenus();
    for (QMenu* m : {w->mnuView, w->mnuCue, w->mnuWindow, w->mnuAudio, w->mnuMidi}) EXPECT_FALSE(onBar(m));
    EXPECT_FALSE(Zel::menuEnabled(w->mnuCue));
    for (QMenu* m : {w->mnuFile, w->mnuTools, w->mnuHlp}) EXPECT_TRUE(onBar(m));
    for (const char* n : {"mnuSave", "mnuSaveas", "mnuCopyAudio", "mnuValidate", "mnuClose", "mnuPrint"})
        EXPECT_FALSE(item(n)->isEnabled()) << n;
    EXPECT_FALSE(w->Toolbar1->isEnabled());
    EXPECT_TRUE(item("mnuQuit")->isEnabled());
    EXPECT_TRUE(item("mnuAutoSave")->isEnabled());

    w->setShowMenus();
    for (QMenu* m : {w->mnuView, w->mnuCue, w->mnuWindow, w->mnuAudio, w->mnuMidi}) EXPECT_TRUE(onBar(m));
    EXPECT_TRUE(Zel::menuEnabled(w->mnuCue));
    EXPECT_TRUE(item("mnuSave")->isEnabled());
    EXPECT_TRUE(w->Toolbar1->isEnabled());
    // An item whose command is not there yet stays disabled in either state.
    EXPECT_FALSE(item("mnuCopyAudio")->isEnabled());
    EXPECT_FALSE(w->toolbarButton(6)->isEnabled());  // "Print Cue Sheet"
    EXPECT_EQ(w->toolbarButton(6)->toolTip(), "Print Cue Sheet");
    EXPECT_TRUE(w->toolbarButton(8)->isEnabled());   // "Show Cuelist"
    EXPECT_EQ(w->toolbarButton(8)->toolTip(), "Show Cuelist");
    EXPECT_EQ(w->toolbarButton(37)->objectName(), "MUTEOUT");
    EXPECT_TRUE(w->toolbarButton(38)->isSeparator());
}

TEST_F(ZelWindowTest, OpeningAWindowSetsFlagTickAndFocusAndRepeats) {
    Zel* w = z();
    Zel::setMenuEnabled(w->mnuCue, false);
    for (int round = 0; round < 2; ++round) {
        item("mnuCuelist")->trigger();
        EXPECT_TRUE(reg().windowShown(WindowId::clist));
        EXPECT_FALSE(reg().window(WindowId::clist)->parentWidget()->isHidden());
        EXPECT_TRUE(item("mnuCuelist")->isChecked());
        EXPECT_TRUE(Zel::menuEnabled(w->mnuCue));
    }
    item("mnuDSMixer")->trigger();  // shown, but its command sets no tick
    EXPECT_TRUE(reg().windowShown(WindowId::DSMixer));
    EXPECT_FALSE(item("mnuDSMixer")->isChecked());
    item("mnuMap")->trigger();  // the channel setup keeps no shown flag
    EXPECT_FALSE(reg().window(WindowId::MIDIMapper)->parentWidget()->isHidden());
    EXPECT_FALSE(reg().windowShown(WindowId::MIDIMapper));
}

TEST_F(ZelWindowTest, CloseShowWindowsHidesTheShowsWindowsAndDestroysTheOthers) {
    item("mnuComments")->trigger();  // hidden, kept
    item("mnuCuelist")->trigger();   // hidden, kept
    item("mnuClock")->trigger();     // destroyed
    item("mnuMap")->trigger();       // destroyed
    item("mnuGoButton")->trigger();  // not the show's: left alone
    ToolWindow* notepad = reg().window(WindowId::Comments);

    item("mnuClosewin")->trigger();

    EXPECT_EQ(reg().loadedWindow(WindowId::Comments), notepad);
    EXPECT_TRUE(notepad->parentWidget()->isHidden());
    EXPECT_FALSE(reg().windowShown(WindowId::Comments));
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    EXPECT_FALSE(reg().windowLoaded(WindowId::clock));
    EXPECT_FALSE(reg().windowShown(WindowId::clock));
    EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIMapper));
    EXPECT_TRUE(reg().windowShown(WindowId::goButton));
    EXPECT_TRUE(item("mnuGoButton")->isChecked());
    for (const char* n : {"mnuComments", "mnuCuelist", "mnuClock"}) EXPECT_FALSE(item(n)->isChecked()) << n;
    EXPECT_FALSE(Zel::menuEnabled(z()->mnuCue));
    EXPECT_FALSE(reg().windowLoaded(WindowId::serial));  // closing never loads a window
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
    const Case cases[] = {
        {"no show, Yes", "", MsgAnswer::Yes, Save::Ok, true, false},
        {"no show, No", "", MsgAnswer::No, Save::Ok, false, false},
        {"show, Yes, saved", "gala.zel", MsgAnswer::Yes, Save::Ok, true, true},
        {"show, No", "gala.zel", MsgAnswer::No, Save::Ok, true, false},
        {"show, Cancel", "gala.zel", MsgAnswer::Cancel, Save::Ok, false, false},
        {"show, Yes, save fails or is cancelled", "gala.zel", MsgAnswer::Yes, Save::Fails, false, true},
        {"show, Yes, no save command", "gala.zel", MsgAnswer::Yes, Save::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reg().reset();
        prompter().clear();
        zel::show().showTitle = QString::fromLatin1(c.showTitle);
        bool saveCalled = false;
        if (c.save != Save::None)
            z()->setSaveShowHandler([&, ok = c.save == Save::Ok] {
                saveCalled = true;
                return ok;
            });
        else
            z()->setSaveShowHandler(nullptr);
        item("mnuComments")->trigger();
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
    settings().recentOpen = true;
    settings().colPage = 1;
    registrycontrols::saveGeneralSettings();
    fakes.use<Imidiout>();
    reg().window(WindowId::midiout);
    prompter().msgAnswers = {MsgAnswer::Yes};

    ASSERT_TRUE(z()->close());

    EXPECT_TRUE(calls().contains("midiout.closeMIDI"));
    EXPECT_FALSE(reg().windowLoaded(WindowId::midiout));  // every window goes at the end
    EXPECT_EQ(z()->vbmod.history().last(), "detach");
    settings() = RegistrySettings{};
    settings().recentOpen = true;
    registrycontrols::loadGeneralSettings();
    registrycontrols::loadAppearanceSettings();
    EXPECT_FALSE(settings().recentOpen);  // no show open: the next start opens none
    EXPECT_EQ(settings().colPage, 1);
}

TEST_F(ZelWindowTest, AChildThatRefusesKeepsEverythingRunning) {
    reg().setFactory(WindowId::midiSeq, [] { return std::make_unique<RefusingWindow>(); });
    zel::show().showTitle.clear();
    item("mnuMidiSeq")->trigger();
    item("mnuComments")->trigger();
    prompter().msgAnswers = {MsgAnswer::Yes};

    EXPECT_FALSE(z()->close());

    EXPECT_FALSE(reg().appClosing);
    EXPECT_TRUE(reg().windowShown(WindowId::Comments));
    EXPECT_FALSE(reg().window(WindowId::Comments)->parentWidget()->isHidden());
    EXPECT_TRUE(reg().windowLoaded(WindowId::midiSeq));
}

TEST_F(ZelWindowTest, CaptionAndTicksFromTheSettings) {
    zel::show().showPath = QStringLiteral("/shows/gala.zel");
    RegistrySettings& st = settings();
    st.colCue = 1;
    st.colLink = 0;
    st.colTime = -1;
    st.colPage = 1;
    st.colMem = 2;
    st.allowBackup = true;

    EXPECT_EQ(z()->windowTitle(), "Quorrin - Zel Show Control [/shows/gala.zel] ");
    EXPECT_TRUE(item("mnuCuelist")->isChecked());
    EXPECT_TRUE(item("mnuColNum")->isChecked());
    EXPECT_FALSE(item("mnuColLink")->isChecked());
    EXPECT_FALSE(item("mnuColTime")->isChecked());
    EXPECT_TRUE(item("mnuColPage")->isChecked());
    EXPECT_FALSE(item("mnuColMem")->isChecked());
    EXPECT_TRUE(item("mnuAutoSave")->isChecked());
    EXPECT_TRUE(z()->autoSaveTimer()->enabled());

    item("mnuAutoSave")->trigger();
    EXPECT_FALSE(st.allowBackup);
    EXPECT_FALSE(item("mnuAutoSave")->isChecked());
    EXPECT_FALSE(z()->autoSaveTimer()->enabled());
}

TEST_F(ZelWindowTest, SystemLevelWindowComesBackWhereItWas) {
    z()->setStaticWindows();
    EXPECT_FALSE(reg().windowLoaded(WindowId::systemLevel));

    settings().showSysLevel = true;
    settings().sysLevelLeft = 1500;
    settings().sysLevelTop = 3000;
    z()->setStaticWindows();
    ToolWindow* w = reg().window(WindowId::systemLevel);
    EXPECT_TRUE(reg().windowShown(WindowId::systemLevel));
    EXPECT_EQ(w->parentWidget()->pos(), QPoint(100, 200));
}

TEST_F(ZelWindowTest, CommandsToAllPlayersAndPortsReachTheirWindows) {
    fakes.use<IDSplayer>();
    fakes.use<Imidiout>();
    item("mnuFadeAll")->trigger();
    item("mnuStopDS")->trigger();
    item("mnuMIDInotesoff")->trigger();
    z()->toolbarButton(28)->trigger();  // "Fade and Stop All Players"
    EXPECT_EQ(calls(), (QStringList{"DSplayer.fadeAllAudio(12)", "DSplayer.stopallplayers", "midiout.ALLNOTESOFF",
                                    "DSplayer.fadeAllAudio(12)"}));

    settings().nonet = true;
    z()->toolbarButton(13)->trigger();  // messaging with networking off does nothing
    EXPECT_FALSE(reg().windowShown(WindowId::network));
    settings().nonet = false;
    z()->toolbarButton(13)->trigger();
    EXPECT_TRUE(reg().windowShown(WindowId::network));
}

}  // namespace
