#pragma once
#include "api/dslist.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeDslist : public RecordingFake, public Idslist {
public:
    explicit FakeDslist(QStringList& log) : RecordingFake(WindowId::dslist, log) {}
    void updatedslist() override { record("updatedslist"); }
    void redrawDSlist() override { record("redrawDSlist"); }
    void menuStop() override { record("menuStop"); }
    void menuPause() override { record("menuPause"); }
    void menuFade() override { record("menuFade"); }
    void cancelFade() override { record("cancelFade"); }
};

template <>
struct FakeFor<Idslist> {
    using type = FakeDslist;
};

}  // namespace zel::test
