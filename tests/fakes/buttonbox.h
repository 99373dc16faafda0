#pragma once
#include "api/buttonbox.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeButtonBox : public RecordingFake, public IButtonBox {
public:
    explicit FakeButtonBox(QStringList& log) : RecordingFake(WindowId::joystick, log) {}
    void joyEnable() override { record("joyEnable"); }
    void joyDisable() override { record("joyDisable"); }
};

template <>
struct FakeFor<IButtonBox> {
    using type = FakeButtonBox;
};

}  // namespace zel::test
