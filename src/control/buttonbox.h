#pragma once
// The button box engine: polls the platform's game controller every 50 ms.
// Buttons 1-4 are its button bits 1, 2, 4, 8; with the extended option the
// X and Y axes carry buttons 5/6 and 7/8, an axis below the threshold
// pressing one of its pair (the second when pulled to 3000 or less). Each
// press acts once (a latch per button and per axis) with the action the
// settings give that button.
//
// The poll is time-critical: it decides (latches, the GO guard, the wind
// state) and posts what the cue list, the players and the trigger lists are
// asked to do, with this engine as context, so a GO's box never holds the poll.

#include "api/ibuttonbox.h"
#include "api/component.h"
#include "platform/joystick/joystick.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zel {

class PeriodicTimer;

namespace buttonbox {

enum Action : int {
    goNextCue = 0, stop, standbyPrev, standbyNext, restartShow, cueBack, sendCue, previewPrev, previewNext,
    goNextAct, pauseAll, resumeAll, rewindAll, forwardAll, fadeAll, trigList1, trigList2, trigList3, trigList4,
};
inline constexpr int kActionCount = 19;
// The names the settings dialog lists, in action order.
extern const std::array<const char*, kActionCount> kActionNames;
inline constexpr int kDefaultThreshold = 17000;
inline constexpr int kPollMs = 50;

}  // namespace buttonbox

class ButtonBox final : public QObject, public Component, public IButtonBox {
public:
    ButtonBox();
    ~ButtonBox() override;

    void joyEnable() override;
    void joyDisable() override;
    bool polling() const override;
    void updateDebounceTime() override;
    void calibrateEx() override;
    void setLampTest(LampTest lamps) override { lamps_ = std::move(lamps); }

    // Back to the state of a fresh load: latches, wind and guard clear, polling off.
    void reset();
    // One poll, as the 50 ms tick runs it.
    void poll();

    bool goGuard() const { return goDebounceActive_; }
    bool searchHeld() const { return searchHeld_; }

private:
    void readButtons(const joy::JoyState& s);
    void readAxis(std::uint32_t position, int first, bool& latch);
    void buttonDown(int n);
    void buttonUp(int n);
    void endSearch();
    void joyAction(int action);
    void debounceTick();
    void post(std::function<void()> call);

    std::unique_ptr<PeriodicTimer> timer1_;
    std::unique_ptr<PeriodicTimer> dTmr_;
    std::array<bool, 9> buttonLatched_{};  // 1..8
    bool axisXLatched_ = false, axisYLatched_ = false;
    bool searchHeld_ = false;
    bool goDebounceActive_ = false;
    LampTest lamps_;
};


}  // namespace zel
