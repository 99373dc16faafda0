#pragma once
// "Validate Show Integrity...": walks the show's cues in running order and
// checks every wave-player and media-player file; at each missing or
// unplayable file it waits for the operator (search by hand, search a folder
// tree, ignore, remove). It changes the show in memory only.

#include "api/ivalidatemedia.h"
#include "core/toolwindow.h"

#include <cstdint>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zel {

class PeriodicTimer;

class validatemedia : public ToolWindow, public Ivalidatemedia {
    Q_OBJECT
public:
    validatemedia();
    ~validatemedia() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }
    void onLoad() override;
    void onUnload() override;

    void showModal() override;
    // Shows the window and starts the short wait before the walk;
    // showModal() waits on top of it until the window has closed.
    void open();
    bool closedForGood() const { return closed_; }

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QListWidget* checkedlist = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *Cancel = nullptr, *Remove = nullptr, *Ignore = nullptr, *Folder = nullptr, *Search = nullptr;

    // What the pending prompt is about (-1 none).
    enum PromptKind : int { NoPrompt = -1, MissingMedia = 0, MissingWave = 1, CorruptWave = 2 };
    int promptKind() const { return promptKind_; }
    QString usePathFolder() const { return usePathFolder_; }
    QString searchFolder() const { return searchFolder_; }

signals:
    void closed();

private:
    static constexpr int16_t kMediaEntry = 999;

    void checkFiles(int16_t cue, int16_t firstPlayer);
    // One wave-player or media-player entry: true when the walk goes on.
    bool checkWave(int16_t cue, int16_t player);
    bool checkMedia(int16_t cue);
    void askPrompt(PromptKind kind);
    bool promptPending() const;
    void Ignore_Click();
    void Remove_Click();
    void Search_Click();
    void Folder_Click();
    void Cancel_Click();
    // The manual search: an open-file dialog until the right file is chosen
    // or the dialog is cancelled.
    void findFile();
    void askUsePath(const QString& path);
    // Searches searchFolder's tree for the stopped entry; true when it was
    // found (and fixed), false when searchFolder has been forgotten.
    bool autoLocate();
    void resumeNextPlayer();
    void resumeNextCue();
    void testAgain();
    void cleanEnd();
    void showValidateErrors();
    void failedWalk();
    void closeWindow();
    // Lets the program's events run; false once the window has closed.
    bool pump();
    bool diskfilemissing(const QString& path);
    QString mapToUsePath(const QString& path) const;
    void logLine(const QString& line, bool toTop);
    QString cueNumberOf(int16_t cue) const;

    int promptKind_ = NoPrompt;
    int16_t startCue_ = kEndOfChainCue;
    int16_t checkCue_ = 0;
    int16_t checkPlayer_ = 1;
    bool errorsFound_ = false;
    bool finished_ = false;
    bool walking_ = false;
    bool searching_ = false;
    bool stopSearch_ = false;
    bool closed_ = false;
    QString usePathFolder_;
    QString searchFolder_;
    std::unique_ptr<PeriodicTimer> timer1_;
    std::unique_ptr<PeriodicTimer> timer2_;

    static constexpr int16_t kEndOfChainCue = 999;
};

}  // namespace zel
