/*
 * Logs requests to the settings dialog without showing one, so openFromMenu returns at once and
 * the calling code runs on with no input from a user.
 */
#pragma once
#include "api/isettingsdialog.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSettingsDialog : public RecordingFake, public ISettingsDialog {
public:
    explicit FakeSettingsDialog(QStringList& log) : RecordingFake(WindowId::Settings, log) {}
    void openFromMenu() override { record("openFromMenu"); }
    void updateconnections() override { record("updateconnections"); }
};

template <>
struct FakeFor<ISettingsDialog> {
    using type = FakeSettingsDialog;
};

}  // namespace zel::test
