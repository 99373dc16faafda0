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
    // The Description texts of rows 1, 2, ...
    QString rowDescription(int row) const override { return rows.value(row - 1); }
    void showLink(bool state) override { record(QStringLiteral("showLink(%1)").arg(state ? "true" : "false")); }
    QStringList rows;
};

template <>
struct FakeFor<Iclist> {
    using type = FakeClist;
};

}  // namespace zel::test
