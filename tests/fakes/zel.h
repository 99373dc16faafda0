#pragma once
#include "api/zel.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeZel : public RecordingFake, public IZel {
public:
    explicit FakeZel(QStringList& log) : RecordingFake(WindowId::Zel, log) {}
    bool mnuSaveas_Click() override {
        record("mnuSaveas_Click");
        return false;
    }
};

template <>
struct FakeFor<IZel> {
    using type = FakeZel;
};

}  // namespace zel::test
