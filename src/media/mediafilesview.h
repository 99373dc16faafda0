#pragma once
// "Media Files In Show": lists the show's media files by cue or as distinct
// files with sizes and rates, prints the list, copies the files into a
// folder and points the show at it, or points the show at a folder and has
// it validated there. While loaded it freezes the other windows.

#include "api/imediafiles.h"
#include "core/toolwindow.h"
#include "media/mediafiles.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zel {

class PrintSink;

class mediafiles : public ToolWindow, public Imediafiles {
    Q_OBJECT
public:
    mediafiles();
    ~mediafiles() override;
    bool fixedBorder() const override { return true; }
    void onLoad() override;
    void onUnload() override;

    void refresh_Click() override;
    void justCopy() override;
    void CopyFolder_Click();
    // Prints the list as shown, without a dialog; a failure aborts the job.
    void PrintListView(PrintSink& sink);

    QLabel *Label1 = nullptr, *filesinuse = nullptr, *storage = nullptr, *copyStatus = nullptr;
    QRadioButton *filesByCue = nullptr, *filesOnly = nullptr;
    QPushButton *Command1 = nullptr, *refresh = nullptr, *LoadFolder = nullptr, *CopyFolder = nullptr, *ok = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QProgressBar* copyProgress = nullptr;

    const QStringList& usedFiles() const { return list_.usedFiles; }
    bool copyInProgress() const { return copyInProgress_; }

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void fillMediaList();
    void showFilesOnly();
    void showRows(const std::vector<media::MediaRow>& rows);
    void copyFiles();
    QString chooseFolder(const QString& title);
    void print_Click();
    void LoadFolder_Click();
    void closeWindow();
    void setBusy(bool copying);

    media::MediaList list_;
    bool building_ = false;
    bool copyInProgress_ = false;
    bool cancelRequested_ = false;
    bool justCopyMode_ = false;
    bool closeAfterCopy_ = false;
};

}  // namespace zel
