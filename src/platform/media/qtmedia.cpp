// Media controls on Qt Multimedia (GStreamer backend, chosen by main()).
// Video is not shown; its sound plays on the default output.

#include "platform/media/mediacontrol.h"
#include "platform/log.h"

#include <QAudioOutput>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace zel::media {

namespace {

// Lengths measured once per path and file date, so a reopen reads the same
// whole-millisecond value the entry stored.
struct LengthKey {
    QString path;
    QDateTime modified;
    bool operator==(const LengthKey&) const = default;
};
size_t qHash(const LengthKey& k, size_t seed = 0) { return ::qHash(k.path, seed) ^ ::qHash(k.modified, seed); }

QHash<LengthKey, int64_t>& lengthCache() {
    static QHash<LengthKey, int64_t> cache;
    return cache;
}

// The longest a freshly loaded file plays muted before it is paused back.
constexpr int kPrerollLimitMs = 1500;

class QtMediaControl : public MediaControl {
public:
    QtMediaControl() {
        player_.setAudioOutput(&audio_);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia) ended_ = true;
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) rememberLength();
            if (s == QMediaPlayer::InvalidMedia) startWhenLoaded_ = false;
            if (s == QMediaPlayer::LoadedMedia && startWhenLoaded_) {
                startWhenLoaded_ = false;
                prerolled_ = true;  // it plays now rather than sitting loaded
                start(fromWhenLoaded_);
            } else if (s == QMediaPlayer::LoadedMedia && !prerolled_ && !prerolling_ && !playing_) {
                startPreroll();
            }
        });
        QObject::connect(&player_, &QMediaPlayer::positionChanged, [this](qint64 at) {
            if (prerolling_ && at > 0 && player_.duration() > 0) finishPreroll();
        });
        // Some files (an MP3 without a header that names its length) report
        // their duration only after loading.
        QObject::connect(&player_, &QMediaPlayer::durationChanged, [this](qint64) { rememberLength(); });
        // A playback that stops by itself has reached the end.
        QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, [this](QMediaPlayer::PlaybackState st) {
            if (st == QMediaPlayer::StoppedState && playing_) ended_ = true;
            if (st != QMediaPlayer::PlayingState) playing_ = false;
        });
    }
    ~QtMediaControl() override { player_.setSource(QUrl()); }

    void open() override {
        endPreroll();
        startWhenLoaded_ = false;
        prerolled_ = false;
        ended_ = false;
        length_ = 0;
        const QFileInfo info(fileName());
        key_ = LengthKey{info.absoluteFilePath(), info.lastModified()};
        if (auto it = lengthCache().constFind(key_); it != lengthCache().constEnd()) length_ = *it;
        missing_ = !info.exists();
        player_.setSource(QUrl::fromLocalFile(fileName()));
        if (missing_) {
            length_ = 0;
            return;
        }
        if (wait()) {
            // Events run meanwhile (a GO arriving now is queued by its caller).
            waitUntil([this] { return prerolled_; });
            if (prerolling_) finishPreroll();
            rememberLength();
        }
    }
    void close() override {
        endPreroll();
        startWhenLoaded_ = false;
        player_.stop();
        player_.setSource(QUrl());
        length_ = 0;
        ended_ = false;
        playing_ = false;
        missing_ = false;
    }
    void play() override {
        const int64_t from = takeFrom();
        if (missing_ || player_.source().isEmpty() || player_.mediaStatus() == QMediaPlayer::InvalidMedia)
            throw MediaError("cannot play " + fileName().toStdString() + ": " + player_.errorString().toStdString());
        if (loading()) {
            startWhenLoaded_ = true;
            fromWhenLoaded_ = from;
            ended_ = false;
            return;
        }
        start(from);
    }
    void stop() override {
        playing_ = false;
        startWhenLoaded_ = false;
        if (!loading()) player_.pause();
    }
    void prev() override {
        ended_ = false;
        seek(0);
    }
    int64_t length() const override {
        if (missing_ || player_.source().isEmpty() || player_.mediaStatus() == QMediaPlayer::InvalidMedia) return 0;
        return length_;
    }
    int64_t position() const override {
        if (ended_) return length();
        return std::min<int64_t>(player_.position(), length() > 0 ? length() : player_.position());
    }
    bool atEnd() const override { return ended_; }

private:
    // Qt's GStreamer backend links its output from a streaming thread as the
    // file's stream appears, under locks that a state change or a seek made
    // here meanwhile also takes: a Play (or a seek) made while the file loads
    // can hang the program. Nothing is asked of the player until it has
    // loaded; a Play made meanwhile starts the file then.
    bool loading() const { return player_.mediaStatus() == QMediaPlayer::LoadingMedia; }
    void start(int64_t from) {
        if (prerolling_) {
            // Asked to play while still measuring: from the beginning, heard.
            endPreroll();
            if (from < 0) seek(0);
        }
        if (from >= 0 && !seek(from))
            writeLog("zel.platform", LogLevel::Warning,
                     QString("%1 cannot be played from %2 ms; it plays on from %3 ms")
                         .arg(fileName())
                         .arg(from)
                         .arg(player_.position()));
        else if (from < 0 && ended_) return;
        ended_ = false;
        playing_ = true;
        reattachOutput();
        player_.play();
    }
    // Runs events until the condition holds, the file proves unplayable or
    // the load wait is over.
    template <class Condition>
    void waitUntil(Condition done) {
        QElapsedTimer t;
        t.start();
        while (!done() && player_.mediaStatus() != QMediaPlayer::InvalidMedia && t.elapsed() < kWaitForLoadMs) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // A file that sits loaded but has never played starts late by as long as
    // it sat (GStreamer's clock runs on while it waits), so a preloaded cue
    // would be heard seconds late or not at all. It is played muted for a
    // moment as soon as it loads, then paused back at its beginning: a file
    // that has played once starts at once. The moment also measures an MP3
    // without a header naming its length, which reports one only as it plays.
    void startPreroll() {
        prerolling_ = true;
        const int run = ++prerollRun_;
        audio_.setMuted(true);
        player_.play();
        QTimer::singleShot(kPrerollLimitMs, &player_, [this, run] {
            if (prerolling_ && run == prerollRun_) finishPreroll();
        });
    }
    void finishPreroll() {
        endPreroll();
        player_.pause();
        seek(0);
        ended_ = false;
    }
    // Moves the file to ms; false when it cannot. GStreamer's MIDI parser
    // says it cannot seek (though it can), so Qt ignores any position given
    // to a MIDI file: such a file goes back to its start by loading again,
    // and plays on if it was playing.
    bool seek(int64_t ms) {
        if (loading()) return ms == 0;  // a file loads at its start
        if (player_.isSeekable()) {
            player_.setPosition(ms);
            return true;
        }
        if (ms != 0) return false;
        if (player_.position() == 0 && !ended_) return true;
        const bool wasPlaying = playing_;
        playing_ = false;  // the reload stops it; that is not its end
        const QUrl source = player_.source();
        player_.setSource(QUrl());
        player_.setSource(source);
        if (wasPlaying) {
            startWhenLoaded_ = true;
            fromWhenLoaded_ = -1;
        }
        return true;
    }
    void endPreroll() {
        if (prerolling_) audio_.setMuted(false);
        if (prerolling_) prerolled_ = true;
        prerolling_ = false;
    }
    // A paused file that has been sought (Prev, From, the preroll's return
    // to its beginning) often plays silently while its position runs: the
    // audio sink keeps the state it had before the seek. Attaching the
    // output again gives the pipeline a fresh sink, which is heard at once.
    // Done at Play: done at once after the pause and seek that end the
    // muted run, the output was taken away while data still flowed, which
    // stops the file with an error.
    void reattachOutput() {
        player_.setAudioOutput(nullptr);
        player_.setAudioOutput(&audio_);
    }
    bool loaded() const {
        const auto s = player_.mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia;
    }
    void rememberLength() {
        if (player_.duration() <= 0) return;
        auto it = lengthCache().constFind(key_);
        if (it == lengthCache().constEnd()) it = lengthCache().insert(key_, player_.duration());
        length_ = *it;
    }

    QMediaPlayer player_;
    QAudioOutput audio_;
    LengthKey key_;
    int64_t length_ = 0;
    bool ended_ = false;
    bool playing_ = false;
    bool missing_ = false;
    bool prerolling_ = false;
    bool prerolled_ = false;
    bool startWhenLoaded_ = false;
    int64_t fromWhenLoaded_ = -1;
    int prerollRun_ = 0;
};

class QtMediaSystem : public MediaSystem {
public:
    std::unique_ptr<MediaControl> createControl() override { return std::make_unique<QtMediaControl>(); }
};

}  // namespace

std::unique_ptr<MediaSystem> createQtMediaSystem() { return std::make_unique<QtMediaSystem>(); }

}  // namespace zel::media
