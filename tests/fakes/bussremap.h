/*
 * Implements IbussRemap by writing each call's name to the log it is given, and registers itself
 * through FakeFor as that interface's fake.
 */
#pragma once
#include "api/ibussremap.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeBussRemap : public RecordingFake, public IbussRemap {
public:
    explicit FakeBussRemap(QStringList& log) : RecordingFake(WindowId::bussRemap, log) {}
    void mapTest() override { record("mapTest"); }
    void showModal() override { record("showModal"); }
};

template <>
struct FakeFor<IbussRemap> {
    using type = FakeBussRemap;
};

}  // namespace zel::test
