/*
 * Logs the editor's calls by name and has no answers to set, so tests see that a call was made and
 * when, relative to other fakes' calls.
 */
#pragma once
#include "api/iedit.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeEdit : public RecordingFake, public IEdit {
public:
    explicit FakeEdit(QStringList& log) : RecordingFake(WindowId::Edit, log) {}
    void buildActNames() override { record("buildActNames"); }
    void Preload() override { record("Preload"); }
    void updatePC() override { record("updatePC"); }
    void showedit() override { record("showedit"); }
};

template <>
struct FakeFor<IEdit> {
    using type = FakeEdit;
};

}  // namespace zel::test
