/*
 * Plays the sound files of a show's cues through a pair of media controls, so that one can load
 * the next file while the other plays. A fired cue enters at CueWave, which fills the display
 * fields and hands an autoplay cue to playCueMedia; Preload picks the cue expected next and has
 * Loadwavefile open its file. The play flags, the rewind flags and each entry's inControl1 tie
 * entries to controls, and stopAll resets the playback state. Periodic timers follow the position,
 * move a search and collect lengths that arrive late. Engine calls that come in behind a message
 * box or a waiting open are queued and run in order once the outermost call ends.
 */
#include "media/mediaplayer.h"

#include "api/iexpandedview.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/lifecycle.h"
#include "core/positions.h"
#include "core/refusedstarts.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showstrings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/media/mediacontrol.h"
#include "platform/platform.h"
#include "platform/log.h"
#include "platform/timers.h"

#include <QFileInfo>
#include <cmath>

namespace zel {

namespace {

const QString kNoFile = QStringLiteral("<No File Selected>");
const QString kNoPlaying = QStringLiteral("<No File Playing>");
const QString kTitle = QStringLiteral("Media Player");
// Both the interval of the search timer and the divisor that turns elapsed time into search steps,
// so the two stay in agreement.
constexpr int kSearchTickMs = 80;
// A held search moves a fiftieth of the file per step, so it crosses a file of any usual length in
// about 50 * 80 ms = 4 seconds.
constexpr int kSearchSteps = 50;
constexpr int kLengthTickMs = 100;

// Pads to at least two digits and cuts nothing off: 7 gives "07", 123 gives "123".
QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The entry of a cue, or the placeholder element 0 for a cue without one.
MediaEvent& entryOf(int16_t cue) {
    Show& s = show();
    // Index 0 passes the check, since it is the placeholder. A negative or too large index throws,
    // so callers must be ready for an exception.
    const int16_t m = cueAt(s, cue).mediaEvent;
    if (m < 0 || static_cast<std::size_t>(m) >= s.mediaEvents.size()) throw std::out_of_range("media entry outside its pool");
    return s.mediaEvents[static_cast<std::size_t>(m)];
}

}  // namespace

// Ties go to the even second under the default rounding mode: 2500 ms gives 2, 3500 ms gives 4.
int64_t roundSeconds(double ms) { return static_cast<int64_t>(std::nearbyint(ms / 1000.0)); }

// Minutes are not carried into hours: 75 gives "01:15", 3700 gives "61:40".
QString mediaClock(int64_t seconds) { return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60); }

MediaPlayer::MediaPlayer() {
    // The constructor only sets intervals and handlers. Playing, searching and measuring each
    // enable their own timer later.
    postimer_ = platform().timers().createPeriodic();
    postimer_->setInterval(50);
    postimer_->setHandler([this] { displayTick(); });
    searchtimer_ = platform().timers().createPeriodic();
    searchtimer_->setInterval(kSearchTickMs);
    searchtimer_->setHandler([this] { searchTick(); });
    lengthtimer_ = platform().timers().createPeriodic();
    lengthtimer_->setInterval(kLengthTickMs);
    lengthtimer_->setHandler([this] { lengthTick(); });
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::ensureControls() {
    // Controls are made on first use. The test also lets watchLength take the first control away
    // and put a new one in its place.
    if (!mm1_) mm1_ = platform().media().createControl();
    if (!mm2_) mm2_ = platform().media().createControl();
}

media::MediaControl& MediaPlayer::control(int n) {
    // Any number other than 1 selects the second control. Don't keep the returned reference across
    // watchLength: it hands the first control to a watch, and the reference would then mean the
    // measuring control.
    ensureControls();
    return n == 1 ? *mm1_ : *mm2_;
}

bool MediaPlayer::displayTickRunning() const { return postimer_->enabled(); }
bool MediaPlayer::searchTickRunning() const { return searchtimer_->enabled(); }

void MediaPlayer::changed() {
    // While a HeldDisplay exists, a change is only remembered. However many changes come in, the
    // outermost holder's end draws them once.
    if (displayHeld_ > 0) {
        displayPending_ = true;
        return;
    }
    if (onDisplay_) onDisplay_();
}

MediaPlayer::HeldDisplay::HeldDisplay(MediaPlayer& p) : p_(p) { ++p_.displayHeld_; }

MediaPlayer::HeldDisplay::~HeldDisplay() {
    // Holders may nest; only the last one to go redraws, and only if something changed meanwhile.
    // The pending mark is cleared before changed() so that a later holder starts fresh.
    if (--p_.displayHeld_ > 0 || !p_.displayPending_) return;
    p_.displayPending_ = false;
    p_.changed();
}

// ---- Calls arriving behind a box -------------------------------------------

MediaPlayer::Scope::Scope(MediaPlayer& p) : p_(p) { ++p_.callDepth_; }

MediaPlayer::Scope::~Scope() {
    // Queued calls run only when the outermost operation has finished, so they don't find its
    // state half changed.
    if (--p_.callDepth_ == 0) p_.drainDeferred();
}

bool MediaPlayer::deferred(std::function<void()> call) {
    // True means the call was queued and the caller must return at once; false means it should
    // carry on. The macro's lambda captures arguments by value, because the caller's variables are
    // gone by the time it runs.
    if (boxDepth_ == 0) return false;
    deferred_.push_back(std::move(call));
    return true;
}

void MediaPlayer::drainDeferred() {
    // Both depths must be zero: an operation under way or an open box keeps the queue waiting.
    if (callDepth_ > 0 || boxDepth_ > 0) return;
    while (!deferred_.empty()) {
        // The call leaves the queue before it runs. Its own Scope drains the queue again when it
        // ends, and would otherwise run the same call a second time. Order is kept, as that inner
        // drain starts only after the call's work is done.
        auto call = std::move(deferred_.front());
        deferred_.pop_front();
        attempt([&] { call(); });
    }
}

void MediaPlayer::openWaiting(media::MediaControl& c, const QString& path) {
    // Events run while the control waits for its file; calls into the
    // engine wait too, as behind a box: a GO's cue arriving now would
    // otherwise reopen this control under the open.
    ++boxDepth_;
    // A destructor does the undoing so that a throwing open also ends the waiting mode and lowers
    // the depth; a depth left raised would queue every later engine call. The queue itself is
    // drained by the Scope the calling method holds.
    struct Done {
        media::MediaControl& c;
        int& d;
        ~Done() {
            c.setWait(false);
            --d;
        }
    } done{c, boxDepth_};
    c.setFileName(path);
    c.setWait(true);
    c.open();
}

void MediaPlayer::box(const QString& text, int icon, const QString& title) {
    // Raised while the box is open, so that engine calls fired by its event loop are queued rather
    // than run in the middle of the operation that showed it.
    ++boxDepth_;
    struct Done {
        int& d;
        ~Done() { --d; }
    } done{boxDepth_};
    declarations::msgBox(text, static_cast<MsgIcon>(icon), MsgButtons::OK, title);
}

// The engine's entry points: deferred while a box of the engine is open,
// with the arguments they were called with.
#define ZEL_MEDIA_ENTRY(call)                   \
    if (deferred([=, this] { call; })) return; \
    Scope scope_(*this);

// ---- The engine's operations ------------------------------------------------

void MediaPlayer::displaytime() {
    // Splits the rounded length for the position box: 125400 ms gives 125 s, so "00:00 / 02:05".
    // fileMin and fileSec are kept, since displayTick, stopAll and the search compose their texts
    // from them.
    const int64_t secs = roundSeconds(wavelength);
    fileSec = static_cast<int>(secs % 60);
    fileMin = static_cast<int>(secs / 60);
    display_.positionBox = QStringLiteral("00:00 / ") + twoDigits(fileMin) + u':' + twoDigits(fileSec);
    changed();
}

void MediaPlayer::setAutoplayBox(bool checked) {
    // Setting the value already shown writes nothing and causes no redraw.
    if (display_.autoplay == checked) return;
    display_.autoplay = checked;
    // A state change writes through, whoever made it.
    setAutoplay(checked);
}

void MediaPlayer::setAutoplay(bool checked) {
    display_.autoplay = checked;
    attempt([&] {
        // The write goes to the selected cue's entry. A cue whose mediaEvent is 0 has none, and
        // writing anyway would change the shared placeholder.
        const int16_t cue = cuePositions().selectedCue;
        if (cueAt(show(), cue).mediaEvent != 0) entryOf(cue).autoPlay = checked;
    });
    changed();
}

void MediaPlayer::CueWave(int16_t cue) {
    ZEL_MEDIA_ENTRY(CueWave(cue))
    // The window is drawn once, after the sound has started: a GO's sound
    // never waits for the player's display.
    const HeldDisplay held(*this);
    // The file and autoplay boxes show the selected cue, and the autoplay box
    // writes through to its entry: they take the fired cue only when it is
    // the selected one (a GO), never when another cue's data is sent.
    const bool selected = cue == cuePositions().selectedCue;
    // Starts as true, so a cue that can't be looked up is handled like one without a file.
    bool none = true;
    attempt([&] { none = cueAt(show(), cue).mediaEvent == 0 || entryOf(cue).title.isEmpty(); });
    // This branch changes display fields only; a sound already running goes on through a cue that
    // has no file.
    if (none) {
        if (selected) {
            display_.fileBox = kNoFile;
            setAutoplayBox(true);
        }
        changed();
        return;
    }
    // Stays false unless the entry was read, so nothing is started from an entry that could not be
    // reached.
    bool autoPlay = false;
    attempt([&] {
        const MediaEvent& e = entryOf(cue);
        if (selected) display_.fileBox = e.title;
        wavelength = e.lengthMs;
        display_.playingBox = e.title;
        autoPlay = e.autoPlay;
    });
    attempt([&] { displaytime(); });
    if (autoPlay) {
        if (selected) setAutoplayBox(true);
        attempt([&] { playCueMedia(cue); });
    } else {
        // A cue that has a file but no autoplay silences the running sound only when the option
        // asks for it.
        if (settings().optionsCueStop) attempt([&] { stopwave(); });
        if (selected) setAutoplayBox(false);
    }
    changed();
}

void MediaPlayer::Preload() {
    ZEL_MEDIA_ENTRY(Preload())
    try {
        const CuePositions& p = cuePositions();
        Show& s = show();
        // A link takes precedence over the following cue, and a set standby cue over both. With
        // linkTo 7, nextCue 4 and standby cue 9, the file of cue 9 is loaded.
        const CueRecord& cur = cueAt(s, p.currentCue);
        preloadindex = cur.linkTo != 0 ? cur.linkTo : cur.nextCue;
        if (p.standbySet) preloadindex = p.standbyCue;
        // The end marker is tested first because it is not a cue number that cueAt could look up.
        if (preloadindex == kEndOfChain || cueAt(s, preloadindex).mediaEvent == 0) return;
        MediaEvent& e = entryOf(preloadindex);
        wavepath = e.path;
        // A file already held by a control is not opened again. The entry is pointed at that
        // control and the rewind is left to playCueMedia, as the control may still be playing this
        // very file.
        if (control(1).fileName() == wavepath) {
            e.inControl1 = true;
            needrewind1 = true;
            return;
        }
        if (control(2).fileName() == wavepath) {
            e.inControl1 = false;
            needrewind2 = true;
            return;
        }
        // With a standby cue set, the load is steered away from the current cue's control: if that
        // is the first, buff1filled becomes true and Loadwavefile takes the second.
        if (p.standbySet && cur.mediaEvent != 0) buff1filled = entryOf(p.currentCue).inControl1;
        Loadwavefile();
        if (control(1).fileName() == control(2).fileName()) box(QStringLiteral("File error"), int(MsgIcon::None), QString());
    } catch (const std::exception&) {
        // No box: a failing preload only costs the next GO an open.
        logSkipped();
    }
}

void MediaPlayer::Loadwavefile() {
    // The load goes to the control that was not filled last, so successive preloads alternate
    // between the two.
    const int n = buff1filled ? 2 : 1;
    // A playing control is left alone, and so are the entry and buff1filled. playCueMedia compares
    // file names itself and opens the file then if it has to.
    if (n == 2 ? playflag2 : playflag1) return;
    media::MediaControl& c = control(n);
    c.close();
    c.setFileName(wavepath);
    c.setWait(false);
    c.open();
    // Recorded only after open() has returned, so a throwing open neither points the entry at this
    // control nor turns the alternation.
    entryOf(preloadindex).inControl1 = n == 1;
    buff1filled = n == 1;
}

void MediaPlayer::playCueMedia(int16_t cue) {
    Scope scope(*this);
    // A copy, so the path, title and length used below stay the same throughout the start.
    const MediaEvent e = entryOf(cue);
    const int mine = e.inControl1 ? 1 : 2;
    // Gives the partner of the pair: 3 - 1 = 2 and 3 - 2 = 1.
    const int other = 3 - mine;
    bool& otherFlag = other == 1 ? playflag1 : playflag2;
    bool& myFlag = mine == 1 ? playflag1 : playflag2;
    bool& myRewind = mine == 1 ? needrewind1 : needrewind2;
    media::MediaControl& c = control(mine);
    media::MediaControl& o = control(other);
    // The other control is silenced before this one starts, so a new cue replaces the running
    // sound instead of mixing with it.
    if (otherFlag) {
        o.stop();
        otherFlag = false;
    }
    if (myFlag) c.stop();
    if (myRewind) c.prev();
    // The preloaded control is used as it is only if it alone holds the entry's file and reports
    // the stored length. A length that differs, for instance because the load isn't finished or
    // the file has changed, leads to a fresh open.
    if (c.fileName() == o.fileName() || c.fileName() != e.path || double(c.length()) != e.lengthMs) {
        if (o.fileName() == e.path) o.close();
        // No waiting for the load here: GO would wait with it, and the GOs
        // pressed meanwhile with it. The control starts once it has loaded.
        c.close();
        c.setWait(false);
        c.setFileName(e.path);
        c.open();
    }
    // After a refusal stopAndName has already reset everything, so no flag may be set here.
    if (!playOrRefuse(c, cue, e.title)) return;
    playingCue_ = cue;
    myFlag = true;
    myRewind = false;
    display_.progress = 0;
    if (e.lengthMs == 0) {
        // Stopped at once; the box is posted, so the GO that fired the cue
        // never waits for its OK.
        stopwave();
        // Tied to postContext_, so Qt drops the posted call if that object is destroyed first. It
        // needs a Scope of its own, because the one above has ended by then and calls queued
        // behind the box must still be drained.
        QMetaObject::invokeMethod(
            &postContext_,
            [this] {
                Scope scope(*this);
                attempt([&] { box(QStringLiteral("Unable to Play File"), int(MsgIcon::Critical), kTitle); });
            },
            Qt::QueuedConnection);
        return;
    }
    startPlaying(mine, e.lengthMs);
    // The window is raised only if it is already shown and the option is set. playerfocus
    // remembers this, so that stopAll can bring the other window back.
    if (registry().windowShown(WindowId::WavPlayer) && settings().optionsForcePlayer) {
        if (surface_) surface_();
        playerfocus = true;
    }
}

void MediaPlayer::startPlaying(int, double lengthMs) {
    // The stored length is also the end mark: displayTick stops the playback when the position
    // reaches progressMax.
    display_.progressMax = static_cast<int64_t>(lengthMs);
    postimer_->setEnabled(true);
    display_.playEnabled = false;
    display_.stopEnabled = display_.pauseEnabled = display_.searchEnabled = true;
    pauseflag = false;
    changed();
}

void MediaPlayer::stopwave() {
    ZEL_MEDIA_ENTRY(stopwave())
    if (!anyPlaying()) return;
    // The reset lives in stopAll so that stopAndName can reach it directly, without being queued
    // behind a box and without the test for a running sound.
    stopAll();
}

void MediaPlayer::stopAll() {
    attempt([&] { control(1).stop(); });
    attempt([&] { control(2).stop(); });
    // Both controls are stopped first and then taken back to the start, which is why the rewind
    // flags can be cleared afterwards.
    attempt([&] { control(1).prev(); });
    attempt([&] { control(2).prev(); });
    needrewind1 = needrewind2 = false;
    postimer_->setEnabled(false);
    display_.stopEnabled = false;
    display_.playEnabled = true;
    playflag1 = playflag2 = false;
    display_.pauseEnabled = true;
    display_.searchEnabled = false;
    pauseflag = false;
    display_.progress = 0;
    display_.positionBox = QStringLiteral("00:00 / ") + twoDigits(fileMin) + u':' + twoDigits(fileSec);
    display_.playingBox = kNoPlaying;
    // After a playback that surfaced the player ended by itself or by a cue,
    // the notepad comes back in front of it.
    if (playerfocus && !manualplay && refocus_) attempt([&] {
        // playerfocus is cleared only when the callback reports success; otherwise the next stop
        // tries again.
        if (refocus_()) playerfocus = false;
    });
    // Reset only after the test above, which needs to know whether the user started or stopped
    // this playback by hand.
    manualplay = false;
    changed();
}

void MediaPlayer::SelWave() {
    ZEL_MEDIA_ENTRY(SelWave())
    try {
        const int16_t cue = cuePositions().selectedCue;
        const CueRecord& c = cueAt(show(), cue);
        if (c.mediaEvent != 0 && !entryOf(cue).title.isEmpty()) {
            const MediaEvent& e = entryOf(cue);
            display_.fileBox = e.title;
            wavelength = e.lengthMs;
            // While a sound plays, the position box belongs to it, so the selected file's length
            // is not shown there.
            if (!anyPlaying()) displaytime();
            setAutoplayBox(e.autoPlay);
        } else {
            display_.fileBox = kNoFile;
            if (!anyPlaying()) display_.positionBox = QStringLiteral("00:00 / 00:00");
            setAutoplayBox(true);
        }
        display_.cueBox = QStringLiteral("Cue: ") + c.cueNumber;
        changed();
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("WavPLayer selWave"), QStringLiteral("Unable to correctly display cue info"),
                                kTitle);
    }
}

void MediaPlayer::MMControl(int16_t n, const QString& command, const QString& fileName) {
    media::MediaControl& c = control(n == 1 ? 1 : 2);
    // The command runs before the new name is set, so it acts on the control as the previous file
    // left it.
    if (!command.isEmpty()) c.command(command);
    c.setFileName(fileName);
}

void MediaPlayer::closeControls() {
    // Dropping the watches also drops the controls they own, so lengths still being measured are
    // given up. The timer then has nothing left to poll.
    watches_.clear();
    lengthtimer_->setEnabled(false);
    attempt([&] { control(1).close(); });
    attempt([&] { control(2).close(); });
}

// ---- The window's controls --------------------------------------------------

void MediaPlayer::OpenWav_Click() {
    Scope scope(*this);
    // The header cue is recognised by the text SelWave last put in the cue box, so this test and
    // that text must change together.
    if (display_.cueBox == QLatin1String("Cue: 0.00")) {
        box(QStringLiteral("Cannot add data to default header cue!"), int(MsgIcon::Critical), kTitle);
        return;
    }
    std::optional<QString> chosen;
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("Open Wave File");
        request.filter = QStringLiteral("Wave Files (*.wav);;MP3 Files (*.mp3);;MIDI Files (*.mid)");
        request.directory = fileDialogFolder();
        chosen = declarations::underMsgBox([&] { return platform().prompter().openFile(request); });
    } catch (const std::exception&) {
        logSkipped();
        return;
    }
    if (!chosen || chosen->isEmpty()) return;
    if (!showCanHoldPath(*chosen, kTitle)) return;
    ProcessOpen(QFileInfo(*chosen).fileName(), *chosen);
}

void MediaPlayer::ProcessOpen(const QString& fileTitle, const QString& filePath) {
    // Outlives the work below: a cue queued during the waiting open runs after the entry has been
    // stored.
    Scope scope(*this);
    try {
        // The cue the file was chosen for: a GO during the open's wait moves
        // the selection.
        const int16_t cue = cuePositions().selectedCue;
        stopwave();
        // Both controls let go of their files before the new one is opened in the first.
        control(1).close();
        control(2).close();
        wavefile = fileTitle.isEmpty() ? kNoFile : fileTitle;
        wavepath = filePath;
        media::MediaControl& c = control(1);
        openWaiting(c, wavepath);
        wavelength = static_cast<double>(c.length());
        display_.fileBox = wavefile;
        displaytime();
        // Without a title the display is updated but no entry is created or changed.
        if (wavefile == kNoFile) return;
        Show& s = show();
        CueRecord& rec = cueAt(s, cue);
        const bool replaced = rec.mediaEvent != 0;
        // The slot must be assigned before entryOf is called, which finds the entry through
        // rec.mediaEvent. A cue that already had a file keeps its slot and is overwritten.
        if (!replaced) rec.mediaEvent = takeMediaEventSlot(s);
        MediaEvent& e = entryOf(cue);
        e.title = wavefile;
        e.path = wavepath;
        e.lengthMs = wavelength;
        e.autoPlay = display_.autoplay;
        bool loading = false;
        QString why;
        attempt([&] {
            loading = c.loading();
            why = c.failure();
        });
        // A zero length is not yet a failure while the control is loading; the watch stores it
        // later. Only a finished load without a length is logged. After watchLength, c refers to
        // the measuring control and no longer to control 1.
        if (loading) watchLength(static_cast<std::size_t>(rec.mediaEvent), wavepath);
        else if (wavelength <= 0) logNoLength(wavepath, why);
        if (settings().expandedView) {
            // The hooks work on the selected cue: that cue, for their call.
            int16_t& selected = cuePositions().selectedCue;
            // The destructor restores the selection even when the hook throws.
            struct Reselect {
                int16_t& selected;
                int16_t was;
                ~Reselect() { selected = was; }
            } reselect{selected, selected};
            selected = cue;
            if (replaced) win<IExpandedView>().editexpanded();
            else win<IExpandedView>().addexpanded();
        }
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("wavplayer processOpen"), QStringLiteral("Open Error"), kTitle);
    }
}

void MediaPlayer::logNoLength(const QString& path, const QString& why) {
    writeLog("zel.media", LogLevel::Warning,
             QStringLiteral("Media player: no length for %1: %2")
                 .arg(path, why.isEmpty() ? QStringLiteral("the media control reported none") : why));
}

void MediaPlayer::watchLength(std::size_t slot, const QString& path) {
    // A watch for the same entry is replaced: the newest file is the entry's.
    std::erase_if(watches_, [&](const LengthWatch& w) { return w.slot == slot; });
    // The first control goes on loading the file for its length alone; a
    // new first control opens it again for playing, so a preload into the
    // pair never cuts the measuring short.
    ensureControls();
    watches_.push_back(LengthWatch{slot, path, std::move(mm1_)});
    // The moved-from pointer is refilled at once, so playback can use the new first control while
    // the old one goes on measuring.
    mm1_ = platform().media().createControl();
    mm1_->setFileName(path);
    mm1_->setWait(false);
    mm1_->open();
    lengthtimer_->setEnabled(true);
}

void MediaPlayer::lengthTick() {
    Show& s = show();
    for (auto it = watches_.begin(); it != watches_.end();) {
        LengthWatch& w = *it;
        // If the control can't be queried, these values count as finished without a length, so the
        // watch ends instead of being polled for ever.
        bool loading = false;
        int64_t ms = 0;
        QString why;
        attempt([&] {
            loading = w.control->loading();
            ms = w.control->length();
            if (!loading && ms <= 0) why = w.control->failure();
        });
        if (loading) {
            ++it;
            continue;
        }
        // Stored only where the entry still holds the file it was measured for.
        if (w.slot < s.mediaEvents.size() && s.mediaEvents[w.slot].path == w.path) {
            if (ms > 0) {
                s.mediaEvents[w.slot].lengthMs = double(ms);
                attempt([&] {
                    const int16_t cue = cuePositions().selectedCue;
                    // The display follows only if the selected cue uses this entry, and the time
                    // text only while nothing plays. A length for another cue is just stored.
                    if (cueAt(s, cue).mediaEvent == static_cast<int16_t>(w.slot)) {
                        wavelength = double(ms);
                        if (!anyPlaying()) displaytime();
                    }
                });
            } else {
                logNoLength(w.path, why);
            }
        }
        attempt([&] { w.control->close(); });
        // erase returns the next watch, so the loop advances here without ++it, and w must not be
        // used any more.
        it = watches_.erase(it);
    }
    if (watches_.empty()) lengthtimer_->setEnabled(false);
}

void MediaPlayer::Clear_click() {
    try {
        Show& s = show();
        const int16_t cue = cuePositions().selectedCue;
        CueRecord& rec = cueAt(s, cue);
        if (rec.mediaEvent == 0) return;
        stopwave();
        MediaEvent& e = entryOf(cue);
        // Both controls are compared with e.path, so this has to come before the path is cleared.
        // Clearing it also makes lengthTick discard a length still being measured for the old
        // file.
        for (int n : {1, 2})
            if (control(n).fileName() == e.path) control(n).close();
        e.title.clear();
        e.path.clear();
        e.lengthMs = 0;
        display_.fileBox = kNoFile;
        display_.positionBox = QStringLiteral("00:00 / 00:00");
        // The slot joins the free list once its contents are emptied, and the cue then gives up
        // its reference to it.
        s.freeMediaEvents.push_back(rec.mediaEvent);
        rec.mediaEvent = 0;
        changed();
        if (settings().expandedView) win<IExpandedView>().delexpanded();
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("WavPlayer clear_click"),
                                QStringLiteral("Unable to successfully remove entry"), kTitle);
    }
}

void MediaPlayer::Ply_Click() {
    Scope scope(*this);
    try {
        const CuePositions& p = cuePositions();
        if (cueAt(show(), p.selectedCue).mediaEvent == 0) return;
        // Marks the playback as the user's own, so stopAll leaves the focus alone when it ends.
        manualplay = true;
        // Resuming starts the paused control again without a rewind or an open. Its play flag
        // stayed set during the pause and tells which one it is.
        if (pauseflag) {
            for (int n : {1, 2})
                if (n == 1 ? playflag1 : playflag2) {
                    if (!playOrRefuse(control(n), playingCue_, display_.playingBox)) return;
                    pauseflag = false;
                    display_.playEnabled = false;
                    display_.pauseEnabled = true;
                    postimer_->setEnabled(true);
                }
            changed();
            return;
        }
        const MediaEvent e = entryOf(p.selectedCue);
        // If the selected cue has the same file as the current one, it is played as the current
        // cue, using the control that cue's entry names.
        if (e.path == entryOf(p.currentCue).path) {
            display_.playingBox = e.title;
            playCueMedia(p.currentCue);
            return;
        }
        // Any other file is played from whichever control already holds it. If neither does, it is
        // opened in the first with waiting, because the length is tested right below.
        int n = 0;
        if (control(1).fileName() == e.path) n = 1;
        else if (control(2).fileName() == e.path) n = 2;
        else {
            control(1).close();
            openWaiting(control(1), e.path);
            n = 1;
        }
        media::MediaControl& c = control(n);
        if (c.length() <= 0) {
            box(QStringLiteral("Unable to Play file!"), int(MsgIcon::Critical), kTitle);
            stopwave();
            return;
        }
        if (!playOrRefuse(c, p.selectedCue, e.title)) return;
        playingCue_ = p.selectedCue;
        (n == 1 ? playflag1 : playflag2) = true;
        display_.playingBox = e.title;
        startPlaying(n, e.lengthMs);
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("WavPlayer ply_click"), QStringLiteral("Play Error"), kTitle);
    }
}

void MediaPlayer::Pause_Click() {
    for (int n : {1, 2})
        if (n == 1 ? playflag1 : playflag2) {
            // Stopped without prev(), so the place is not reset. The play flag stays set for
            // Ply_Click and the search, and the display timer rests, so no end is detected during
            // a pause.
            attempt([&] { control(n).stop(); });
            pauseflag = true;
            display_.playEnabled = true;
            display_.pauseEnabled = false;
            postimer_->setEnabled(false);
        }
    changed();
}

void MediaPlayer::Stp_Click() {
    // Set before stopping, because stopAll reads it: a stop by hand must not move the focus.
    manualplay = true;
    stopwave();
}

void MediaPlayer::displayTick() {
    media::MediaControl& c = control(playflag1 ? 1 : 2);
    bool refused = false;
    // Refused starts and lost devices are checked before the position, since their tick ends in
    // stopAndName and has no progress to show.
    attempt([&] { refused = c.startRefusedLate(); });
    if (refused) {
        stopAndName(refusedStarts::lateStartLogText(), &refusedStarts::soundRefused);
        return;
    }
    bool lost = false;
    attempt([&] { lost = c.deviceLost(); });
    if (lost) {
        stopAndName(refusedStarts::lostLogText(), &refusedStarts::soundLost);
        return;
    }
    int64_t pos = 0;
    attempt([&] { pos = c.position(); });
    display_.progress = pos;
    // During a search the box and searchpos belong to the search, and writing here would undo its
    // movement. Otherwise searchpos follows the sound, so that the next search begins where it is.
    if (!Search) {
        display_.positionBox =
            mediaClock(roundSeconds(double(pos))) + QStringLiteral(" / ") + twoDigits(fileMin) + u':' + twoDigits(fileSec);
        searchpos = double(pos);
    }
    changed();
    // The end: the stored length reached, or the control says so (a file
    // that decodes to another length than the one stored).
    bool ended = false;
    attempt([&] { ended = c.atEnd(); });
    // With a stored length of 5000, a tick at 4980 goes on and one at 5030 stops. A progressMax of
    // 0 switches off both end tests.
    if (display_.progressMax > 0 && (pos >= display_.progressMax || ended)) stopwave();
}

void MediaPlayer::stopAndName(const QString& why, void (*report)(const QString&)) {
    stopAndName(playingCue_, display_.playingBox, why, report);
}

void MediaPlayer::stopAndName(int16_t cue, const QString& title, const QString& why, void (*report)(const QString&)) {
    // The general name remains when cue is 0 or its name can't be found.
    QString name = QStringLiteral("The media player's file");
    attempt([&] {
        if (cue > 0) name = refusedStarts::cueName(cue);
    });
    // Logged before stopAll: title may be a reference to display_.playingBox, which stopAll
    // overwrites.
    writeLog("zel.media", LogLevel::Warning, name + QStringLiteral(", media player (\"") + title + QStringLiteral("\")") + why);
    // A search under way ends with it: there is nothing left to move through.
    searchtimer_->setEnabled(false);
    Search = rewnd = false;
    stopAll();
    // The message comes last, when the controls and the display are already at rest.
    attempt([&] { report(name); });
}

bool MediaPlayer::playOrRefuse(media::MediaControl& c, int16_t cue, const QString& title) {
    try {
        // Only a missing sound device is handled here; other exceptions go on to the caller. A
        // result of false means the player has been stopped and reset, so callers return without
        // marking anything as playing.
        c.play();
        return true;
    } catch (const media::NoSoundDevice&) {
        stopAndName(cue, title, refusedStarts::noDeviceLogText(), &refusedStarts::soundWithoutDevice);
        return false;
    }
}

void MediaPlayer::showSearchPosition(media::MediaControl& c) {
    Q_UNUSED(c);
    display_.positionBox = mediaClock(roundSeconds(searchpos)) + QStringLiteral(" / ") + twoDigits(fileMin) + u':' +
                           twoDigits(fileSec);
    changed();
}

void MediaPlayer::searchPress(bool forward) {
    for (int n : {1, 2}) {
        if (!(n == 1 ? playflag1 : playflag2)) continue;
        attempt([&] {
            media::MediaControl& c = control(n);
            const double len = double(c.length());
            // The press itself jumps one second, kept within the file: at 4600 of 5000 ms forward
            // gives 5000, and at 500 ms backward gives 0.
            searchpos = forward ? std::min(searchpos + 1000, len) : std::max(searchpos - 1000, 0.0);
            Search = true;
            rewnd = !forward;
            // searchTick measures from this place and time rather than adding to the last
            // position.
            searchStart_ = searchpos;
            searchPressedAt_ = platform().clock().nowMs();
            searchtimer_->setEnabled(true);
            showSearchPosition(c);
        });
    }
}

void MediaPlayer::searchTick() {
    for (int n : {1, 2}) {
        if (!(n == 1 ? playflag1 : playflag2)) continue;
        attempt([&] {
            media::MediaControl& c = control(n);
            const int64_t len = c.length();
            // From the clock: late ticks catch up instead of slowing the search.
            const int64_t steps = (platform().clock().nowMs() - searchPressedAt_) / kSearchTickMs;
            const double moved = double(steps) * double(len / kSearchSteps);
            searchpos = rewnd ? std::max(searchStart_ - moved, 0.0) : std::min(searchStart_ + moved, double(len));
            showSearchPosition(c);
            // With audible search the sound restarts from the new place on each tick; otherwise
            // only the displayed time moves until the button is released.
            if (settings().optionsAudioSearch) {
                c.setFrom(static_cast<int64_t>(std::llround(searchpos)));
                playOrRefuse(c, playingCue_, display_.playingBox);
            }
        });
    }
}

void MediaPlayer::searchRelease(bool forward) {
    // Stopped first, so that no further tick moves searchpos while the controls are set to it.
    searchtimer_->setEnabled(false);
    if (!forward) rewnd = false;
    for (int n : {1, 2}) {
        if (!(n == 1 ? playflag1 : playflag2)) continue;
        media::MediaControl& c = control(n);
        attempt([&] { c.stop(); });
        // The control is stopped, given the place found and started from there. If playback was
        // paused it stays silent, and the place serves the next start.
        attempt([&] { c.setFrom(static_cast<int64_t>(std::llround(searchpos))); });
        if (!pauseflag) attempt([&] { playOrRefuse(c, playingCue_, display_.playingBox); });
        else if (forward) attempt([&] { c.stop(); });
    }
    // Cleared last, handing the position box and searchpos back to displayTick.
    Search = false;
    changed();
}

}  // namespace zel
