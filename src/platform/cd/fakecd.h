#pragma once
// A CD drive for tests: a disc is declared by its track lengths, positions
// run on the platform's clock (virtual time in tests) and stop at the end of
// the disc; every command is recorded. Like a real drive, an open drive
// sees a disc put in only when it is opened again, and sees at once that
// its disc was taken out.

#include "platform/cd/cddrive.h"
#include "platform/clock.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

namespace zel::cd {

class FakeCdDrive;

class FakeCdSystem : public CdSystem {
public:
    explicit FakeCdSystem(const Clock& clock) : clock_(clock) {}
    std::unique_ptr<CdDrive> createDrive() override;

    // Puts a disc of tracks of these lengths (ms) in the drive.
    void insertDisc(std::vector<int64_t> trackLengthsMs);
    void ejectDisc();
    // The command word (lower case: "open", "play", ...) throws on every drive.
    void failOn(const QString& word) { failing_.insert(word); }
    // The sound server stands still while set: a Play is not carried out
    // (the position stays), and one still held back the late-start limit
    // after it was given is refused (startRefusedLate()) and never starts.
    void holdStarts(bool on) { holdStarts_ = on; }
    // No sound device while set: a Play throws NoSoundDevice and nothing starts.
    void withoutDevice(bool on) { withoutDevice_ = on; }
    // The device goes: every drive playing stops where it stands and
    // reports deviceLost().
    void loseDevice();
    // "Open", "Play from 4000", "Play", "Stop", "Pause", "Prev", "Close".
    QStringList& commands() { return commands_; }

private:
    friend class FakeCdDrive;
    const Clock& clock_;
    std::vector<int64_t> disc_;
    int discsInserted_ = 0;
    int discNumber_ = 0;  // the disc in the drive (its count); 0 while the drive is empty
    QSet<QString> failing_;
    QStringList commands_;
    bool holdStarts_ = false;
    bool withoutDevice_ = false;
    // Shared with the drives, which may outlive the system.
    std::shared_ptr<std::vector<FakeCdDrive*>> drives_ = std::make_shared<std::vector<FakeCdDrive*>>();
};

}  // namespace zel::cd
