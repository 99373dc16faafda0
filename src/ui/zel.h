#pragma once
#include "api/izel.h"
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
class QSessionManager;

namespace zel {

class PrintSink;

class PeriodicTimer;

// The main window: a multi-document frame holding the cue list and the tool
// windows, with the eight top menus, the toolbar and the pop-up menus that
// other windows show at the pointer.
//
// Every menu item, submenu and toolbar button is made from one table and is
// found by its command (Cmd); the object names ("mnuSendcue") are kept for
// the reader of a widget tree, not for finding items. What an item does is
// not this window's: choosing it runs its command in the command table
// (core/commandtable.h), where each part of the program binds its own. The
// items mirror the table: an item whose command has no handler (its part
// is not built yet) is present but unavailable, and enabled and ticked
// states are the table's.
class Zel : public MainWindowBase, public IZel {
    Q_OBJECT
public:
    Zel();
    ~Zel() override;
    void onLoad() override;

    // The item, submenu action or toolbar button of a command; throws
    // std::out_of_range for Cmd::Count or anything this window did not build.
    QAction* action(Cmd command) const;
    QMenu* popupMenu(Popup menu) override;
    // The four recent-show entries of the File menu, first to last.
    static constexpr std::array<Cmd, 4> kRecentFiles{Cmd::mnuRecentFile1, Cmd::mnuRecentFile2,
                                                     Cmd::mnuRecentFile3, Cmd::mnuRecentFile4};
    // Whether the item could do anything: its command is bound (or the item
    // works without one, as a submenu does).
    bool itemAvailable(const QAction* a) const;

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

    // File > Allow Auto-Save Backup.
    void mnuAutoSave_Click();
    void setOnlineLamp(bool visible, const QString& caption, quint32 backColour) override;
    // The toolbar's network lamp "ONLINE"; hidden until the network shows it.
    QPushButton* online = nullptr;
    // The lamp's item on the toolbar, after the last button.
    QAction* onlineLamp() const { return onlineLamp_; }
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
    // Installs Save Show and the backup tick (the File menu's show commands
    // are bound with the other commands of ui/, see registerUi).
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
    bool mnuSaveas_Click();
    // Writes the show to `path`, which it is named after once written (its
    // own file, or the one Save As chose); true only when it was written.
    bool saveShowTo(const QString& path);
    // Save As with `offeredName` in the dialog.
    bool saveAsChosen(const QString& offeredName);
    void mnuClose_Click();
    // Opens the show at path: it takes the file's path and name once the
    // file has been read whole. False when the read failed (the show and
    // its name as before) or a later step failed (that step is then named
    // in a box).
    bool openShowAt(const QString& path, bool validate);
    // The same for the show's own file (a slave's reload).
    bool OpenShow(bool validate) override;
    void addRecentFile();
    void recentlistupdate();
    void autoSaveTimer_Timer();
    void autoSaveBackup();
    void reInitDS() override;
    void captureWorkspace();
    void workspace();
    // appTitle, " [", showPath, "] ".
    void setShowCaption();
    // Ticks of the backup timer since the last backup.
    int backupTicks = 0;

    // The session manager's request to save at the end of the desktop
    // session (a logout, a shutdown; a checkpoint never comes here): the one
    // moment when the program may ask and cancel. With leave to ask, the
    // exit question (Yes saves, No goes on, Cancel cancels the session's
    // end), then the sequence editor's; without it, the unsaved edits are
    // kept in copies. True when what the end will do with the edits is
    // settled (saved, declined or kept); the order to end comes later.
    bool commitSessionData(QSessionManager& manager);
    // The program is ended from outside, with no one to ask: a signal, the
    // session manager's order to end. The show's unsaved edits unless
    // `showSettled` and the sequence editor's changed sequence unless
    // `sequenceSettled` are kept in copies (the log says where and `why`);
    // then the shutdown steps run and the main window closes, unasked.
    void endUnasked(const QString& why, bool showSettled, bool sequenceSettled);
    // Digests of the show's edited content and of the sequence editor's
    // changed sequence: equal at two moments when nothing was edited
    // between (the program's own writes while playing are no edit).
    QByteArray showContent();
    QByteArray sequenceContent();
    // Keeps what is unsaved in copies, each logged with where and `why`:
    // the show's edits (when `ofShow`) and the sequence editor's changed
    // sequence (when `ofSequence`). Nothing for what holds no edits, and
    // nothing once the main window has closed (its end settled the edits).
    void keepUnsavedEdits(const QString& why, bool ofShow = true, bool ofSequence = true);
    // The main window has closed for good: the program's shutdown is done.
    bool hasClosed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool dismissInsteadOfClose() override;

private:
    int commandsKey_ = 0;
    // Binds a built item to its command; a command bound twice is a fault
    // in the tables and throws.
    void bind(Cmd command, QAction* a);
    // Choosing the item runs its command in the table.
    void connectCommand(QAction* a, Cmd command);
    void runCommand(Cmd command);
    // Shows the command's state in the table on its item.
    void mirror(Cmd command);
    // The menus, pop-up menus and toolbar from their tables.
    void buildMenus();
    void buildToolbar();
    void installMenuIcons();
    void skinToolbar();
    void rebuildWindowList();
    // A toolbar button that winds every player while it is held.
    void bindWindButton(Cmd command, bool forward);
    void tile(bool sideBySide);
    // The question before New Show, New Cuelist, Open, a recent entry and
    // Close: false when the command must stop (Cancel, or Yes and the show
    // was not saved).
    bool askSaveFirst();
    // Asks the exit question; true when the program may close (never after
    // Yes when the show was not saved).
    bool askExit();
    // Asks every child window to close; false when one refuses.
    bool childrenAgreeToClose();
    // The sequence editor's close request (its question about a changed
    // sequence): true when it closed or was not open.
    bool sequenceEditorAgreesToClose();
    // Whether the sequence editor is open on a sequence.
    bool sequenceEditorOpen();
    void closeMainWindow();
    // Puts back a master level held by the toolbar's mute before the
    // settings are stored.
    void clearMuteOnExit();

    std::array<QAction*, kCommandCount> actions_{};
    std::array<QMenu*, kPopupCount> popups_{};
    QHash<QString, QIcon> menuicons_;
    QList<QAction*> windowList_;
    QAction* onlineLamp_ = nullptr;
    SaveShowHandler saveShow_;
    std::function<void()> autoSave_;
    std::unique_ptr<PeriodicTimer> autoSaveTimer_;
    bool closed_ = false;
    // The close under way comes from outside (endUnasked): no question.
    bool endingUnasked_ = false;
};

}  // namespace zel
