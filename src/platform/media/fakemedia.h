#pragma once
// Media controls for tests: files are declared with their lengths (or as
// failing), positions run on the platform's clock (virtual time in tests)
// and stop at the end of the file; every command is recorded.

#include "platform/clock.h"
#include "platform/media/mediacontrol.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zel::media {

class FakeMediaControl;

class FakeMediaSystem : public MediaSystem {
public:
    explicit FakeMediaSystem(const Clock& clock) : clock_(clock) {}
    std::unique_ptr<MediaControl> createControl() override;

    // A file that opens with this length; any other opens with length 0.
    // It takes loadMs to load: until then its Length reads 0 and a Play
    // waits, starting once it has loaded.
    void addFile(const QString& path, int64_t lengthMs, int64_t loadMs = 0) {
        files_.insert(path, lengthMs);
        loadMs_.insert(path, loadMs);
    }
    // Every command on a control holding this file throws.
    void failOn(const QString& path) { failing_.insert(path); }
    // The sound server stands still while set: a Play is not carried out
    // (its position stays), and one still held back the late-start limit
    // after it was given is refused (startRefusedLate()) and never starts.
    void holdStarts(bool on) { holdStarts_ = on; }
    // No sound device while set: a Play throws NoSoundDevice and nothing starts.
    void withoutDevice(bool on) { withoutDevice_ = on; }
    // The device goes: every control playing stops where it stands and
    // reports deviceLost(). (withoutDevice() says whether it is back.)
    void loseDevice();
    // "1:Open a.wav", "2:Play", ... for the controls in creation order.
    QStringList& commands() { return commands_; }
    // How a synchronous Open lets events and time run while it waits for
    // the load (at most kWaitForLoadMs); tests move virtual time.
    void setWaitHandler(std::function<void(int64_t ms)> f) { wait_ = std::move(f); }

    void prepare() override { ++prepared_; }
    bool awaitPrepared(std::chrono::milliseconds) override {
        ++awaited_;
        return true;
    }
    // How often prepare() and awaitPrepared() were called.
    int prepared() const { return prepared_; }
    int awaited() const { return awaited_; }

private:
    friend class FakeMediaControl;
    const Clock& clock_;
    QHash<QString, int64_t> files_;
    QHash<QString, int64_t> loadMs_;
    std::function<void(int64_t)> wait_;
    QSet<QString> failing_;
    QStringList commands_;
    // Shared with the controls, which may outlive the system.
    std::shared_ptr<std::vector<FakeMediaControl*>> controls_ = std::make_shared<std::vector<FakeMediaControl*>>();
    bool holdStarts_ = false;
    bool withoutDevice_ = false;
    int created_ = 0;
    int prepared_ = 0;
    int awaited_ = 0;
};

}  // namespace zel::media
