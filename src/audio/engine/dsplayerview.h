#pragma once
// The WavPlayer window: the event editor of one wave player in the selected
// cue, its transport and its level and pan. The engine runs the players
// whether or not the window exists; the window is made when first shown or
// first needed, and then only hidden until the program ends.
//
// Every control stores its value into the event at once. Handlers hang on
// the controls' change signals, so a value set from code runs them as an
// operator's change would; fillingControls keeps them from storing while an
// event is copied into the controls.

#include "audio/engine/waveengine.h"
#include "core/toolwindow.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;

namespace zel {

class Countdown;
struct WavEvent;

class DSplayer : public ToolWindow, public PlayerWindow {
    Q_OBJECT
public:
    // Without an engine (another object carries the window's operations)
    // the window shows no file and edits nothing.
    explicit DSplayer(WaveEngine* engine);
    ~DSplayer() override;
    bool fixedBorder() const override { return true; }

    // ---- PlayerWindow ----
    void showSelectedCue() override;
    void showShownPlayer() override;
    void showPlayerEvent() override;
    void forgetFile(bool showNone) override;
    void setLevelSlider(int level) override;
    void setPanScroll(int pan) override;
    void playSelectedPlayer() override;
    // The pan scroll bar's and the player scroll bar's values (they hold
    // them negated, so that their tops are the highest values).
    int panValue() const;
    int playerValue() const;

    // Controls into the shown player's event in the selected cue; allocates
    // the cue's wave row when the event needs one and releases it when the
    // row holds nothing any more.
    void saveWavEvent();
    // A new Fade takes the level the player had at an earlier cue.
    void findPreviousLevel(int16_t player);
    // The expanded view after an action change to `kind`.
    void syncExpandedRow(int kind);
    // The Open Wave File button.
    void openfile_Click();
    // A click on the level box: level and pan edits stop (or start again)
    // reaching the player's output.
    void volume_Click();
    // A double click on the pan box: centre.
    void pan_DblClick();

    // The controls, by their own names.
    QLineEdit* curplayer = nullptr;
    QScrollBar* playerscroll = nullptr;
    QComboBox* actioncombo = nullptr;
    QComboBox* patchcombo = nullptr;
    QLineEdit* pan = nullptr;
    QScrollBar* panscroll = nullptr;
    QLineEdit* volume = nullptr;
    QSlider* volslider = nullptr;
    QLineEdit* cuenum = nullptr;
    QLineEdit* wavename = nullptr;
    QToolButton* openfile = nullptr;
    QToolButton* Clear = nullptr;
    QLineEdit* fileplaying = nullptr;
    QLineEdit* fadetime = nullptr;
    QCheckBox* Loopcheck = nullptr;
    QProgressBar* fileprogress = nullptr;
    QPushButton* play = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* stopS = nullptr;
    QToolButton* inspect = nullptr;
    QLineEdit* position = nullptr;
    QCheckBox* syncPlayer = nullptr;
    QCheckBox* autofollow = nullptr;

    // ---- Window state ----
    bool fillingControls = false;
    int16_t prevEventState = 8;
    QString wavefile;  // title and path of the file last chosen
    QString wavepath;
    bool isolated = false;
    bool skipOverviewRefresh = false;
    bool rowRefreshPending = false;

    // The face colour a transport button shows.
    static QColor faceOf(const QPushButton* button);
    static const QColor kPlaying, kPaused, kStopped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void fillOutputs();
    void setCaption();
    void refresh();
    void enableFor(int action);
    void actionChanged(int index);
    void patchChanged();
    void levelSliderChanged();
    void panChanged();
    void fadetimeChanged();
    void fadetimeLeft();
    bool fadetimeKey(QKeyEvent* key);
    void autofollowToggled(bool on);
    void setDefaultLevel();
    void refreshOverview();
    void rowRefreshExpired();
    // The shown player's event in the row the window works on; the same, to
    // be changed.
    const WavEvent& rowEvent() const;
    WavEvent& editEvent() const;

    QPointer<WaveEngine> engine_;
    std::unique_ptr<Countdown> rowRefresh_;
    bool refilling_ = false;
    QString lastFolder_;
};

}  // namespace zel
