#pragma once
// A streamed voice: sound that a producer thread (a CD reader, a decoder)
// hands over as it comes, played on a device through a looping buffer of our
// mixer, so that it starts, stops and is heard like any buffer there.
//
// The producer writes whole 16-bit frames into a StreamRing (one writer, one
// reader, no locks); a tick on the UI thread (service()) moves them into the
// part of the buffer the play cursor has left. The voice sounds only while it
// runs and once primeFrames are in (or the whole stream is), so a voice
// filled ahead starts at the mixer's next frame that takes commands. Where
// the producer falls behind, silence is put in rather than letting the loop
// bring old sound round again, and heardFrames() leaves that silence out: it
// counts the stream's frames the device has sounded.

#include "platform/sound/soundsystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::sound {

class StreamRing {
public:
    StreamRing(int64_t frames, int frameBytes);

    // ---- producer ----
    // Frames that fit now.
    int64_t room() const;
    // Copies frames (at most room()) in.
    void push(const std::uint8_t* src, int64_t frames);
    // Every frame of the stream is in.
    void markEnded() { ended_.store(true, std::memory_order_release); }
    // The reader has gone: stop producing for it.
    bool stopped() const { return stop_.load(std::memory_order_acquire); }

    // ---- reader ----
    void stop() { stop_.store(true, std::memory_order_release); }
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    int frameBytes() const { return frameBytes_; }

private:
    friend class StreamVoice;
    int64_t frames_;
    int frameBytes_;
    std::vector<std::uint8_t> bytes_;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> taken_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

class StreamVoice {
public:
    struct Options {
        PcmFormat format;            // 16-bit
        int64_t bufferFrames = 0;    // the looping buffer
        int64_t primeFrames = 0;     // in before the voice sounds
        int64_t lowWaterFrames = 0;  // below this ahead of the cursor, silence is put in
    };
    // Throws SoundError when the device refuses the buffer.
    StreamVoice(SoundDevice& device, std::shared_ptr<StreamRing> ring, const Options& options);
    ~StreamVoice();

    // The tick: takes what the ring holds, starts or stops the buffer.
    void service();
    // Sounds (once primed) or holds where it is; the cursor stays.
    void setRunning(bool on);
    bool running() const { return running_; }
    // Not running, and the device has sounded up to where it stopped:
    // heardFrames() stands still from here on.
    bool stopHeard() const { return !running_ && buffer_->stopHeard(); }
    // Enough is in for the voice to sound at once.
    bool primed() const { return written_ >= primeFrames_ || endAt_ >= 0; }
    // Frames of the stream the device has sounded.
    int64_t heardFrames();
    // The cursor has passed the stream's last frame.
    bool ended();
    // The stream's frames decoded and not yet heard: in the buffer ahead of
    // the cursor (silence put in for a late decoder not counted) and still
    // in the ring.
    int64_t decodedAheadFrames();
    // The stream's last frame has been decoded.
    bool allDecoded() const { return endAt_ >= 0 || ring_->ended(); }
    // The device has gone: the voice is silent for good.
    bool lost() const { return buffer_->lost(); }
    // The voice's start was refused as late (SoundBuffer::startRefusedLate):
    // running, it never sounds; judged now, on the device's clock.
    bool startRefusedLate() { return running_ && playing_ && buffer_->startRefusedLate(); }

private:
    struct Gap {
        int64_t at;  // buffer frame where the silence starts
        int64_t frames;
    };
    void updateCursor();
    void put(const std::uint8_t* src, int64_t frames);
    const std::uint8_t* silence(int64_t frames);

    std::shared_ptr<StreamRing> ring_;
    std::unique_ptr<SoundBuffer> buffer_;
    int frameBytes_;
    int64_t bufferFrames_, primeFrames_, lowWaterFrames_;
    int framesBefore_ = 0;
    bool running_ = false;
    bool started_ = false;     // the buffer has been played once
    bool playing_ = false;     // the buffer plays now
    int64_t written_ = 0;      // frames put in the buffer (stream and silence)
    int64_t cursor_ = 0;       // frames the play cursor has passed, unwrapped
    int64_t lastCursor_ = 0;   // the cursor as the buffer reported it
    int64_t endAt_ = -1;       // buffer frame where the stream's last frame ends
    int64_t silenceHeard_ = 0; // silence frames put in that the cursor passed
    std::vector<Gap> gaps_;
    std::vector<std::uint8_t> zeros_;
};

}  // namespace zel::sound
