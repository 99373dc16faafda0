#pragma once
#include "api/clist.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeClist : public RecordingFake, public Iclist {
public:
    explicit FakeClist(QStringList& log) : RecordingFake(WindowId::clist, log) {}
    void cueadvance() override { record("cueadvance"); }
    void updateModules() override { record("updateModules"); }
};

template <>
struct FakeFor<Iclist> {
    using type = FakeClist;
};

}  // namespace zel::test
