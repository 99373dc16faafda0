/*
 * Plays declared files without sound: a control works out its position from the platform's clock
 * and the length its system holds for the file. Each command is listed in the system first and
 * throws there when the file is set to fail, before the control's playback state changes. Controls
 * enter themselves in a list shared with the system, through which loseDevice() reaches them.
 */
#include "platform/media/fakemedia.h"

#include "platform/sound/mixer.h"

#include <algorithm>

namespace zel::media {

class FakeMediaControl : public MediaControl {
public:
    FakeMediaControl(FakeMediaSystem& sys, int number) : sys_(sys), number_(number), all_(sys.controls_) {
        all_->push_back(this);
    }
    // Touches only the shared list, never sys_, which may be gone by now.
    ~FakeMediaControl() override { std::erase(*all_, this); }

    void open() override {
        record(QStringLiteral("Open ") + fileName());
        open_ = true;
        lost_ = false;
        length_ = sys_.files_.value(fileName(), 0);
        pos_ = 0;
        playing_ = false;
        const int64_t loadMs = sys_.loadMs_.value(fileName(), 0);
        // Set before the wait handler runs, so that the file can become loaded while the handler
        // moves the clock.
        loadedAt_ = now() + loadMs;
        // A synchronous Open lets events run until the file has loaded or
        // the wait is over.
        if (wait() && loadMs > 0 && sys_.wait_) sys_.wait_(std::min(loadMs, kWaitForLoadMs));
    }
    void close() override {
        record(QStringLiteral("Close"));
        heldSince_ = -1;
        lost_ = false;
        open_ = false;
        length_ = 0;
        pos_ = 0;
        playing_ = false;
    }
    void play() override {
        const int64_t from = takeFrom();
        record(from >= 0 ? QStringLiteral("Play from %1").arg(from) : QStringLiteral("Play"));
        if (!open_) throw MediaError("the media control is not open");
        if (from >= 0) pos_ = std::clamp<int64_t>(from, 0, length_);
        heldSince_ = -1;
        lost_ = false;
        // A From beyond the end was clamped to it: with length 1000, From 5000 gives 1000 and
        // nothing starts, so no device is needed either.
        if (pos_ >= length_) return;
        if (sys_.withoutDevice_) throw NoSoundDevice("no sound output device for the media player");
        if (sys_.holdStarts_) {
            heldSince_ = now();
            return;
        }
        playing_ = true;
        started_ = startTime();
        startPos_ = pos_;
    }
    void stop() override {
        record(QStringLiteral("Stop"));
        // Read while playing_ is still true; afterwards position() would return the old pos_.
        pos_ = position();
        playing_ = false;
        heldSince_ = -1;
        lost_ = false;
    }
    bool deviceLost() override { return lost_; }
    void lose() {
        if (!playing_ && heldSince_ < 0) return;
        pos_ = position();
        playing_ = false;
        heldSince_ = -1;
        lost_ = true;
    }
    bool startRefusedLate() override {
        // Milliseconds are turned into nanoseconds; a Play held for exactly the limit is not
        // refused yet.
        return heldSince_ >= 0 && (now() - heldSince_) * 1'000'000 > sound::Mixer::kLateStartNs;
    }
    void prev() override {
        record(QStringLiteral("Prev"));
        pos_ = 0;
        if (playing_) {
            started_ = startTime();
            startPos_ = 0;
        }
    }
    int64_t length() const override { return open_ && loaded() ? length_ : 0; }
    int64_t position() const override {
        if (!playing_) return pos_;
        // With length 1000, a start at clock 5000 from 200 reads 500 at 5300 and 1000 from 5800
        // on. Before started_, while the file still loads, the position stays at startPos_.
        return std::min(length_, startPos_ + std::max<int64_t>(0, now() - started_));
    }
    // The length check keeps an undeclared file, opened with length 0, from counting as at its
    // end.
    bool atEnd() const override { return open_ && loaded() && length_ > 0 && position() >= length_; }
    bool loading() const override { return open_ && length_ > 0 && !loaded(); }
    QString failure() const override {
        if (!open_ || loading() || length_ > 0) return QString();
        return QStringLiteral("no such file is known");
    }
    // Positions run on the clock: nothing is decoded, nothing to wait for.
    bool decodedAhead(int64_t) const override { return true; }

private:
    bool loaded() const { return now() >= loadedAt_; }
    // A Play given while the file loads starts once it has loaded.
    int64_t startTime() const { return std::max(now(), loadedAt_); }
    int64_t now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(sys_.clock_.now()).count();
    }
    void record(const QString& what) {
        // Listed before the throw, so failed commands show up too. The command text goes in last,
        // so a %1 in a file name stays as it is.
        sys_.commands_ << QStringLiteral("%1:%2").arg(number_).arg(what);
        if (sys_.failing_.contains(fileName())) throw MediaError("media command failed on " + fileName().toStdString());
    }
    FakeMediaSystem& sys_;
    int number_;
    std::shared_ptr<std::vector<FakeMediaControl*>> all_;
    bool open_ = false;
    bool playing_ = false;
    int64_t length_ = 0;
    int64_t pos_ = 0;
    int64_t startPos_ = 0;
    int64_t started_ = 0;
    int64_t loadedAt_ = 0;
    int64_t heldSince_ = -1;  // a Play held back by the server since then (-1: none)
    bool lost_ = false;
};

void FakeMediaSystem::loseDevice() {
    for (FakeMediaControl* c : *controls_) c->lose();
}

std::unique_ptr<MediaControl> FakeMediaSystem::createControl() {
    return std::make_unique<FakeMediaControl>(*this, ++created_);
}

}  // namespace zel::media
