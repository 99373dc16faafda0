#pragma once
// A media control: plays one named file (WAV, MP3, MIDI, the sound of a
// video) and reports lengths and positions in whole milliseconds. The media
// player owns two of them. Commands that cannot be carried out throw
// MediaError to the caller; a file that fails to open leaves Length at 0.

#include <QString>
#include <cstdint>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace zel::media {

// The longest a synchronous Open waits for its file to load; a file not
// loaded by then has Length 0.
inline constexpr int64_t kWaitForLoadMs = 2000;

class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Play that found no sound device to play on (its server did not answer
// in time, is gone, or lists no output): nothing starts, and it does not
// start later either. The media system opens the device again by itself
// once its server answers.
class NoSoundDevice : public MediaError {
public:
    using MediaError::MediaError;
};

class MediaControl {
public:
    virtual ~MediaControl();

    // The file the next Open opens; it stays after Close and tells which
    // file the control holds.
    void setFileName(const QString& name) { fileName_ = name; }
    const QString& fileName() const { return fileName_; }
    // The next Open completes before it returns.
    void setWait(bool on) { wait_ = on; }
    bool wait() const { return wait_; }
    // Where the next Play starts (used once).
    void setFrom(int64_t ms) { from_ = ms; }

    virtual void open() = 0;
    virtual void close() = 0;
    // Plays from the position, or from From when it was set, to the end.
    virtual void play() = 0;
    // Stops and keeps the position.
    virtual void stop() = 0;
    // Back to the start of the file.
    virtual void prev() = 0;
    // 0 while closed or when the file failed to open.
    virtual int64_t length() const = 0;
    virtual int64_t position() const = 0;
    // The file played to its end (reset by Play, Prev, Open and Close).
    virtual bool atEnd() const = 0;
    // The open file's length may still change: it is loading or being
    // measured. False once it is known, and for a file that failed.
    virtual bool loading() const = 0;
    // Why the open file has no length (missing, cannot be decoded, ...);
    // empty while it loads or when it has one.
    virtual QString failure() const = 0;
    // The file is decoded at least ms beyond what has been heard, or to its
    // end; also true when nothing is being decoded (closed, failed). Lets
    // whoever steps the output wait for the decoder instead of a fixed time.
    virtual bool decodedAhead(int64_t ms) const = 0;
    // The latest Play's sound could not start in time: its sound server ran
    // no cycles for the late-start limit (sound::Mixer::kLateStartNs) after
    // it was given, so it was refused and never sounds, not even when the
    // server runs again. The control's owner stops it. Judged now, on the
    // device's clock; false again after the next Play or Stop.
    virtual bool startRefusedLate() = 0;
    // The device the control was playing on went (its server died or
    // dropped the program) while it played: it has stopped where it stood
    // and does not play on by itself when the device is back, where it
    // would sound late. The control's owner shows it stopped. False again
    // after the next Play, Stop, Open or Close.
    virtual bool deviceLost() = 0;

    // A command word, any letter case: Open, Close, Play, Stop, Pause, Prev.
    // An unknown word throws.
    void command(const QString& word);

protected:
    // From, consumed by a Play; -1 when not set.
    int64_t takeFrom() {
        const int64_t f = from_;
        from_ = -1;
        return f;
    }

private:
    QString fileName_;
    bool wait_ = false;
    int64_t from_ = -1;
};

class MediaSystem {
public:
    virtual ~MediaSystem();
    virtual std::unique_ptr<MediaControl> createControl() = 0;
    // Gets ready to play media files (the decoder's libraries loaded, the
    // output device open) without waiting for it: a show that uses media
    // files asks for this as it opens, so its first GO does not pay for it.
    virtual void prepare() {}
    // Waits at most `within` for what prepare() started; false when it had
    // not finished by then.
    virtual bool awaitPrepared(std::chrono::milliseconds) { return true; }
};

}  // namespace zel::media
