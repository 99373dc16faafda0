#include "platform/media/gstmedia.h"

#include "platform/log.h"
#include "platform/sound/soundsystem.h"
#include "platform/sound/streamvoice.h"
#include "platform/timers.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace zel::media {

namespace {

constexpr int kFrameBytes = 4;  // 16-bit stereo
constexpr int kTickMs = 20;
constexpr int64_t kRingMs = 3000;
constexpr int64_t kBufferMs = 2000;
constexpr int64_t kLowWaterMs = 300;
// How long the loader waits for a file to preroll before giving it up.
constexpr GstClockTime kPrerollLimit = 10 * GST_SECOND;

void log(const QString& text) { writeLog("zel.platform", LogLevel::Warning, text); }

// ---- Lengths, once per path and file date -----------------------------------

struct Length {
    int64_t ms = 0;
    bool exact = false;  // measured, or taken from a header that names it
};

class LengthCache {
public:
    bool find(const QString& key, Length& out) {
        std::lock_guard lock(m_);
        auto it = map_.constFind(key);
        if (it == map_.constEnd()) return false;
        out = *it;
        return true;
    }
    // The first length of a key stays, unless a measured one replaces an
    // estimate or a failed measurement. A failed measurement (0) never
    // replaces a length: it only ends the wait for one.
    void offer(const QString& key, Length l) {
        std::lock_guard lock(m_);
        auto it = map_.find(key);
        if (it == map_.end()) map_.insert(key, l);
        else if (l.exact && l.ms > 0 && (!it->exact || it->ms == 0)) *it = l;
        else if (l.exact) it->exact = true;
    }

private:
    std::mutex m_;
    QHash<QString, Length> map_;
};

LengthCache& lengths() {
    static LengthCache cache;
    return cache;
}

QString lengthKey(const QFileInfo& info) {
    return info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// ---- A thread that runs jobs in order ----------------------------------------

// The thread starts with the first job: GStreamer is set up (its libraries'
// state, the plug-in registry read into memory) only once a show uses a
// media file, and never on the UI thread.
class Worker {
public:
    Worker() = default;
    ~Worker() {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_);
            jobs_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        cv_.notify_one();
    }

private:
    void run() {
        gst_init(nullptr, nullptr);
        gst_pb_utils_init();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // quit once every job has run
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

// ---- What a control shares with its loader and GStreamer's threads ----------

// The frames of one run of the stream, from startFrame on.
struct Run {
    std::shared_ptr<sound::StreamRing> ring;
    int64_t startFrame = 0;
    uint32_t gen = 0;
    int64_t next = -1;  // stream frame of the next frame to arrive (streaming thread)
};

struct Feed {
    int rate = 48000;
    QString path;
    QString key;
    std::atomic<std::shared_ptr<Run>> run;
    // Frames of a run are taken only once its pipeline has been flushed to it.
    std::atomic<uint32_t> acceptGen{0};
    std::atomic<uint32_t> pendingGen{0};
    std::atomic<bool> closing{false};
    std::atomic<bool> prerolled{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> mpeg{false};  // an MPEG audio stream: its header may not name its length
    std::atomic<int64_t> durationMs{-1};
    std::atomic<GstBus*> bus{nullptr};
    std::mutex textMutex;
    QString failure;  // what the loader could not do (the UI thread logs it)
    // Set by the loader before the pipeline starts.
    GstElement* pipeline = nullptr;
    GstElement* convert = nullptr;
};

// ---- The loader's side --------------------------------------------------------

// The General MIDI font and the soft synth's master gain that brings it to
// a wave file's level (its own default gain of 0.2 plays far quieter). The
// small font first: the synth loads a font whole into memory for each file,
// which for the large one is 140 MB and seconds of loading.
struct Font {
    const char* path;
    double gain;
};
const Font* generalMidiFont() {
    static const Font fonts[] = {{"/usr/share/sounds/sf2/TimGM6mb.sf2", 0.6},
                                 {"/usr/share/sounds/sf2/FluidR3_GM.sf2", 0.3},
                                 {"/usr/share/sounds/sf2/default-GM.sf2", 0.3}};
    for (const Font& f : fonts)
        if (QFileInfo::exists(QString::fromLatin1(f.path))) return &f;
    return nullptr;
}

void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data) {
    auto* feed = static_cast<Feed*>(data);
    GstElementFactory* f = gst_element_get_factory(element);
    if (!f) return;
    const char* name = GST_OBJECT_NAME(f);
    if (std::strcmp(name, "mpegaudioparse") == 0) feed->mpeg.store(true);
    if (std::strcmp(name, "fluiddec") == 0) {
        if (const Font* font = generalMidiFont())
            g_object_set(element, "soundfont", font->path, "synth-gain", font->gain, nullptr);
    }
}

// Video is not decoded: where a video decoder would be plugged, the stream
// is handed out in its coded form instead (decodebin's "expose").
int onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
    constexpr int kTry = 0, kExpose = 1;
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video") ? kExpose : kTry;
}

// The first audio stream goes to the sink; any other stream (a video stream
// in its coded form) into a sink that drops it, since a stream left unlinked
// stops the demuxer that feeds both.
void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* feed = static_cast<Feed*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool audio = s && g_str_has_prefix(gst_structure_get_name(s), "audio/x-raw");
    if (caps) gst_caps_unref(caps);
    GstPad* sink = audio ? gst_element_get_static_pad(feed->convert, "sink") : nullptr;
    if (sink && !gst_pad_is_linked(sink)) {
        gst_pad_link(pad, sink);
    } else if (GstElement* drop = gst_element_factory_make("fakesink", nullptr)) {
        g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(feed->pipeline), drop);
        gst_element_sync_state_with_parent(drop);
        GstPad* dropPad = gst_element_get_static_pad(drop, "sink");
        gst_pad_link(pad, dropPad);
        gst_object_unref(dropPad);
    }
    if (sink) gst_object_unref(sink);
}

// The streaming thread: decoded frames into the run's ring, those before its
// start left out, waiting while the ring is full.
GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    auto* feed = static_cast<Feed*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    std::shared_ptr<Run> run = feed->run.load();
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (run && run->gen == feed->acceptGen.load() && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const int64_t frames = int64_t(map.size) / kFrameBytes;
        int64_t at = run->next;
        const GstSegment* seg = gst_sample_get_segment(sample);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(pts) && seg) {
            const guint64 t = gst_segment_to_stream_time(seg, GST_FORMAT_TIME, pts);
            if (GST_CLOCK_TIME_IS_VALID(t)) at = int64_t(gst_util_uint64_scale_round(t, guint64(feed->rate), GST_SECOND));
        }
        if (at < 0) at = run->startFrame;
        run->next = at + frames;
        int64_t from = std::clamp<int64_t>(run->startFrame - at, 0, frames);
        sound::StreamRing& ring = *run->ring;
        while (from < frames && !ring.stopped() && !feed->closing.load()) {
            const int64_t n = std::min(ring.room(), frames - from);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            ring.push(map.data + from * kFrameBytes, n);
            from += n;
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void onEos(GstAppSink*, gpointer data) {
    auto* feed = static_cast<Feed*>(data);
    std::shared_ptr<Run> run = feed->run.load();
    if (run && run->gen == feed->acceptGen.load()) run->ring->markEnded();
}

// A flushing seek has reached the sink: what arrives from now on is the new run's.
GstPadProbeReturn onFlush(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* feed = static_cast<Feed*>(data);
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP)
        feed->acceptGen.store(feed->pendingGen.load());
    return GST_PAD_PROBE_OK;
}

void fail(Feed& feed, const QString& text) {
    {
        std::lock_guard lock(feed.textMutex);
        if (feed.failure.isEmpty()) feed.failure = text;
    }
    feed.failed.store(true);
}

GstElement* make(Feed& feed, const char* factory) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) fail(feed, QStringLiteral("the GStreamer element %1 is missing (its plug-in is not installed)").arg(factory));
    return e;
}

void teardown(Feed& feed) {
    if (!feed.pipeline) return;
    gst_element_set_state(feed.pipeline, GST_STATE_NULL);
    gst_object_unref(feed.pipeline);
    feed.pipeline = nullptr;
}

// Builds the pipeline and starts it; it prerolls and decodes ahead into the run.
bool build(Feed& feed) {
    GstElement* src = make(feed, "uridecodebin");
    GstElement* convert = make(feed, "audioconvert");
    GstElement* resample = make(feed, "audioresample");
    GstElement* sink = make(feed, "appsink");
    if (!src || !convert || !resample || !sink) {
        for (GstElement* e : {src, convert, resample, sink})
            if (e) gst_object_unref(e);
        return false;
    }
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(feed.path.toLocal8Bit().constData(), &err);
    if (!uri) {
        fail(feed, QString::fromUtf8(err ? err->message : "no URI"));
        if (err) g_error_free(err);
        for (GstElement* e : {src, convert, resample, sink}) gst_object_unref(e);
        return false;
    }
    feed.pipeline = gst_pipeline_new(nullptr);
    g_signal_connect(feed.pipeline, "deep-element-added", G_CALLBACK(onElementAdded), &feed);
    gst_bin_add_many(GST_BIN(feed.pipeline), src, convert, resample, sink, nullptr);
    g_object_set(src, "uri", uri, nullptr);
    g_free(uri);
    g_signal_connect(src, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
    feed.convert = convert;
    g_signal_connect(src, "pad-added", G_CALLBACK(onPadAdded), &feed);
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, feed.rate,
                                        "channels", G_TYPE_INT, 2, "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(sink, "caps", caps, "sync", FALSE, "enable-last-sample", FALSE, "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = onEos;
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &feed, nullptr);
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH, onFlush, &feed, nullptr);
    gst_object_unref(pad);
    gst_element_link_many(convert, resample, sink, nullptr);
    if (!feed.bus.load()) feed.bus.store(gst_pipeline_get_bus(GST_PIPELINE(feed.pipeline)));
    else gst_element_set_bus(feed.pipeline, feed.bus.load());
    gst_element_set_state(feed.pipeline, GST_STATE_PLAYING);
    GstState state;
    if (gst_element_get_state(feed.pipeline, &state, nullptr, kPrerollLimit) == GST_STATE_CHANGE_FAILURE) {
        feed.failed.store(true);  // the bus says why
        return false;
    }
    return true;
}

// ---- The system: the shared output device and the length measurer -----------

class GstMediaSystem : public MediaSystem {
public:
    GstMediaSystem(std::function<sound::SoundSystem&()> sound, TimerFactory& timers)
        : sound_(std::move(sound)), timers_(timers) {}
    ~GstMediaSystem() override { abort_.store(true); }
    std::unique_ptr<MediaControl> createControl() override;

    // GStreamer is set up on the measurer's thread (a first start reads
    // every plug-in, seconds of work) while the output opens here.
    void prepare() override {
        if (!prepared_.valid()) {
            auto done = std::make_shared<std::promise<void>>();
            prepared_ = done->get_future().share();
            measurer_.post([done] { done->set_value(); });
        }
        device();
    }
    bool awaitPrepared(std::chrono::milliseconds within) override {
        return !prepared_.valid() || prepared_.wait_for(within) == std::future_status::ready;
    }

    TimerFactory& timers() { return timers_; }
    // The default output, opened here when first needed (a show that uses
    // media files asks for it as it opens: prepare()). Once it is lost, or
    // when it could not be opened, the watch (watchTick) looks for its
    // server from then on and opens it as soon as the server answers: from
    // then until it is back this returns none at once, without waiting on a
    // server that may hang, and the controls take the device when it comes.
    sound::SoundDevice* device() {
        if (!presentDevice() && !watching()) openDevice();
        return device_.get();
    }
    // The output while it is open and not lost; never waits.
    sound::SoundDevice* presentDevice() {
        if (device_ && device_->lost()) {
            log(QStringLiteral("media player: its sound device (\"%1\") is lost: it is opened again as soon as its "
                               "server answers")
                    .arg(QString::fromStdString(device_->info().description)));
            missingSaid_ = true;
            device_.reset();
            watch();
        }
        return device_.get();
    }
    // Hands the commands queued so far on the open output to its audio
    // thread, without opening it again when it has gone.
    void commitDevice() {
        if (device_) device_->commit();
    }
    // Decodes a whole file once, on a thread of its own, and keeps its length.
    void measure(const QString& path, const QString& key) {
        measurer_.post([this, path, key] {
            if (abort_.load()) return;
            const int64_t ms = decodedLength(path);
            // A file that does not decode to its end is marked measured
            // with no length, so nobody waits for it any longer.
            if (ms > 0 || !abort_.load()) lengths().offer(key, Length{std::max<int64_t>(ms, 0), true});
        });
    }

private:
    int64_t decodedLength(const QString& path);

    // Opens the server's default output; false (said once until it is
    // back, and the watch on) when there is none or the server did not
    // answer in time.
    bool openDevice() {
        QString why;
        try {
            sound::SoundSystem& sys = sound_();
            const auto list = sys.enumerate();
            if (!list.empty()) device_ = sys.createDeviceFor(list.front().identity, "media player");
            else why = QStringLiteral("its sound server lists no output, or did not answer in time");
        } catch (const sound::SoundError& e) {
            why = QString::fromUtf8(e.what());
        }
        if (device_) {
            if (std::exchange(missingSaid_, false))
                writeLog("zel.platform", LogLevel::Info,
                         QStringLiteral("media player: its sound device (\"%1\") is open again")
                             .arg(QString::fromStdString(device_->info().description)));
            return true;
        }
        if (!std::exchange(missingSaid_, true))
            log(QStringLiteral("media player: no sound output: %1; it is opened as soon as its server answers").arg(why));
        watch();
        return false;
    }

    // The watch: while there is no output, the server is asked for its
    // devices on a thread of its own (a server that hangs holds up that
    // thread alone), every kWatchMs at first and less often while it has
    // none, and the output is opened the turn its answer lists one.
    static constexpr int kWatchMs = 250;
    static constexpr int kLongestWatchTicks = 4;
    struct Probe {
        std::atomic<bool> done{false};
        std::vector<sound::DeviceInfo> devices;
    };
    bool watching() const { return watch_ && watch_->enabled(); }
    void watch() {
        if (!watch_) {
            watch_ = timers_.createPeriodic();
            watch_->setInterval(kWatchMs);
            watch_->setHandler([this] { watchTick(); });
        }
        if (watch_->enabled()) return;
        skipTicks_ = 0;
        nextSkip_ = 1;
        watch_->setEnabled(true);
    }
    void watchTick() {
        if (device_ && !device_->lost()) {
            watch_->setEnabled(false);
            return;
        }
        if (probe_) {
            if (!probe_->done.load(std::memory_order_acquire)) return;
            const bool listed = !probe_->devices.empty();
            probe_.reset();
            if (listed && openDevice()) {
                watch_->setEnabled(false);
                return;
            }
            skipTicks_ = nextSkip_ - 1;
            nextSkip_ = std::min(nextSkip_ * 2, kLongestWatchTicks);
            return;
        }
        if (skipTicks_ > 0) {
            --skipTicks_;
            return;
        }
        std::function<std::vector<sound::DeviceInfo>()> enumerate;
        try {
            enumerate = sound_().detachedEnumeration();
        } catch (const sound::SoundError& e) {
            log(QStringLiteral("media player: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!enumerate) {
            // A backend whose enumeration stays on its caller's thread.
            if (openDevice()) watch_->setEnabled(false);
            else skipTicks_ = kLongestWatchTicks - 1;
            return;
        }
        auto probe = std::make_shared<Probe>();
        probe_ = probe;
        std::thread([probe, enumerate = std::move(enumerate)] {
            try {
                probe->devices = enumerate();
            } catch (const std::exception& e) {
                // No answer counts as no device; the next turn asks again.
                log(QStringLiteral("media player: looking for the sound server: %1").arg(QString::fromUtf8(e.what())));
                probe->devices.clear();
            }
            probe->done.store(true, std::memory_order_release);
        }).detach();
    }

    std::function<sound::SoundSystem&()> sound_;
    TimerFactory& timers_;
    std::unique_ptr<sound::SoundDevice> device_;
    std::unique_ptr<PeriodicTimer> watch_;
    std::shared_ptr<Probe> probe_;
    int skipTicks_ = 0;
    int nextSkip_ = 1;
    bool missingSaid_ = false;
    std::atomic<bool> abort_{false};
    std::shared_future<void> prepared_;
    Worker measurer_;  // last: joined first, while the rest is still there
};

struct Count {
    std::atomic<int64_t> frames{0};
    std::atomic<int> rate{0};
};

GstFlowReturn onCountSample(GstAppSink* sink, gpointer data) {
    auto* count = static_cast<Count*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    int rate = 0;
    if (GstCaps* caps = gst_sample_get_caps(sample))
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    if (rate > 0) count->rate.store(rate);
    if (GstBuffer* b = gst_sample_get_buffer(sample)) count->frames += int64_t(gst_buffer_get_size(b)) / kFrameBytes;
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

int64_t GstMediaSystem::decodedLength(const QString& path) {
    gchar* uri = gst_filename_to_uri(path.toLocal8Bit().constData(), nullptr);
    if (!uri) return 0;
    const std::string desc = std::string("uridecodebin uri=\"") + uri +
                             "\" caps=audio/x-raw ! audioconvert ! appsink name=sink sync=false "
                             "caps=audio/x-raw,format=S16LE,channels=2";
    g_free(uri);
    GstElement* pipeline = gst_parse_launch(desc.c_str(), nullptr);
    if (!pipeline) return 0;
    Count count;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onCountSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &count, nullptr);
    gst_object_unref(sink);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    bool done = false;
    while (!abort_.load()) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 100 * GST_MSECOND,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!m) continue;
        done = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
        gst_message_unref(m);
        break;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    const int rate = count.rate.load();
    return done && rate > 0 ? (count.frames.load() * 1000 + rate / 2) / rate : 0;
}

// ---- The control ---------------------------------------------------------------

class GstMediaControl : public MediaControl {
public:
    explicit GstMediaControl(GstMediaSystem& sys) : sys_(sys), tick_(sys.timers().createPeriodic()) {
        tick_->setInterval(kTickMs);
        tick_->setHandler([this] { service(); });
    }
    ~GstMediaControl() override { close(); }

    void open() override {
        close();
        const QFileInfo info(fileName());
        missing_ = !info.isFile();
        if (missing_) return;
        sound::SoundDevice* device = sys_.device();
        auto feed = std::make_shared<Feed>();
        feed->rate = device ? device->sampleRate() : 48000;
        feed->path = info.absoluteFilePath();
        feed->key = lengthKey(info);
        feed_ = feed;
        startRun(0);
        feed->acceptGen.store(gen_);  // the first run needs no flush
        loader_.post([feed, sys = &sys_] {
            if (!build(*feed)) return;
            gint64 ns = 0;
            if (gst_element_query_duration(feed->pipeline, GST_FORMAT_TIME, &ns) && ns > 0) {
                feed->durationMs.store((ns + 500000) / 1000000);
                lengths().offer(feed->key, Length{feed->durationMs.load(), !feed->mpeg.load()});
            }
            Length known;
            if (feed->mpeg.load() || !lengths().find(feed->key, known)) sys->measure(feed->path, feed->key);
            feed->prerolled.store(true);
        });
        tick_->setEnabled(true);
        if (wait()) {
            // Events run meanwhile, as while any box is open.
            QElapsedTimer t;
            t.start();
            while (!loaded() && t.elapsed() < kWaitForLoadMs) {
                QEventLoop loop;
                QTimer::singleShot(5, &loop, &QEventLoop::quit);
                loop.exec();
                service();
            }
        }
    }
    void close() override {
        tick_->setEnabled(false);
        voice_.reset();
        run_.reset();
        ended_ = playing_ = missing_ = failed_ = lost_ = false;
        failure_.clear();
        if (!feed_) return;
        std::shared_ptr<Feed> feed = std::move(feed_);
        feed->closing.store(true);
        loader_.post([feed] {
            teardown(*feed);
            if (GstBus* bus = feed->bus.exchange(nullptr)) gst_object_unref(bus);
        });
    }
    void play() override {
        const int64_t from = takeFrom();
        if (!feed_ || missing_ || failed_)
            throw MediaError("cannot play " + fileName().toStdString() + (feed_ ? ": it cannot be decoded" : ": not open"));
        // The device may have gone, or come back, since the tick last looked.
        if (voice_ && voice_->lost()) dropVoice();
        lost_ = false;  // this Play is what counts now
        if (!voice_) takeDevice();
        if (from >= 0) seek(from);
        else if (ended_) return;  // at its end: a Prev or a From plays it again
        if (!voice_) throw NoSoundDevice("no sound output device for the media player");
        playing_ = true;
        voice_->setRunning(true);
        // Handed over now, as the wave players' starts are at the end of
        // their pass: whatever the caller does next (a GO's display and its
        // preload of the next cue's file) comes after the sound has started.
        sys_.commitDevice();
        tick_->setEnabled(true);
    }
    void stop() override {
        playing_ = false;
        lost_ = false;
        if (voice_) voice_->setRunning(false);
    }
    void prev() override {
        if (feed_) seek(0);
    }
    int64_t length() const override {
        if (!feed_ || missing_ || failed_) return 0;
        Length l;
        if (lengths().find(feed_->key, l)) return l.ms;
        return std::max<int64_t>(0, feed_->durationMs.load());
    }
    int64_t position() const override {
        if (!feed_ || !run_) return 0;
        const int64_t len = length();
        if (ended_) return len;
        const int64_t frames = run_->startFrame + (voice_ ? voice_->heardFrames() : 0);
        const int64_t ms = frames * 1000 / feed_->rate;
        // The end is the end of what is heard, whatever the length says.
        return len > 0 ? std::min(ms, len - 1) : ms;
    }
    bool atEnd() const override { return ended_; }
    bool loading() const override {
        if (!feed_ || missing_ || failed_ || feed_->failed.load()) return false;
        Length l;
        return !lengths().find(feed_->key, l) || !l.exact;
    }
    QString failure() const override {
        if (missing_) return QStringLiteral("the file does not exist");
        if (!feed_) return QString();
        if (failed_) return failure_;
        if (feed_->failed.load()) return QStringLiteral("it did not load");
        if (!loading() && length() == 0) return QStringLiteral("it could not be decoded to its end");
        return QString();
    }
    bool decodedAhead(int64_t ms) const override {
        if (!feed_ || missing_ || failed_ || feed_->failed.load() || !voice_) return true;
        return voice_->allDecoded() || voice_->decodedAheadFrames() >= ms * feed_->rate / 1000;
    }
    bool startRefusedLate() override { return playing_ && voice_ && voice_->startRefusedLate(); }
    bool deviceLost() override {
        if (voice_ && voice_->lost()) dropVoice();
        return lost_;
    }

private:
    // Prerolled, the first part decoded into the voice and the length known.
    bool loaded() {
        if (!feed_ || missing_ || failed_ || feed_->failed.load()) return true;
        if (!feed_->prerolled.load()) return false;
        if (voice_ && !voice_->primed()) return false;
        Length l;
        return !feed_->mpeg.load() || (lengths().find(feed_->key, l) && l.exact);
    }

    // A new run from startFrame: a fresh ring and voice; the old run's
    // frames still on their way are dropped.
    void startRun(int64_t startFrame) {
        auto run = std::make_shared<Run>();
        const int rate = feed_->rate;
        run->ring = std::make_shared<sound::StreamRing>(kRingMs * rate / 1000, kFrameBytes);
        run->startFrame = startFrame;
        run->gen = ++gen_;
        voice_.reset();
        // A run without a voice is read by nobody: its ring is let go
        // here, so that the streaming thread waiting for room in it moves on.
        if (run_) run_->ring->stop();
        run_ = run;
        feed_->run.store(run);
        sound::SoundDevice* device = sys_.presentDevice();
        if (!device) return;
        try {
            voice_ = std::make_unique<sound::StreamVoice>(
                *device, run->ring,
                sound::StreamVoice::Options{sound::PcmFormat{2, rate, 16}, kBufferMs * rate / 1000,
                                            kPrimeMs * rate / 1000, kLowWaterMs * rate / 1000});
        } catch (const sound::SoundError& e) {
            log(QStringLiteral("media player: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    // Flushes the pipeline to ms and refills the voice from there; a stream
    // that cannot seek is decoded again from its start up to there.
    // fresh: a new run even where the current one starts there untouched
    // (it has no voice, or one on a device that is gone).
    void seek(int64_t ms, bool fresh = false) {
        const int64_t frame = std::max<int64_t>(0, ms) * feed_->rate / 1000;
        const bool untouched = !fresh && run_ && run_->startFrame == frame && !ended_ && !playing_ &&
                               (!voice_ || (!voice_->running() && voice_->heardFrames() == 0));
        if (untouched) return;
        const bool wasRunning = voice_ && voice_->running();
        startRun(frame);
        ended_ = false;
        if (wasRunning && voice_) voice_->setRunning(true);
        std::shared_ptr<Feed> feed = feed_;
        const uint32_t gen = gen_;
        loader_.post([feed, gen, ms] {
            if (!feed->pipeline || feed->closing.load()) return;
            feed->pendingGen.store(gen);
            const bool ok = gst_element_seek_simple(feed->pipeline, GST_FORMAT_TIME,
                                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                                    std::max<int64_t>(0, ms) * GST_MSECOND);
            if (ok) {
                feed->acceptGen.store(gen);
                return;
            }
            // From the start again; what comes before the run's start is left out.
            teardown(*feed);
            feed->acceptGen.store(gen);
            build(*feed);
        });
    }

    // The stream tick: the bus's news, then the voice fed and watched for its end.
    void service() {
        if (!feed_) return;
        watchBus();
        if (!failed_ && feed_->failed.load()) failed(QString());
        if (voice_ && voice_->lost()) dropVoice();
        if (!voice_) takeDevice();
        if (!voice_) return;
        voice_->service();
        if (playing_ && voice_->ended()) {
            ended_ = true;
            playing_ = false;
            voice_->setRunning(false);
        }
    }

    // The device the voice played on has gone: what it held is silent for
    // good. The run goes on from the frame last heard, without a voice
    // until the device is back; a file that was playing is stopped (the
    // owner sees it stand still), never started late.
    void dropVoice() {
        const int64_t at = position();
        lost_ = lost_ || playing_;
        playing_ = false;
        voice_.reset();
        seek(at, true);
    }

    // Once the media system has its device (again), a control open without
    // a voice takes it: a new run from where it stands, decoded into a
    // voice there. Decoded at another rate, the file is opened anew at the
    // device's.
    void takeDevice() {
        if (!feed_ || missing_ || failed_ || feed_->failed.load() || voice_) return;
        sound::SoundDevice* device = sys_.presentDevice();
        if (!device) return;
        // At its end it needs none until a Prev or a From, which make one.
        if (ended_) return;
        const int64_t at = position();
        if (device->sampleRate() == feed_->rate) {
            seek(at, true);
            return;
        }
        const bool waits = wait();
        setWait(false);
        open();
        setWait(waits);
        if (at > 0 && feed_) seek(at);
    }

    // The pipeline's errors and missing plug-ins, on the UI thread.
    void watchBus() {
        GstBus* bus = feed_->bus.load();
        if (!bus) return;
        while (GstMessage* m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT))) {
            if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ELEMENT && gst_is_missing_plugin_message(m)) {
                gchar* d = gst_missing_plugin_message_get_description(m);
                gchar* detail = gst_missing_plugin_message_get_installer_detail(m);
                missingPlugin_ = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(d), QString::fromUtf8(detail));
                g_free(d);
                g_free(detail);
            } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
                GError* err = nullptr;
                gst_message_parse_error(m, &err, nullptr);
                const QString text = QString::fromUtf8(err ? err->message : "unknown error");
                if (err) g_error_free(err);
                failed(text);
            }
            gst_message_unref(m);
        }
    }

    // One line in the log, and the file is left with Length 0.
    void failed(const QString& error) {
        if (failed_) return;
        failed_ = true;
        playing_ = false;
        voice_.reset();
        QString why = error;
        {
            std::lock_guard lock(feed_->textMutex);
            if (!feed_->failure.isEmpty()) why = feed_->failure;
        }
        if (!missingPlugin_.isEmpty())
            why = QStringLiteral("no GStreamer plug-in decodes it: missing %1").arg(missingPlugin_);
        if (why.isEmpty()) why = QStringLiteral("it did not load");
        failure_ = why;
        log(QStringLiteral("media player: %1 cannot be played: %2").arg(fileName(), why));
    }

    GstMediaSystem& sys_;
    std::unique_ptr<PeriodicTimer> tick_;
    std::shared_ptr<Feed> feed_;
    std::shared_ptr<Run> run_;
    std::unique_ptr<sound::StreamVoice> voice_;
    uint32_t gen_ = 0;
    bool missing_ = false;
    bool failed_ = false;
    bool playing_ = false;
    bool ended_ = false;
    bool lost_ = false;  // the device went while it played (deviceLost())
    QString missingPlugin_;
    QString failure_;
    Worker loader_;  // last: its pending teardowns run before the rest goes
};

}  // namespace

std::unique_ptr<MediaControl> GstMediaSystem::createControl() { return std::make_unique<GstMediaControl>(*this); }

std::unique_ptr<MediaSystem> createGstMediaSystem(std::function<sound::SoundSystem&()> sound, TimerFactory& timers) {
    return std::make_unique<GstMediaSystem>(std::move(sound), timers);
}

}  // namespace zel::media
