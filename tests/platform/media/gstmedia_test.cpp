// The GStreamer media controls on the offline sound backend: exact frames.
// The coded WAV's samples name their own frame, so what the mixer renders
// tells which frame of the file was heard at which device frame. The stream
// tick runs on virtual time, between renders of 10 ms.

#include "mediafiles.h"
#include "platform/log.h"
#include "platform/media/gstmedia.h"
#include "platform/recordinglog.h"
#include "platform/sound/offlinesound.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

// Leak detection is off in this binary alone; AddressSanitizer stays on.
// GStreamer and glib keep blocks of their own (the plug-in registry, type
// tables, thread pools) that no suppression can name without hiding ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace zel::media {
namespace {

using test::codedLeft;
using test::codedRight;

// The offline system, keeping hold of the device the media system opens.
class CapturingSound : public sound::OfflineSystem {
public:
    std::unique_ptr<sound::SoundDevice> createDevice(const std::string& identity) override {
        auto d = open(identity);
        device = d.get();
        return d;
    }
    sound::OfflineDevice* device = nullptr;
};

int sample(float v) { return int(std::lround(v * 32768.0f)); }

// The file frame a rendered frame holds (-1: silence, -2: not a coded frame).
int64_t frameOf(const std::vector<float>& out, std::size_t i, int offset = 0) {
    const int l = sample(out[2 * i]) - offset, r = sample(out[2 * i + 1]) - offset;
    if (l == 0 && r == 0) return -1;
    if (l < 1 || r < 1) return -2;
    const int64_t f = int64_t(r - 1) * 30000 + (l - 1);
    return codedLeft(f) == l && codedRight(f) == r ? f : -2;
}

// Where the sound starts and whether it runs on frame by frame from there.
struct Heard {
    int64_t first = -1;  // file frame of the first frame heard (-1: nothing)
    int64_t last = -1;
    bool consecutive = true;
    bool silentBefore = true;  // nothing but silence before it
};
Heard heard(const std::vector<float>& out, int offset = 0) {
    Heard h;
    const std::size_t frames = out.size() / 2;
    std::size_t i = 0;
    while (i < frames && frameOf(out, i, offset) == -1) ++i;
    if (i == frames) return h;
    h.first = h.last = frameOf(out, i, offset);
    for (++i; i < frames; ++i) {
        const int64_t f = frameOf(out, i, offset);
        if (f == -1) break;
        if (f != h.last + 1) h.consecutive = false;
        h.last = f;
    }
    for (; i < frames; ++i)
        if (frameOf(out, i, offset) != -1) h.consecutive = false;  // sound again after a gap
    return h;
}

class GstMediaOffline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { files_ = new test::MediaFiles; }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(files_->made) << "gst-launch-1.0 could not make the test files";
        setActiveLog(&log_);
        system_ = createGstMediaSystem([this]() -> sound::SoundSystem& { return sound_; }, time_);
    }
    void TearDown() override { setActiveLog(nullptr); }

    std::unique_ptr<MediaControl> opened(const QString& file) {
        auto c = system_->createControl();
        reopen(*c, file);
        return c;
    }
    // Opened with Wait, and then, for a file that loads, given as long as a
    // loaded machine needs beyond Wait's limit and decoded ahead. Every
    // control that loads is kept fed from then on (see render()).
    void reopen(MediaControl& c, const QString& file, bool loads = true) {
        c.setFileName(file);
        c.setWait(true);
        c.open();
        if (!loads) return;
        if (std::find(feeding_.begin(), feeding_.end(), &c) == feeding_.end()) feeding_.push_back(&c);
        QElapsedTimer t;
        t.start();
        while (c.length() == 0 && t.elapsed() < 30000) render(10);
        settle();
    }
    // Renders ms of sound in steps of 10 ms, the stream tick running on time
    // between them, each step once the decoders have kept ahead of it.
    std::vector<float> render(int ms) {
        std::vector<float> out;
        for (int i = 0; i < ms / 10; ++i) {
            settle();
            time_.advance(10);
            QCoreApplication::processEvents();
            if (!sound_.device) continue;
            const std::vector<float> block = sound_.device->render(480);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    // Waits until every control's decoder is ahead of what is heard by as
    // much as a voice is primed with (which keeps it above its low water
    // mark for a step), or has decoded its file to the end: after a seek,
    // until the new run is filled.
    void settle() {
        const auto behind = [this] {
            return std::any_of(feeding_.begin(), feeding_.end(),
                               [](const MediaControl* c) { return !c->decodedAhead(kPrimeMs); });
        };
        QElapsedTimer t;
        t.start();
        while (behind() && t.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (behind()) ADD_FAILURE() << "a decoder never got ahead of what is heard";
    }
    // After a Play that follows a seek: renders until the new run sounds (its
    // voice holds until the decoder has filled it ahead, which on a loaded
    // machine can take longer than any fixed wait), then ms more.
    std::vector<float> renderOnceHeard(int ms) {
        std::vector<float> out;
        QElapsedTimer t;
        t.start();
        while (heard(out).first == -1 && t.elapsed() < 30000) {
            const std::vector<float> block = render(10);
            out.insert(out.end(), block.begin(), block.end());
        }
        const std::vector<float> rest = render(ms);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    // Renders until the control reports its end (at most ms).
    std::vector<float> renderToEnd(MediaControl& c, int ms) {
        std::vector<float> out;
        for (int t = 0; t < ms && !c.atEnd(); t += 100) {
            const std::vector<float> part = render(100);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    static inline test::MediaFiles* files_ = nullptr;
    CapturingSound sound_;
    VirtualTime time_;
    RecordingLog log_;
    std::unique_ptr<MediaSystem> system_;
    std::vector<MediaControl*> feeding_;  // every control that loaded, alive for the test
};

TEST_F(GstMediaOffline, AWavIsHeardOnlyFromItsPlayFrameByFrameToItsLastFrame) {
    auto c = opened(files_->wav);
    EXPECT_EQ(c->length(), 2000);
    EXPECT_EQ(c->position(), 0);
    // Prerolled and decoded ahead, yet nothing heard before its Play.
    EXPECT_EQ(heard(render(300)).first, -1);
    EXPECT_EQ(c->position(), 0);

    c->play();
    Heard h = heard(render(500));
    EXPECT_EQ(h.first, 0);  // from the first frame rendered after the Play
    EXPECT_EQ(h.last, 23999);
    EXPECT_TRUE(h.consecutive);
    EXPECT_EQ(c->position(), 500);

    c->stop();
    EXPECT_EQ(heard(render(200)).first, -1);
    EXPECT_EQ(c->position(), 500);

    c->play();
    h = heard(renderToEnd(*c, 3000));
    EXPECT_EQ(h.first, 24000);
    EXPECT_EQ(h.last, 95999);  // the end heard whole
    EXPECT_TRUE(h.consecutive);
    EXPECT_TRUE(c->atEnd());
    EXPECT_EQ(c->position(), c->length());
    EXPECT_TRUE(log_.lines().empty());
}

// A Play reaches the device as it is given, not at the event loop's next
// turn: whatever its caller does next (a GO's drawing, its preload of the
// next cue's file) comes after the sound has been handed over.
TEST_F(GstMediaOffline, APlayIsHandedToTheDeviceBeforeItReturns) {
    auto c = opened(files_->wav);
    const int64_t before = sound::DeviceCore::monotonicNs();
    c->play();
    EXPECT_GE(sound_.device->trace().committed, before);
    EXPECT_EQ(heard(sound_.device->render(480)).first, 0);
    EXPECT_TRUE(log_.lines().empty());
}

// A Play the device has not carried out the late-start limit after it was
// given (its server stands still: nothing renders) is refused: the control
// says so, and nothing of it sounds once the device renders again. One
// carried out within the limit plays from its first frame and is not.
TEST_F(GstMediaOffline, APlayHeldBackBeyondTheLimitIsRefusedNotPlayedLate) {
    auto c = opened(files_->wav);
    sound_.device->setClock(&time_);
    for (const int heldMs : {2100, 1500}) {
        SCOPED_TRACE(heldMs);
        const bool refused = heldMs > 2000;
        c->play();
        time_.advance(heldMs);  // the stream tick runs; the device renders nothing
        QCoreApplication::processEvents();
        EXPECT_EQ(c->startRefusedLate(), refused);
        const Heard h = heard(render(300));
        EXPECT_EQ(h.first, refused ? -1 : 0);
        EXPECT_EQ(c->startRefusedLate(), refused);
        c->stop();
        EXPECT_FALSE(c->startRefusedLate());
        c->prev();
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(GstMediaOffline, PlayResumesAtTheRightFrameAfterPrevFromAndTheEnd) {
    struct Case {
        const char* name;
        bool toEnd;       // played to its end, else stopped at 500 ms
        int64_t fromMs;   // -1: Prev
        int64_t expected; // file frame heard first
    };
    auto c = system_->createControl();
    for (const Case& k : {Case{"Stop, Prev", false, -1, 0}, Case{"Stop, From", false, 1234, 59232},
                          Case{"end, Prev", true, -1, 0}, Case{"end, From", true, 700, 33600}}) {
        SCOPED_TRACE(k.name);
        // One control for every case, opened again each time, as the media
        // player's pair are.
        reopen(*c, files_->wav);
        c->play();
        if (k.toEnd) {
            renderToEnd(*c, 3000);
            ASSERT_TRUE(c->atEnd());
            c->play();  // at its end a plain Play plays nothing
            EXPECT_EQ(heard(render(100)).first, -1);
        } else {
            render(500);
            c->stop();
        }
        if (k.fromMs < 0) {
            c->prev();
            EXPECT_EQ(c->position(), 0);
            EXPECT_FALSE(c->atEnd());
        } else {
            c->setFrom(k.fromMs);
        }
        settle();
        c->play();
        EXPECT_EQ(c->position(), k.expected * 1000 / 48000);
        const Heard h = heard(renderOnceHeard(300));
        EXPECT_EQ(h.first, k.expected);
        EXPECT_TRUE(h.consecutive);
        c->close();
        EXPECT_EQ(c->length(), 0);
        EXPECT_EQ(c->fileName(), files_->wav);
    }
}

TEST_F(GstMediaOffline, AnMp3WithoutALengthHeaderIsMeasuredAndPlaysToItsLength) {
    auto c = opened(files_->mp3);
    // 2 s of tone and the encoder's padding (up to two MP3 frames of 24 ms),
    // as decoded: no header says how long it is.
    EXPECT_GE(c->length(), 2000);
    EXPECT_LE(c->length(), 2060);
    EXPECT_FALSE(c->loading());
    EXPECT_TRUE(c->failure().isEmpty());
    c->play();
    const std::vector<float> out = renderToEnd(*c, 4000);
    ASSERT_TRUE(c->atEnd());
    const int64_t len = c->length();
    EXPECT_EQ(c->position(), len);
    std::size_t sounding = 0;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (std::abs(out[i]) > 0.01f) ++sounding;
    EXPECT_GT(sounding, std::size_t(len * 48 * 9 / 10));
    c->prev();
    EXPECT_EQ(c->position(), 0);
    settle();
    c->play();
    renderOnceHeard(200);
    EXPECT_GE(c->position(), 190);
}

TEST_F(GstMediaOffline, TwoControlsPlayAtOnce) {
    auto a = opened(files_->wav);
    auto b = opened(files_->constant);
    a->play();
    b->play();
    const Heard h = heard(render(400), 1000);  // the constant file adds 1000 to every sample
    EXPECT_EQ(h.first, 0);
    EXPECT_TRUE(h.consecutive);
    EXPECT_EQ(a->position(), 400);
    EXPECT_EQ(b->position(), 400);
    a->stop();
    render(200);
    EXPECT_EQ(a->position(), 400);
    EXPECT_EQ(b->position(), 600);
}

// Turns every MP3 decoder off for the test's time, as on a machine without one.
class WithoutMp3Decoders {
public:
    WithoutMp3Decoders() {
        gst_init(nullptr, nullptr);
        GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
        GstCaps* mp3 = gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3");
        GList* decoders = gst_element_factory_list_filter(all, mp3, GST_PAD_SINK, FALSE);
        for (GList* l = decoders; l; l = l->next) {
            auto* f = GST_PLUGIN_FEATURE(l->data);
            saved_.emplace_back(GST_PLUGIN_FEATURE(gst_object_ref(f)), gst_plugin_feature_get_rank(f));
            gst_plugin_feature_set_rank(f, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(decoders);
        gst_plugin_feature_list_free(all);
        gst_caps_unref(mp3);
    }
    ~WithoutMp3Decoders() {
        for (auto& [f, rank] : saved_) {
            gst_plugin_feature_set_rank(f, rank);
            gst_object_unref(f);
        }
    }
    bool any() const { return !saved_.empty(); }

private:
    std::vector<std::pair<GstPluginFeature*, guint>> saved_;
};

TEST_F(GstMediaOffline, AMissingUndecodableOrPluginlessFileHasNoLengthAndPlayFails) {
    struct Case {
        const char* name;
        QString file;
        bool mp3DecodersGone;
        const char* logged;  // in the one log line; nullptr: nothing logged
        const char* why;     // in the failure the control reports
    };
    const QString missing = files_->dir.filePath("nothing-here.wav");
    for (const Case& k : {Case{"missing", missing, false, nullptr, "does not exist"},
                          Case{"undecodable", files_->junk, false, "junk.mp3", ""},
                          Case{"no MP3 decoder", files_->mp3, true, "decoder", "decoder"}}) {
        SCOPED_TRACE(k.name);
        log_.clear();
        std::optional<WithoutMp3Decoders> gone;
        if (k.mp3DecodersGone) {
            gone.emplace();
            ASSERT_TRUE(gone->any());
        }
        // A file of its own: the length of the real one is remembered.
        QString file = k.file;
        if (k.mp3DecodersGone) {
            file = files_->dir.filePath("copy.mp3");
            QFile::remove(file);
            ASSERT_TRUE(QFile::copy(k.file, file));
        }
        auto c = system_->createControl();
        reopen(*c, file, false);
        // The open waits for the load only so long: a loaded machine can take
        // longer to find a file undecodable, which the control then tells
        // (its log line comes with the decoder's error).
        QElapsedTimer t;
        t.start();
        while ((c->loading() || (k.logged && log_.lines().empty())) && t.elapsed() < 30000) render(10);
        EXPECT_EQ(c->length(), 0);
        EXPECT_FALSE(c->loading());
        EXPECT_FALSE(c->failure().isEmpty());
        EXPECT_TRUE(c->failure().contains(QLatin1String(k.why))) << c->failure().toStdString();
        EXPECT_THROW(c->play(), MediaError);
        EXPECT_EQ(c->fileName(), file);
        const auto lines = log_.lines();
        if (!k.logged) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].text.contains(file)) << lines[0].text.toStdString();
            EXPECT_TRUE(lines[0].text.contains(QLatin1String(k.logged))) << lines[0].text.toStdString();
        }
    }
}

}  // namespace
}  // namespace zel::media
