/*
 * Two fakes, for the validation window and for the media files window, that log their calls and
 * touch no files. showModal returns as soon as whileShown has run, without waiting for a user.
 */
#pragma once
#include "api/imediafiles.h"
#include "api/ivalidatemedia.h"
#include "fakes/recording.h"

#include <functional>

namespace zel::test {

class FakeValidateMedia : public RecordingFake, public Ivalidatemedia {
public:
    explicit FakeValidateMedia(QStringList& log) : RecordingFake(WindowId::validatemedia, log) {}
    void showModal() override {
        record("showModal");
        // Runs after the log line, so calls made inside it are logged after showModal. It is
        // skipped when unset, and also when showModal is in failOn, because record has then
        // thrown.
        if (whileShown) whileShown();
    }
    // Runs while the window is "open", as events run inside its modal loop.
    std::function<void()> whileShown;
};

template <>
struct FakeFor<Ivalidatemedia> {
    using type = FakeValidateMedia;
};

class FakeMediaFiles : public RecordingFake, public Imediafiles {
public:
    explicit FakeMediaFiles(QStringList& log) : RecordingFake(WindowId::mediafiles, log) {}
    void refresh_Click() override { record("refresh_Click"); }
    void justCopy() override { record("justCopy"); }
};

template <>
struct FakeFor<Imediafiles> {
    using type = FakeMediaFiles;
};

}  // namespace zel::test
