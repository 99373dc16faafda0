#pragma once
// A CD drive playing audio discs. Every time is in milliseconds of disc
// position, counted from the first sector of the first track at 75 sectors
// a second; Position is the sector being heard, not the one being read.
//
// The model is a drive with a selected track and a start point: setTrack()
// chooses the track whose trackPosition() and trackLength() are read,
// setFrom() where the next Play starts. Play runs on to the end of the disc,
// across track boundaries. Without a disc (or without a drive) tracks() is
// 0, the track values are 0, Stop, Pause and Prev do nothing, and Play
// throws CdError. Every call comes from the UI thread and none waits for
// the drive to reach audio: a drive that is slow to deliver starts late.

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zel::cd {

class CdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Play that found no sound device to play on (its server did not answer,
// is gone, or lists no output): nothing starts, and it does not start
// later either.
class NoSoundDevice : public CdError {
public:
    using CdError::CdError;
};

class CdDrive {
public:
    virtual ~CdDrive();

    // Opens the drive and reads the disc's table of contents. A missing
    // drive or disc is not an error: the drive then reports no tracks.
    virtual void open() = 0;
    // Stops and closes; a later open() reads the disc afresh.
    virtual void close() = 0;
    // Tracks on the disc; 0 without a disc, or once the disc has left the
    // drive since it was opened.
    virtual int tracks() = 0;
    virtual int64_t position() = 0;

    // The track whose position and length are read; any number is kept,
    // one that is not on the disc reads as 0.
    void setTrack(int track) { track_ = track; }
    int track() const { return track_; }
    virtual int64_t trackPosition() = 0;
    virtual int64_t trackLength() = 0;
    // Where the next Play starts (used once).
    void setFrom(int64_t ms) { from_ = ms; }

    // Plays from From, or from the position, to the end of the disc.
    virtual void play() = 0;
    // Stops and keeps the position.
    virtual void stop() = 0;
    // Holds the position; Play goes on from there.
    virtual void pause() = 0;
    // Back to the start of the track being played (or at the position); a
    // playing drive plays on from there.
    virtual void prev() = 0;
    // The latest Play's sound could not start in time: its sound server ran
    // no cycles for the late-start limit (sound::Mixer::kLateStartNs) after
    // it was given, so it was refused and never sounds, not even when the
    // server runs again. The drive's owner stops it. Judged now, on the
    // device's clock; false again after the next Play or Stop.
    virtual bool startRefusedLate() = 0;
    // The device the drive was playing on went (its server died or dropped
    // the program) while it played: it has stopped where it stood and does
    // not play on by itself when the device is back, where it would sound
    // late. The drive's owner shows it stopped. False again after the next
    // Play, Stop, Pause, Open or Close.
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
    int track_ = 1;
    int64_t from_ = -1;
};

class CdSystem {
public:
    virtual ~CdSystem();
    virtual std::unique_ptr<CdDrive> createDrive() = 0;
};

// Disc times: 75 sectors a second.
inline constexpr int kSectorsPerSecond = 75;
inline int64_t sectorsToMs(int64_t sectors) { return (sectors * 1000 + kSectorsPerSecond / 2) / kSectorsPerSecond; }
inline int64_t msToSectors(int64_t ms) { return ms * kSectorsPerSecond / 1000; }

}  // namespace zel::cd
