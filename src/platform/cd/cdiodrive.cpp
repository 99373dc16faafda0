#include "platform/cd/cdiodrive.h"

#include "platform/log.h"
#include "platform/sound/soundsystem.h"
#include "platform/sound/streamvoice.h"
#include "platform/timers.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace zel::cd {

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;                          // 16-bit stereo
constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW;     // 2352
constexpr int kFramesPerSector = kSectorBytes / kFrameBytes;  // 588
constexpr int kReadSectors = 8;                          // one read of the reader thread
constexpr int64_t kRingFrames = kRate * 4;               // what the reader reads ahead
constexpr int64_t kBufferFrames = kRate * 2;             // the looping sound buffer
constexpr int64_t kPrimeFrames = kRate / 2;              // read before the sound starts
constexpr int64_t kLowWaterFrames = kRate * 3 / 10;      // below this ahead of the cursor, silence is put in
constexpr int kStreamTickMs = 20;

// libcdio's own messages go to our category instead of stderr; the reader
// thread reports too, so straight to Qt's logging, which any thread may use.
void logHandler(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_WARN) qCWarning(logCategory("zel.cd")).noquote() << "libcdio:" << message;
}

struct Track {
    lsn_t start = 0;
    lsn_t sectors = 0;
    bool audio = true;
};

struct Toc {
    std::vector<Track> tracks;
    lsn_t leadout = 0;
};

CdIo_t* openSource(const QString& device, driver_id_t driver) {
    static const bool handled = [] {
        cdio_log_set_handler(logHandler);
        return true;
    }();
    (void)handled;
    if (driver == DRIVER_DEVICE && device.isEmpty()) {
        char* def = cdio_get_default_device(nullptr);
        if (!def) return nullptr;
        CdIo_t* p = cdio_open(def, DRIVER_DEVICE);
        cdio_free(def);
        return p;
    }
    const QByteArray path = device.toLocal8Bit();
    return cdio_open(path.constData(), driver);
}

Toc readToc(CdIo_t* p) {
    Toc toc;
    const track_t first = cdio_get_first_track_num(p);
    const track_t count = cdio_get_num_tracks(p);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return toc;
    const lsn_t leadout = cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN) return toc;
    for (track_t t = first; t < first + count; ++t) {
        Track tr;
        tr.start = cdio_get_track_lsn(p, t);
        if (tr.start == CDIO_INVALID_LSN) return Toc{};
        tr.audio = cdio_get_track_format(p, t) == TRACK_FORMAT_AUDIO;
        toc.tracks.push_back(tr);
    }
    for (std::size_t i = 0; i < toc.tracks.size(); ++i)
        toc.tracks[i].sectors = (i + 1 < toc.tracks.size() ? toc.tracks[i + 1].start : leadout) - toc.tracks[i].start;
    toc.leadout = leadout;
    return toc;
}

// What the reader thread shares with the UI thread besides the ring.
struct Reader {
    std::shared_ptr<sound::StreamRing> ring =
        std::make_shared<sound::StreamRing>(kRingFrames, kFrameBytes);
    std::atomic<bool> finished{false};  // the thread has returned
    std::atomic<int> failedReads{0};
};

void readerThread(std::shared_ptr<Reader> reader, QString device, driver_id_t driver, Toc toc, lsn_t from) {
    sound::StreamRing& ring = *reader->ring;
    CdIo_t* p = openSource(device, driver);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kReadSectors) * kSectorBytes);
    lsn_t lsn = from;
    while (!ring.stopped() && lsn < toc.leadout) {
        const int n = static_cast<int>(std::min<int64_t>(kReadSectors, toc.leadout - lsn));
        if (ring.room() < int64_t{n} * kFramesPerSector) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Sector by sector where a data track starts or ends inside the read:
        // data tracks are heard as silence.
        for (int i = 0; i < n; ++i) {
            const lsn_t s = lsn + i;
            auto it = std::upper_bound(toc.tracks.begin(), toc.tracks.end(), s,
                                       [](lsn_t v, const Track& t) { return v < t.start; });
            const bool audio = it == toc.tracks.begin() || std::prev(it)->audio;
            std::uint8_t* dst = chunk.data() + static_cast<std::size_t>(i) * kSectorBytes;
            if (!audio || !p || cdio_read_audio_sectors(p, dst, s, 1) != DRIVER_OP_SUCCESS) {
                if (audio) reader->failedReads.fetch_add(1, std::memory_order_relaxed);
                std::memset(dst, 0, kSectorBytes);
            }
        }
        ring.push(chunk.data(), int64_t{n} * kFramesPerSector);
        lsn += n;
    }
    if (lsn >= toc.leadout) ring.markEnded();
    if (p) cdio_destroy(p);
    reader->finished.store(true, std::memory_order_release);
}

class CdioDrive : public CdDrive {
public:
    CdioDrive(QString device, std::function<sound::SoundSystem&()> sound, TimerFactory& timers)
        : device_(std::move(device)),
          driver_(device_.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive) ? DRIVER_BINCUE : DRIVER_DEVICE),
          sound_(std::move(sound)),
          tick_(timers.createPeriodic()) {
        tick_->setInterval(kStreamTickMs);
        tick_->setHandler([this] { service(); });
    }
    ~CdioDrive() override {
        endSession();
        for (auto& r : retired_) r.thread.join();
        if (cdio_) cdio_destroy(cdio_);
    }

    void open() override {
        close();
        cdio_ = openSource(device_, driver_);
        if (!cdio_) return;  // no drive: no disc
        toc_ = readToc(cdio_);
        if (driver_ != DRIVER_BINCUE) cdio_get_media_changed(cdio_);  // forget the change the open itself made
    }
    void close() override {
        endSession();
        lost_ = false;
        pos_ = 0;
        toc_ = Toc{};
        if (cdio_) cdio_destroy(cdio_);
        cdio_ = nullptr;
    }
    int tracks() override {
        seeEjection();
        return static_cast<int>(toc_.tracks.size());
    }
    int64_t position() override {
        seeEjection();
        return sectorsToMs(positionSectors());
    }
    int64_t trackPosition() override {
        const Track* t = selected();
        return t ? sectorsToMs(t->start - firstSector()) : 0;
    }
    int64_t trackLength() override {
        const Track* t = selected();
        return t ? sectorsToMs(t->sectors) : 0;
    }
    void play() override {
        const int64_t from = takeFrom();
        seeEjection();
        if (toc_.tracks.empty()) throw CdError("no disc in the drive");
        const lsn_t start = from >= 0 ? firstSector() + static_cast<lsn_t>(msToSectors(from)) : positionSectors() + firstSector();
        startSession(std::clamp(start, firstSector(), toc_.leadout));
    }
    void stop() override { hold(); }
    void pause() override { hold(); }
    bool startRefusedLate() override {
        return session_ && !session_->stopping && session_->voice->startRefusedLate();
    }
    bool deviceLost() override {
        if (session_ && !session_->stopping && session_->voice->lost()) {
            // Silent for good: the position stays where the sound stopped.
            pos_ = positionSectors();
            endSession();
            lost_ = true;
        }
        return lost_;
    }
    void prev() override {
        seeEjection();
        if (toc_.tracks.empty()) return;
        // At the end of the disc the last track is the current one.
        const lsn_t at = std::min(positionSectors() + firstSector(), toc_.leadout - 1);
        lsn_t start = toc_.tracks.front().start;
        for (const Track& t : toc_.tracks)
            if (t.start <= at) start = t.start;
        if (session_ && !session_->stopping) {
            startSession(start);
        } else {
            endSession();
            pos_ = start - firstSector();
        }
    }

private:
    struct Retired {
        std::shared_ptr<Reader> reader;
        std::thread thread;
    };
    // One play from a start sector to a stop or the end of the disc.
    struct Session {
        lsn_t start = 0;
        bool stopping = false;  // paused or stopped, the stop not heard yet
        std::shared_ptr<Reader> reader;
        std::thread thread;
        std::unique_ptr<sound::StreamVoice> voice;
    };

    lsn_t firstSector() const { return toc_.tracks.empty() ? 0 : toc_.tracks.front().start; }
    const Track* selected() {
        seeEjection();
        if (track() < 1 || track() > static_cast<int>(toc_.tracks.size())) return nullptr;
        return &toc_.tracks[static_cast<std::size_t>(track() - 1)];
    }

    // Sectors from the first track's start to the one heard.
    lsn_t positionSectors() {
        if (!session_) return pos_;
        Session& s = *session_;
        const int64_t heard = s.voice->heardFrames();
        return std::min<lsn_t>(toc_.leadout, s.start + static_cast<lsn_t>(heard / kFramesPerSector)) - firstSector();
    }

    void seeEjection() {
        if (!cdio_ || toc_.tracks.empty() || driver_ == DRIVER_BINCUE) return;
        if (cdio_get_media_changed(cdio_) == 1) {
            endSession();
            pos_ = 0;
            toc_ = Toc{};
        }
    }

    // The sound stops where the server can still change what it has queued,
    // a little after the frame heard now (later on a loaded machine): until
    // that stop is heard the position follows the sound, then it stands
    // where the sound stopped, so that Play goes on from there.
    void hold() {
        lost_ = false;
        seeEjection();
        if (!session_ || session_->stopping) return;
        session_->stopping = true;
        session_->voice->setRunning(false);
        device_sound_->commit();
    }

    void startSession(lsn_t start) {
        endSession();
        lost_ = false;
        pos_ = start - firstSector();
        if (start >= toc_.leadout) return;  // at the end of the disc: nothing to play
        if (device_sound_ && device_sound_->lost()) device_sound_.reset();
        if (!device_sound_) {
            try {
                sound::SoundSystem& sys = sound_();
                const auto list = sys.enumerate();
                if (!list.empty()) device_sound_ = sys.createDevice(list.front().identity);
            } catch (const sound::SoundError& e) {
                throw NoSoundDevice(std::string("no sound output device for the CD player: ") + e.what());
            }
            if (!device_sound_) throw NoSoundDevice("no sound output device for the CD player");
        }
        auto s = std::make_unique<Session>();
        s->start = start;
        s->reader = std::make_shared<Reader>();
        s->voice = std::make_unique<sound::StreamVoice>(
            *device_sound_, s->reader->ring,
            sound::StreamVoice::Options{sound::PcmFormat{2, kRate, 16}, kBufferFrames, kPrimeFrames, kLowWaterFrames});
        s->voice->setRunning(true);
        s->thread = std::thread(readerThread, s->reader, device_, driver_, toc_, start);
        session_ = std::move(s);
        tick_->setEnabled(true);
    }

    void endSession() {
        if (!session_) return;
        tick_->setEnabled(false);
        session_->voice.reset();  // stops the reader too
        retired_.push_back(Retired{session_->reader, std::move(session_->thread)});
        session_.reset();
        reap();
    }
    // Joins reader threads that have returned; one still inside a read of a
    // slow drive is left to finish on its own.
    void reap() {
        for (auto it = retired_.begin(); it != retired_.end();) {
            if (it->reader->finished.load(std::memory_order_acquire)) {
                it->thread.join();
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The stream tick: feeds the voice and ends at the end of the disc.
    void service() {
        reap();
        if (!session_) return;
        if (session_->stopping) {
            if (session_->voice->stopHeard()) {
                pos_ = positionSectors();
                endSession();
            }
            return;
        }
        session_->voice->service();
        if (session_->voice->ended()) {
            pos_ = toc_.leadout - firstSector();
            endSession();
        }
    }

    QString device_;
    driver_id_t driver_;
    std::function<sound::SoundSystem&()> sound_;
    std::unique_ptr<PeriodicTimer> tick_;
    std::unique_ptr<sound::SoundDevice> device_sound_;
    CdIo_t* cdio_ = nullptr;
    Toc toc_;
    lsn_t pos_ = 0;  // sectors from the first track's start, while no session plays
    bool lost_ = false;  // the device went while it played (deviceLost())
    std::unique_ptr<Session> session_;
    std::vector<Retired> retired_;
};

class CdioSystem : public CdSystem {
public:
    CdioSystem(QString device, std::function<sound::SoundSystem&()> sound, TimerFactory& timers)
        : device_(std::move(device)), sound_(std::move(sound)), timers_(timers) {}
    std::unique_ptr<CdDrive> createDrive() override {
        return std::make_unique<CdioDrive>(device_, sound_, timers_);
    }

private:
    QString device_;
    std::function<sound::SoundSystem&()> sound_;
    TimerFactory& timers_;
};

}  // namespace

std::unique_ptr<CdSystem> createCdioSystem(const QString& device, std::function<sound::SoundSystem&()> sound,
                                           TimerFactory& timers) {
    return std::make_unique<CdioSystem>(device, std::move(sound), timers);
}

QString cdDeviceFromEnvironment() { return qEnvironmentVariable("ZEL_CD_DEVICE"); }

}  // namespace zel::cd
