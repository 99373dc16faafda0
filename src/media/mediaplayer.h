#pragma once
// The media player: one media file per cue, played on GO and from its window
// beside the wave players. Two media controls work as a pair: while one plays
// the current cue's file, the next cue's file is opened in the other, so the
// next GO starts it without waiting for an open. The engine carries the
// window's operations and what the window shows; the window only draws it
// and forwards the operator's clicks.

#include "api/component.h"
#include "api/iwavplayer.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zel {

class PeriodicTimer;
struct MediaEvent;
namespace media {
class MediaControl;
}

class MediaPlayer : public Component, public IWavPlayer {
public:
    MediaPlayer();
    ~MediaPlayer() override;

    // ---- Called by the GO engine ----
    void CueWave(int16_t cue) override;
    void Preload() override;
    void stopwave() override;
    void SelWave() override;
    void Clear_click() override;
    void MMControl(int16_t control, const QString& command, const QString& fileName) override;

    // Plays a cue's entry on the control its inControl1 names; a failing
    // media command goes to the caller.
    void playCueMedia(int16_t cue);
    void displaytime();

    // ---- The window's controls ----
    void OpenWav_Click();
    void ProcessOpen(const QString& fileTitle, const QString& filePath);
    void Ply_Click();
    void Pause_Click();
    void Stp_Click();
    void setAutoplay(bool checked);  // the Autoplay box changed, by the operator or by code
    void searchPress(bool forward);
    void searchRelease(bool forward);
    // The 50 ms display tick and the 80 ms search tick.
    void displayTick();
    void searchTick();
    // The window's unload at program end closes both controls.
    void closeControls();

    // What the window shows.
    struct Display {
        QString fileBox = QStringLiteral("<No File Selected>");
        QString cueBox = QStringLiteral("Cue: 0.00");
        QString positionBox = QStringLiteral("00:00 / 00:00");
        QString playingBox = QStringLiteral("<No File Playing>");
        bool autoplay = true;
        int64_t progressMax = 0;
        int64_t progress = 0;
        bool playEnabled = true, pauseEnabled = true, stopEnabled = false, searchEnabled = false;
    };
    const Display& display() const { return display_; }
    // Called after the display changed (the window redraws).
    void setDisplayListener(std::function<void()> f) { onDisplay_ = std::move(f); }
    // Brings the window to the front (force player to surface).
    void setSurfaceHandler(std::function<void()> f) { surface_ = std::move(f); }
    // Brings the notepad back in front when it is visible; true when it was.
    void setRefocusHandler(std::function<bool()> f) { refocus_ = std::move(f); }

    // ---- State, readable by the window and tests ----
    bool playflag1 = false, playflag2 = false, pauseflag = false, buff1filled = false;
    int16_t preloadindex = 0;
    bool needrewind1 = false, needrewind2 = false;
    QString wavefile, wavepath;
    double wavelength = 0;
    int fileMin = 0, fileSec = 0;
    bool playerfocus = false, manualplay = true;
    bool Search = false, rewnd = false;
    double searchpos = 0;
    bool displayTickRunning() const;
    bool searchTickRunning() const;
    media::MediaControl& control(int n);

private:
    // Calls that arrive while one of the engine's boxes is open wait and run
    // after the call that showed it, in order.
    struct Scope {
        explicit Scope(MediaPlayer& p);
        ~Scope();
        MediaPlayer& p_;
    };
    // Display changes made while one is alive are drawn once, as it ends.
    struct HeldDisplay {
        explicit HeldDisplay(MediaPlayer& p);
        ~HeldDisplay();
        MediaPlayer& p_;
    };
    bool deferred(std::function<void()> call);
    void drainDeferred();
    void box(const QString& text, int icon, const QString& title);
    // A synchronous Open of path; engine calls arriving meanwhile wait.
    void openWaiting(media::MediaControl& c, const QString& path);
    void Loadwavefile();
    bool anyPlaying() const { return playflag1 || playflag2; }
    void setAutoplayBox(bool checked);
    void startPlaying(int n, double lengthMs);
    // The file of a cue (title as shown) did not sound, or stopped
    // sounding, for want of a device: shown stopped as by Stop, logged with
    // why, and named to the operator through report; never played later.
    // Without a cue: the playing one.
    void stopAndName(const QString& why, void (*report)(const QString&));
    void stopAndName(int16_t cue, const QString& title, const QString& why, void (*report)(const QString&));
    // Plays c; a Play that finds no sound device stops and names the file
    // instead of starting (false).
    bool playOrRefuse(media::MediaControl& c, int16_t cue, const QString& title);
    // stopwave's work, whether or not a control is marked playing.
    void stopAll();
    void showSearchPosition(media::MediaControl& c);
    void changed();
    void ensureControls();

    // An attached file whose length was not known when the open's wait
    // ended: a control of its own keeps loading it, and the length goes
    // into the entry once it is known.
    struct LengthWatch {
        std::size_t slot;
        QString path;
        std::unique_ptr<media::MediaControl> control;
    };
    void watchLength(std::size_t slot, const QString& path);
    void lengthTick();
    void logNoLength(const QString& path, const QString& why);

    std::unique_ptr<media::MediaControl> mm1_, mm2_;
    std::unique_ptr<PeriodicTimer> postimer_, searchtimer_, lengthtimer_;
    std::vector<LengthWatch> watches_;
    // The context of boxes posted from the play routine.
    QObject postContext_;
    // The cue whose file the player plays (0: none known).
    int16_t playingCue_ = 0;
    int64_t searchPressedAt_ = 0;
    double searchStart_ = 0;
    Display display_;
    std::function<void()> onDisplay_, surface_;
    std::function<bool()> refocus_;
    int boxDepth_ = 0;
    int callDepth_ = 0;
    int displayHeld_ = 0;
    bool displayPending_ = false;
    std::deque<std::function<void()>> deferred_;
};

// "mm:ss" with at least two digits each, from whole seconds.
QString mediaClock(int64_t seconds);
// Milliseconds to whole seconds, halves to the even number.
int64_t roundSeconds(double ms);

}  // namespace zel
