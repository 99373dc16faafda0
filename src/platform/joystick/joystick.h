#pragma once
// The button box's controller: one read per poll of its two axes and its
// button bits. The real backend reads a Linux input device (evdev); the fake
// answers from a script, one state per read.

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

namespace zel {
class Clock;
}

namespace zel::joy {

inline constexpr std::uint32_t kAxisCentre = 32767;

struct JoyState {
    bool ok = false;                  // a controller answered
    std::uint32_t x = kAxisCentre;    // 0..65535
    std::uint32_t y = kAxisCentre;    // 0..65535
    std::uint32_t buttons = 0;        // bit 0 = button 1, ...
    bool operator==(const JoyState&) const = default;
};

// What a failed read gives: no buttons, both axes centred. Reading it as
// "all zero" would hold the two low axis buttons down with no controller.
inline constexpr JoyState kNeutral{};

class Joystick {
public:
    virtual ~Joystick() = default;
    // Never blocks. A controller that is missing reads as kNeutral.
    virtual JoyState read() = 0;
};

// Scripted controller for tests: each read takes the next scripted state;
// with the script used up it keeps answering the last one. A scripted
// failed read keeps what it holds, as a careless backend's would.
class FakeJoystick final : public Joystick {
public:
    JoyState read() override;
    void script(std::initializer_list<JoyState> states) { script_.insert(script_.end(), states); }
    void set(const JoyState& s) { script_.clear(); last_ = s; }
    int reads() const { return reads_; }

private:
    std::deque<JoyState> script_;
    JoyState last_{};
    int reads_ = 0;
};

struct EvdevOptions {
    // The device to read; empty: the first joystick or gamepad found.
    QString path;
    // Where the input devices live (tests point it elsewhere).
    QString inputFolder = QStringLiteral("/dev/input");
    // Axis range for a device that cannot say its own (a FIFO, say).
    int fallbackMin = -32768;
    int fallbackMax = 32767;
    // How long a missing device waits before the next look.
    std::chrono::milliseconds relook{2000};
};

std::unique_ptr<Joystick> createEvdevJoystick(const Clock& clock, EvdevOptions options);
// ZEL_JOYSTICK_DEVICE, or empty.
QString joystickDeviceFromEnvironment();

// Scales a raw axis value of the range [min, max] to 0..65535. A range that
// makes no sense (max <= min) reads as centred; values outside are clamped.
std::uint32_t scaleAxis(std::int64_t value, std::int64_t min, std::int64_t max);
// The button bit of an evdev key code, or -1 when the code is no joystick or
// gamepad button.
int buttonBitOfCode(int code);

}  // namespace zel::joy
