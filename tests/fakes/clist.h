#pragma once
#include "api/clist.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeClist : public RecordingFake, public Iclist {
public:
    explicit FakeClist(QStringList& log) : RecordingFake(WindowId::clist, log) {}
    void cueadvance() override { record("cueadvance"); }
    void updateModules() override { record("updateModules"); }
    void UpdateCuelist() override { record("UpdateCuelist"); }
    // Rows 1..n of the list, as the test sets them.
    QString rowDescription(int row) override { return descriptions.value(row - 1); }
    QStringList descriptions;
};

template <>
struct FakeFor<Iclist> {
    using type = FakeClist;
};

}  // namespace zel::test
