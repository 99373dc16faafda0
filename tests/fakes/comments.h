/*
 * Logs the two requests of IComments by name in the log passed to the constructor and draws
 * nothing; FakeFor maps the interface to this class.
 */
#pragma once
#include "api/icomments.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeComments : public RecordingFake, public IComments {
public:
    explicit FakeComments(QStringList& log) : RecordingFake(WindowId::Comments, log) {}
    void UpdateComments() override { record("UpdateComments"); }
    void applyAppearance() override { record("applyAppearance"); }
};

template <>
struct FakeFor<IComments> {
    using type = FakeComments;
};

}  // namespace zel::test
