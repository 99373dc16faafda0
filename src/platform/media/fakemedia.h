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

namespace zel::media {

class FakeMediaSystem : public MediaSystem {
public:
    explicit FakeMediaSystem(const Clock& clock) : clock_(clock) {}
    std::unique_ptr<MediaControl> createControl() override;

    // A file that opens with this length; any other opens with length 0.
    void addFile(const QString& path, int64_t lengthMs) { files_.insert(path, lengthMs); }
    // Every command on a control holding this file throws.
    void failOn(const QString& path) { failing_.insert(path); }
    // "1:Open a.wav", "2:Play", ... for the controls in creation order.
    QStringList& commands() { return commands_; }

private:
    friend class FakeMediaControl;
    const Clock& clock_;
    QHash<QString, int64_t> files_;
    QSet<QString> failing_;
    QStringList commands_;
    int created_ = 0;
};

}  // namespace zel::media
