/*
 * Simulates CD drives without making sound: a running Play is just a start position and a start
 * time, and the position is worked out from the clock whenever it is asked for. The system holds
 * the disc, the test switches and the command log, which its drives reach through a reference. A
 * drive copies the track lengths when opened and later compares disc numbers to notice that its
 * disc has gone. A command is logged before it can be refused.
 */
#include "platform/cd/fakecd.h"

#include "platform/sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <numeric>

namespace zel::cd {

void FakeCdSystem::insertDisc(std::vector<int64_t> trackLengthsMs) {
    disc_ = std::move(trackLengthsMs);
    // The count never goes back, so a disc with the same tracks put in again still gets a new
    // number, and an open drive sees its old disc as gone.
    discNumber_ = ++discsInserted_;
}

void FakeCdSystem::ejectDisc() {
    disc_.clear();
    discNumber_ = 0;
}

class FakeCdDrive : public CdDrive {
public:
    explicit FakeCdDrive(FakeCdSystem& sys) : sys_(sys), all_(sys.drives_) { all_->push_back(this); }
    ~FakeCdDrive() override { std::erase(*all_, this); }

    void open() override {
        record(QStringLiteral("Open"), "open");
        open_ = true;
        lost_ = false;
        toc_ = sys_.disc_;
        disc_ = sys_.discNumber_;
        pos_ = 0;
        playing_ = false;
    }
    void close() override {
        record(QStringLiteral("Close"), "close");
        heldSince_ = -1;
        lost_ = false;
        open_ = false;
        toc_.clear();
        pos_ = 0;
        playing_ = false;
    }
    int tracks() override {
        seeEjection();
        return static_cast<int>(toc_.size());
    }
    int64_t position() override {
        seeEjection();
        if (!playing_) return pos_;
        // Played from 1000 at clock time 5000 on a 3000 ms disc, this gives 2500 at 6500 and stays
        // at 3000 from 7000 on.
        return std::min(discEnd(), startPos_ + (now() - started_));
    }
    int64_t trackPosition() override {
        seeEjection();
        if (track() < 1 || track() > static_cast<int>(toc_.size())) return 0;
        return std::accumulate(toc_.begin(), toc_.begin() + (track() - 1), int64_t{0});
    }
    int64_t trackLength() override {
        seeEjection();
        if (track() < 1 || track() > static_cast<int>(toc_.size())) return 0;
        return toc_[static_cast<std::size_t>(track() - 1)];
    }
    void play() override {
        // Taken before record() can throw, so a refused Play uses up the start point too.
        const int64_t from = takeFrom();
        record(from >= 0 ? QStringLiteral("Play from %1").arg(from) : QStringLiteral("Play"), "play");
        seeEjection();
        if (toc_.empty()) throw CdError("no disc in the drive");
        // position() has to be read here, while the start values still describe the previous Play.
        const int64_t at = from >= 0 ? std::clamp<int64_t>(from, 0, discEnd()) : position();
        heldSince_ = -1;
        lost_ = false;
        if (sys_.withoutDevice_) throw NoSoundDevice("no sound output device for the CD player");
        if (sys_.holdStarts_) {
            pos_ = at;
            playing_ = false;
            heldSince_ = now();
            return;
        }
        playing_ = true;
        started_ = now();
        startPos_ = at;
    }
    void stop() override {
        record(QStringLiteral("Stop"), "stop");
        hold();
    }
    void pause() override {
        record(QStringLiteral("Pause"), "pause");
        hold();
    }
    bool deviceLost() override { return lost_; }
    void lose() {
        // A held-back Play counts as playing here.
        if (!playing_ && heldSince_ < 0) return;
        hold();
        // Set after hold(), which clears it.
        lost_ = true;
    }
    bool startRefusedLate() override {
        // Milliseconds become nanoseconds to match the limit; a wait of exactly the limit is not
        // yet refused.
        return heldSince_ >= 0 && (now() - heldSince_) * 1'000'000 > sound::Mixer::kLateStartNs;
    }
    void prev() override {
        record(QStringLiteral("Prev"), "prev");
        seeEjection();
        if (toc_.empty()) return;
        const int64_t p = position();
        int64_t start = 0;
        // The last track is never stepped past. With tracks of 3000 and 2000 ms, position 2999
        // gives 0, while 3000 and the disc's end at 5000 both give 3000.
        for (std::size_t t = 0; t + 1 < toc_.size() && start + toc_[t] <= p; ++t) start += toc_[t];
        pos_ = start;
        if (playing_) {
            started_ = now();
            startPos_ = start;
        }
    }

private:
    int64_t now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(sys_.clock_.now()).count();
    }
    int64_t discEnd() const { return std::accumulate(toc_.begin(), toc_.end(), int64_t{0}); }
    void hold() {
        // Must come before playing_ is cleared, or position() would return the old pos_ instead of
        // the point reached.
        pos_ = position();
        playing_ = false;
        heldSince_ = -1;
        lost_ = false;
    }
    // The disc this drive read has left it: nothing to play.
    void seeEjection() {
        if (!open_ || toc_.empty() || sys_.discNumber_ == disc_) return;
        toc_.clear();
        playing_ = false;
        pos_ = 0;
    }
    void record(const QString& what, const char* word) {
        sys_.commands_ << what;
        if (sys_.failing_.contains(QLatin1String(word)))
            throw CdError(std::string("the drive refused ") + word);
    }

    FakeCdSystem& sys_;
    std::shared_ptr<std::vector<FakeCdDrive*>> all_;
    bool open_ = false;
    bool lost_ = false;
    std::vector<int64_t> toc_;
    int disc_ = 0;
    bool playing_ = false;
    int64_t pos_ = 0;
    int64_t startPos_ = 0;
    int64_t started_ = 0;
    int64_t heldSince_ = -1;  // a Play held back by the server since then (-1: none)
};

void FakeCdSystem::loseDevice() {
    for (FakeCdDrive* d : *drives_) d->lose();
}

std::unique_ptr<CdDrive> FakeCdSystem::createDrive() { return std::make_unique<FakeCdDrive>(*this); }

}  // namespace zel::cd
