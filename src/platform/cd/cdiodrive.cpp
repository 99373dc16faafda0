#include "platform/cd/cdiodrive.h"

#include "platform/log.h"
#include "platform/sound/sinckernel.h"
#include "platform/sound/soundsystem.h"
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

// What the reader thread hands the UI thread: the disc's samples from the
// start sector on, in a ring of whole frames. One writer, one reader.
struct Ring {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(kRingFrames) * kFrameBytes);
    std::atomic<int64_t> written{0};  // frames
    std::atomic<int64_t> taken{0};    // frames
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};     // every frame up to the end of the disc is in
    std::atomic<bool> finished{false};  // the thread has returned
    std::atomic<int> failedReads{0};
};

void readerThread(std::shared_ptr<Ring> ring, QString device, driver_id_t driver, Toc toc, lsn_t from) {
    CdIo_t* p = openSource(device, driver);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kReadSectors) * kSectorBytes);
    lsn_t lsn = from;
    while (!ring->stop.load(std::memory_order_acquire) && lsn < toc.leadout) {
        const int64_t room = kRingFrames - (ring->written.load(std::memory_order_relaxed) -
                                            ring->taken.load(std::memory_order_acquire));
        const int n = static_cast<int>(std::min<int64_t>(kReadSectors, toc.leadout - lsn));
        if (room < int64_t{n} * kFramesPerSector) {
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
                if (audio) ring->failedReads.fetch_add(1, std::memory_order_relaxed);
                std::memset(dst, 0, kSectorBytes);
            }
        }
        const int64_t w = ring->written.load(std::memory_order_relaxed);
        const int64_t frames = int64_t{n} * kFramesPerSector;
        for (int64_t f = 0; f < frames;) {
            const int64_t at = (w + f) % kRingFrames;
            const int64_t run = std::min(frames - f, kRingFrames - at);
            std::memcpy(ring->bytes.data() + at * kFrameBytes, chunk.data() + f * kFrameBytes,
                        static_cast<std::size_t>(run) * kFrameBytes);
            f += run;
        }
        ring->written.store(w + frames, std::memory_order_release);
        lsn += n;
    }
    if (lsn >= toc.leadout) ring->ended.store(true, std::memory_order_release);
    if (p) cdio_destroy(p);
    ring->finished.store(true, std::memory_order_release);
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
    void prev() override {
        seeEjection();
        if (toc_.tracks.empty()) return;
        // At the end of the disc the last track is the current one.
        const lsn_t at = std::min(positionSectors() + firstSector(), toc_.leadout - 1);
        lsn_t start = toc_.tracks.front().start;
        for (const Track& t : toc_.tracks)
            if (t.start <= at) start = t.start;
        if (session_) startSession(start);
        else pos_ = start - firstSector();
    }

private:
    struct Retired {
        std::shared_ptr<Ring> ring;
        std::thread thread;
    };
    struct Gap {
        int64_t at;      // buffer frame where the silence starts
        int64_t frames;
    };
    // One play from a start sector to a stop or the end of the disc.
    struct Session {
        lsn_t start = 0;
        std::shared_ptr<Ring> ring;
        std::thread thread;
        std::unique_ptr<sound::SoundBuffer> buffer;
        bool started = false;
        int64_t written = 0;      // frames put in the buffer (disc and silence)
        int64_t cursor = 0;       // frames the play cursor has passed, unwrapped
        int64_t lastCursor = 0;   // the cursor as the buffer reported it
        int64_t endAt = -1;       // buffer frame where the disc's last frame ends
        int64_t silenceHeard = 0; // silence frames put in that the cursor passed
        std::vector<Gap> gaps;
        int framesBefore = 0;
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
        updateCursor(s);
        const int64_t heard = std::max<int64_t>(0, heardDiscFrames(s));
        return std::min<lsn_t>(toc_.leadout, s.start + static_cast<lsn_t>(heard / kFramesPerSector)) - firstSector();
    }
    int64_t heardDiscFrames(const Session& s) const {
        int64_t silence = s.silenceHeard;
        for (const Gap& g : s.gaps)
            if (g.at < s.cursor) silence += std::min(g.frames, s.cursor - g.at);
        const int64_t c = s.endAt >= 0 ? std::min(s.cursor, s.endAt) : s.cursor;
        return c - silence;
    }

    void seeEjection() {
        if (!cdio_ || toc_.tracks.empty() || driver_ == DRIVER_BINCUE) return;
        if (cdio_get_media_changed(cdio_) == 1) {
            endSession();
            pos_ = 0;
            toc_ = Toc{};
        }
    }

    void hold() {
        seeEjection();
        if (!session_) return;
        pos_ = positionSectors();
        endSession();
    }

    void startSession(lsn_t start) {
        endSession();
        pos_ = start - firstSector();
        if (start >= toc_.leadout) return;  // at the end of the disc: nothing to play
        if (device_sound_ && device_sound_->lost()) device_sound_.reset();
        if (!device_sound_) {
            sound::SoundSystem& sys = sound_();
            const auto list = sys.enumerate();
            if (list.empty()) throw CdError("no sound output device for the CD player");
            device_sound_ = sys.createDevice(list.front().identity);
        }
        auto s = std::make_unique<Session>();
        s->start = start;
        s->buffer = device_sound_->createBuffer(static_cast<std::size_t>(kBufferFrames) * kFrameBytes,
                                               sound::PcmFormat{2, kRate, 16});
        s->framesBefore = sound::SincKernel::framesBefore(kRate, device_sound_->sampleRate());
        s->ring = std::make_shared<Ring>();
        s->thread = std::thread(readerThread, s->ring, device_, driver_, toc_, start);
        session_ = std::move(s);
        tick_->setEnabled(true);
    }

    void endSession() {
        if (!session_) return;
        tick_->setEnabled(false);
        session_->ring->stop.store(true, std::memory_order_release);
        if (session_->buffer) session_->buffer->stop();
        retired_.push_back(Retired{session_->ring, std::move(session_->thread)});
        session_.reset();
        reap();
    }
    // Joins reader threads that have returned; one still inside a read of a
    // slow drive is left to finish on its own.
    void reap() {
        for (auto it = retired_.begin(); it != retired_.end();) {
            if (it->ring->finished.load(std::memory_order_acquire)) {
                it->thread.join();
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void updateCursor(Session& s) {
        if (!s.started) return;
        const int64_t now = static_cast<int64_t>(s.buffer->position()) / kFrameBytes;
        s.cursor += (now - s.lastCursor + kBufferFrames) % kBufferFrames;
        s.lastCursor = now;
        // Once past the end of the disc, the looping buffer must not bring
        // the start round again.
        if (s.endAt >= 0 && s.cursor > s.endAt + kBufferFrames / 2) s.cursor = s.endAt + kBufferFrames / 2;
    }

    // Copies frames into the buffer at the write head.
    void put(Session& s, const std::uint8_t* src, int64_t frames) {
        for (int64_t f = 0; f < frames;) {
            const int64_t at = (s.written + f) % kBufferFrames;
            const int64_t run = std::min(frames - f, kBufferFrames - at);
            s.buffer->write(static_cast<std::size_t>(at) * kFrameBytes, src ? src + f * kFrameBytes : silence(run),
                            static_cast<std::size_t>(run) * kFrameBytes);
            f += run;
        }
        s.written += frames;
    }
    const std::uint8_t* silence(int64_t frames) {
        if (zeros_.size() < static_cast<std::size_t>(frames) * kFrameBytes)
            zeros_.assign(static_cast<std::size_t>(frames) * kFrameBytes, 0);
        return zeros_.data();
    }

    // The stream tick: moves what the reader has read into the part of the
    // buffer the cursor has left, starts the sound once enough is in, fills
    // silence where the drive fell behind, and ends at the end of the disc.
    void service() {
        reap();
        if (!session_) return;
        Session& s = *session_;
        Ring& r = *s.ring;
        updateCursor(s);
        for (auto it = s.gaps.begin(); it != s.gaps.end();) {
            if (it->at + it->frames <= s.cursor) {
                s.silenceHeard += it->frames;
                it = s.gaps.erase(it);
            } else {
                ++it;
            }
        }
        const int64_t limit = s.cursor + kBufferFrames - s.framesBefore - 1;
        const int64_t taken = r.taken.load(std::memory_order_relaxed);
        const int64_t ready = r.written.load(std::memory_order_acquire) - taken;
        const int64_t n = std::min(ready, limit - s.written);
        for (int64_t f = 0; f < n;) {
            const int64_t at = (taken + f) % kRingFrames;
            const int64_t run = std::min(n - f, kRingFrames - at);
            put(s, r.bytes.data() + at * kFrameBytes, run);
            f += run;
        }
        if (n > 0) r.taken.store(taken + n, std::memory_order_release);
        const bool allIn = r.ended.load(std::memory_order_acquire) && n == ready;
        if (allIn && s.endAt < 0) s.endAt = s.written;
        if (s.endAt >= 0) {
            put(s, nullptr, limit - s.written);  // silence after the last frame
        } else if (s.started && s.written - s.cursor < kLowWaterFrames) {
            const int64_t fill = kLowWaterFrames - (s.written - s.cursor);
            s.gaps.push_back(Gap{s.written, fill});
            put(s, nullptr, fill);
        }
        if (!s.started && (s.written >= kPrimeFrames || s.endAt >= 0)) {
            s.buffer->play(true);
            s.started = true;
        }
        if (s.endAt >= 0 && s.cursor >= s.endAt) {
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
    std::unique_ptr<Session> session_;
    std::vector<Retired> retired_;
    std::vector<std::uint8_t> zeros_;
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
