#pragma once
#include "api/zel.h"
#include "core/mainwindowbase.h"
#include "api/windowid.h"

#include <QHash>
#include <QIcon>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QCloseEvent;

namespace zel {

class PrintSink;

class PeriodicTimer;

// The main window: a multi-document frame holding the cue list and the tool
// windows, with the eight top menus, the toolbar and the pop-up menus that
// other windows show at the pointer.
//
// Every menu item, submenu and toolbar button is made from one table and is
// found by its command (Cmd); the object names ("mnuSendcue") are kept for
// the reader of a widget tree, not for finding items. An item whose command
// belongs to a part of the program that is not built yet is present but
// unavailable: it stays disabled whatever the menu states switch, until
// setItemAvailable() makes it usable.
class Zel : public MainWindowBase, public IZel {
    Q_OBJECT
public:
    Zel();
    ~Zel() override;
    void onLoad() override;

    // The item, submenu action or toolbar button of a command; throws
    // std::out_of_range for Cmd::Count or anything this window did not build.
    QAction* action(Cmd command) const;
    void setCommandEnabled(Cmd command, bool on) override;
    void setCommandTicked(Cmd command, bool on) override;
    QMenu* popupMenu(Popup menu) override;
    // The four recent-show entries of the File menu, first to last.
    static constexpr std::array<Cmd, 4> kRecentFiles{Cmd::mnuRecentFile1, Cmd::mnuRecentFile2,
                                                     Cmd::mnuRecentFile3, Cmd::mnuRecentFile4};
    // Items are switched through here so an unavailable one stays disabled.
    void setItemEnabled(QAction* a, bool on);
    void setItemAvailable(QAction* a, bool available);
    bool itemAvailable(const QAction* a) const;
    void setTick(QAction* a, bool on);

    // The show's frame states and window handling.
    void setShowMenus();
    void setNoShowMenus();
    // The toolbar's buttons as the menus stand: all with a show open, only
    // New and Open without one.
    void setToolbarForShow(bool showOpen);
    void closeShowWindows();
    void setStaticWindows();

    // Save Show. The show commands are not part of this window; whoever
    // provides them installs the handler, which returns true only when the
    // show was written (false when it failed or Save As was cancelled).
    // Without a handler nothing is saved and the result is false, so the
    // exit never takes an unsaved show for a saved one.
    using SaveShowHandler = std::function<bool()>;
    void setSaveShowHandler(SaveShowHandler handler);
    bool mnuSave_Click();

    // Runs on every tick of the 60 s backup timer; installed by the show
    // commands that write the backup.
    void setAutoSaveHandler(std::function<void()> handler) { autoSave_ = std::move(handler); }
    PeriodicTimer* autoSaveTimer() const { return autoSaveTimer_.get(); }

    // The cue sheet: File > Print Cue Sheet > Printer (and the toolbar's
    // Print Cue Sheet) asks for a printer and prints; Text File asks for a
    // file name and writes it.
    void mnuPrint_Click();
    void mnuPrintText_Click();
    void exportCueSheet();
    // Prints the sheet on the sink and ends the document; a failure midway
    // aborts the job, then the box tells the operator.
    void printCueSheet(PrintSink& sink);

    // Menu commands that open tool windows.
    void mnuCuelist_Click();
    void mnuComments_Click();
    void mnuHotScene_Click();
    void mnuSerial_Click();
    void mnuExtTrig_Click();
    void mnuCD_Click();
    void mnuValidate_Click();
    void mnuMediaFiles_Click();
    void mnuCopyAudio_Click();
    void mnuClock_Click();
    void mnuClockTriggers_Click();
    void mnuMessaging_Click();
    void mnuTransport_Click();
    void mnuGoButton_Click();
    void mnuWave_Click();
    void mnuDsplayer_Click();
    void mnuDslist_Click();
    void mnuSnapshots_Click();
    void mnuPauseWav_Click();
    void mnuResumeWav_Click();
    // The camera button: a snapshot of the players, shown in the list.
    void takeSnapShot_Click();
    void mnuDSMixer_Click();
    void mnuSettings_Click();
    void mnuSysLevel_Click();
    void mnuToneGen_Click();
    void mnuWavMapper_Click();
    void mnuControl_Click();
    void mnuShowControl_Click();
    void mnuMidiSeq_Click();
    void mnuCueTrigTable_Click();
    void mnuMap_Click();
    void mnuKeyzone_Click();
    void mnuMidiMonitor_Click();
    void mnuTimecode_Click();
    void mnuMachineControl_Click();
    void mnuAbout_Click();
    void networkButton_Click();
    // Cue menu commands of the cue list.
    void mnuDelete_Click();
    void mnuRearrange_Click();
    void mnuRenumber_Click();
    void mnuReplicatePC_Click();
    void mnuOffsetPC_Click();
    // Commands to every player and port.
    void mnuAutoSave_Click();
    void mnuStopDS_Click();
    void mnuFadeAll_Click();
    void mnuCompFades_Click();
    void mnuMIDInotesoff_Click();
    void mnuFullNotesOff_Click();
    void mnuMIDIReset_Click();
    // Toolbar "DISTRIG": switches triggersDisabled; the picture shows the
    // state and the tooltip names the next click's effect.
    void toggleMidiTriggers();
    // Toolbar "MUTEOUT": mutes every output or takes the mute back; the
    // picture shows the state and the tooltip names the next click's effect.
    void toggleMute();
    // GO the selected cue (the cue list's pop-up, the toolbar, the
    // transport window and the simple GO button).
    void mnuQsendcue_click() override;
    // Cue > Goto Cue...
    void mnuGotoCue_Click();
    void setOnlineLamp(bool visible, const QString& caption, quint32 backColour) override;
    // The toolbar's network lamp "ONLINE"; hidden until the network shows it.
    QPushButton* online = nullptr;
    // Whether the operator could choose the item now: it and every menu
    // above it are enabled and shown. Its shortcut works only then.
    bool itemChoosable(const QAction* a) const;
    // Window menu and Quit.
    void mnuTilevert_Click();
    void mnuTilehor_Click();
    void mnuCascade_Click();
    void mnuClosewin_Click();
    void mnuQuit_Click();

    // The image list of the menu pictures, by key.
    QIcon menuIcon(const QString& key) const;

    // ---- Show commands (zel_show.cpp) ----
    // Connects the File menu's show commands, the recent entries, the
    // toolbar's New, Open and Save, Save Show and the backup tick.
    void installShowCommands();
    void mnuNew_Click();
    void mnuNewCue_Click();
    void createNewCues();
    void mnuOpen_Click();
    // index 1..4
    void mnuRecentFile_Click(int index);
    // Save Show: true only when the show was written.
    bool saveShow();
    // Save Show As: true only when the show was written.
    bool mnuSaveas_Click() override;
    void mnuClose_Click();
    // Opens the show at showPath (set by the caller, who passes the path and
    // title to go back to when the file cannot be read). False when the read
    // failed or a later step failed (that step is then named in a box).
    bool OpenShow(bool validate, const QString& previousPath, const QString& previousTitle);
    // The same for a show already named by showPath (a slave's reload).
    bool OpenShow(bool validate);
    // Names the show at path and opens it.
    bool openShowAt(const QString& path, bool validate);
    void addRecentFile();
    void recentlistupdate();
    void autoSaveTimer_Timer();
    void autoSaveBackup();
    void reInitDS();
    void captureWorkspace();
    void workspace();
    // appTitle, " [", showPath, "] ".
    void setShowCaption();
    // Ticks of the backup timer since the last backup.
    int backupTicks = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int commandsKey_ = 0;
    struct OpenRule {
        bool setShown = true;
        bool tick = true;
        bool tickFirst = false;
        bool focus = true;
        bool reenable = false;
    };
    // Binds a built item to its command; a command bound twice is a fault
    // in the tables and throws.
    void bind(Cmd command, QAction* a);
    // Runs the handler on a trigger; without one the item is unavailable.
    void connectCommand(QAction* a, void (Zel::*handler)());
    // The menus, pop-up menus and toolbar from their tables.
    void buildMenus();
    void buildToolbar();
    void installMenuIcons();
    void skinToolbar();
    void rebuildWindowList();
    void openToolWindow(WindowId id, Cmd menuItem, OpenRule rule);
    void showPlain(WindowId id);
    // A toolbar button that winds every player while it is held.
    void bindWindButton(Cmd command, bool forward);
    void tile(bool sideBySide);
    // The question before New, Open, a recent entry and Close: false when
    // the command must stop (Cancel, or Yes and the show was not saved).
    bool askSaveFirst();
    // Asks the exit question; true when the program may close.
    bool askExit();
    // Asks every child window to close; false when one refuses.
    bool childrenAgreeToClose();
    void closeMainWindow();
    // Puts back a master level held by the toolbar's mute before the
    // settings are stored.
    void clearMuteOnExit();

    std::array<QAction*, kCommandCount> actions_{};
    std::array<QMenu*, kPopupCount> popups_{};
    QHash<QString, QIcon> menuicons_;
    QList<QAction*> windowList_;
    SaveShowHandler saveShow_;
    std::function<void()> autoSave_;
    std::unique_ptr<PeriodicTimer> autoSaveTimer_;
    bool closed_ = false;
};

}  // namespace zel
