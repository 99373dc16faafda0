/*
 * Implements IButtonBox under the joystick window id, logging its commands by name while polling()
 * stays false, so no device is needed.
 */
#pragma once
#include "api/ibuttonbox.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeButtonBox : public RecordingFake, public IButtonBox {
public:
    explicit FakeButtonBox(QStringList& log) : RecordingFake(WindowId::joystick, log) {}
    void joyEnable() override { record("joyEnable"); }
    void joyDisable() override { record("joyDisable"); }
    // Queries: not recorded.
    bool polling() const override { return false; }
    void updateDebounceTime() override { record("updateDebounceTime"); }
    void calibrateEx() override { record("calibrateEx"); }
    // Kept instead of logged, so a test can reach what was handed over through lamps_.
    void setLampTest(LampTest lamps) override { lamps_ = std::move(lamps); }
    LampTest lamps_;
};

template <>
struct FakeFor<IButtonBox> {
    using type = FakeButtonBox;
};

}  // namespace zel::test
