/*
 * Logs key presses, cue deletions and button updates without holding any scenes or assignments.
 */
#pragma once
#include "api/ihotscene.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeHotscene : public RecordingFake, public Ihotscene {
public:
    explicit FakeHotscene(QStringList& log) : RecordingFake(WindowId::hotscene, log) {}
    // The key is logged as its number, so 65 gives HotKeyPress(65), not the letter.
    void HotKeyPress(int16_t keyAscii) override { record(QStringLiteral("HotKeyPress(%1)").arg(keyAscii)); }
    void deletecueassign(int16_t& cue) override { record(QStringLiteral("deletecueassign(%1)").arg(cue)); }
    void updatebuttons() override { record("updatebuttons"); }
};

template <>
struct FakeFor<Ihotscene> {
    using type = FakeHotscene;
};

}  // namespace zel::test
