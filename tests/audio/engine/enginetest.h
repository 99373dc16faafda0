#pragma once
// Fixture for the sound engine: the test platform with an offline sound
// system whose devices a test chooses (the fixture below it keeps the
// engine's state fresh).

#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/zeldsound.h"
#include "core/positions.h"
#include "core/win.h"
#include "platform/sound/offlinesound.h"
#include "support/zeltest.h"

#include <vector>

namespace zel::test {

class EngineTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        auto sound = std::make_unique<sound::OfflineSystem>(std::vector<sound::OfflineSystem::DeviceConfig>{
            {"Desk Left", "desk_left", 48000}, {"Desk Right", "desk_right", 48000}, {"Booth", "booth", 44100}});
        offline_ = sound.get();
        platform().setSound(std::move(sound));
    }
    sound::OfflineSystem& offline() { return *offline_; }
    // The wave engine, as the registry hands it out (created on first use).
    WaveEngine& waveEngine() { return dynamic_cast<WaveEngine&>(win<IDSplayer>()); }
    // The engine's part of a GO on cue c, which the cue list leaves selected
    // (fire), and current as well (go).
    void fire(int16_t c) {
        cuePositions().selectedCue = c;
        waveEngine().cuePlay(c);
    }
    void go(int16_t c) {
        cuePositions().currentCue = c;
        fire(c);
    }

    // A staging table: element 0, the busses, the spare.
    static std::vector<BussEntry> bussTable(std::vector<BussEntry> busses) {
        busses.insert(busses.begin(), BussEntry{});
        busses.push_back(BussEntry{});
        return busses;
    }
    static BussEntry device(const char* name, int16_t index) {
        BussEntry b;
        b.deviceName = QString::fromLatin1(name);
        b.deviceIndex = index;
        return b;
    }
    static BussEntry virtualPort(int16_t onBuss) {
        BussEntry b;
        b.deviceGuid = QStringLiteral("VPP");
        b.deviceIndex = onBuss;
        b.isVirtual = true;
        return b;
    }

private:
    sound::OfflineSystem* offline_ = nullptr;
};

}  // namespace zel::test
