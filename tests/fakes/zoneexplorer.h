/*
 * Logs which of the two entry points was used to show the explorer, so a test can tell them apart
 * without a window.
 */
#pragma once
#include "api/izoneexplorer.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeZoneExplorer : public RecordingFake, public IzoneExplorer {
public:
    explicit FakeZoneExplorer(QStringList& log) : RecordingFake(WindowId::zoneExplorer, log) {}
    void showFromMC() override { record("showFromMC"); }
    void showFromSE() override { record("showFromSE"); }
};

template <>
struct FakeFor<IzoneExplorer> {
    using type = FakeZoneExplorer;
};

}  // namespace zel::test
