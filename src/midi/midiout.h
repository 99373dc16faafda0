#pragma once
// The program's two MIDI output ports, A and B: opening them from the show's
// port settings, the single operation every short message of the program
// leaves through, the three panic operations and the machine-control
// transport message. It carries the hidden midiout window's operations; the
// ports themselves are the platform's (platform().midi()), this object only
// decides what goes out where. Every call runs on the UI thread and has
// handed its messages to the platform when it returns.

#include "api/component.h"
#include "api/imidiout.h"
#include "midi/serverwait.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zel {

namespace midi {
class MidiOutPort;
enum class PortId;
}  // namespace midi

namespace midiout {

// The six bytes of the machine-control message for a transport command
// (1 Stop, 2 Play, 4 Fast Forward, 5 Rewind, 6 Record Strobe); none for any
// other command.
std::optional<std::array<std::uint8_t, 6>> mmcMessage(int command);

// The port a port text names: "B" exactly is port B, every other text port A.
midi::PortId portOf(const QString& port);

// The platform device a port setting stands for: nothing for 0 (no device),
// else setting - 2 (1 is the mapper, -1). Out of range when the setting is
// above the number of devices plus 1.
inline bool settingInRange(int setting, int deviceCount) { return setting <= deviceCount + 1; }
inline int deviceOfSetting(int setting) { return setting - 2; }

inline const QString kPortsBoxText =
    QStringLiteral("Specified MIDI Output port(s) cannot be opened. Please re-map to new device(s)!");
inline const QString kPortsBoxTitle = QStringLiteral("MIDI Devices");
// The keys of the boxes that say a port's device is missing, by PortId: each
// is taken down once its device comes.
inline const QString kMissingBoxKeys[2] = {QStringLiteral("MIDI Out A missing"), QStringLiteral("MIDI Out B missing")};

}  // namespace midiout

class MidiOut final : public Component, public Imidiout {
public:
    MidiOut() = default;
    // Closes both ports, as closeMIDI does.
    ~MidiOut() override;
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    // Closes both ports and opens each on the device of its setting
    // (midiOutA, midiOutB). The settings stay as the show stores them: a
    // device missing tonight is no reason to forget it, and only the
    // settings dialog changes them. A port whose device is not there yet is
    // waited for (midiwait::ServerWait): it opens as soon as the device
    // comes, at the start or during the show; once the server has answered
    // for a while without it, the box says so, once per port, and is taken
    // down when the device is listed. A listed device that refuses the open
    // or the link is not there yet either: the port is tried on, with no
    // box, and the other port is left as it is.
    // A port opens on the device the operator chose by name
    // (midiportnames), wherever the list has it; only where no name is
    // known here does the position decide, and the port's notice names the
    // device it opened on.
    // A port opened again as it was left (midiportnames::keptDevice: the
    // operator's OK in the Settings with the port as it was) keeps its own
    // device, or waits for it where it went mid-show.
    void OpenMIDI() override;
    // Closes both ports, and no port waits for its server any longer.
    void closeMIDI() override;
    void MIDISendNow(int32_t Smessage, int32_t Sdata1, int32_t Sdata2, const QString& port) override;
    void MIDISendAt(std::chrono::nanoseconds at, int32_t Smessage, int32_t Sdata1, int32_t Sdata2, const QString& port,
                    int stream) override;
    void MIDIWithdraw(int stream) override;
    std::chrono::nanoseconds MIDILead() const override;
    std::chrono::nanoseconds MIDILatency(const QString& port) const override;
    // On each open port, A first: All Notes Off (controller 123) on the 16 channels.
    void ALLNOTESOFF() override;
    // On each open port, A first: Note Off for every note of every channel, 2048 a port.
    void EveryNoteOff() override;
    // On each open port, A first: Reset All Controllers (controller 121) on the 16 channels.
    void resetcontrollers() override;
    void MIDISendMMC(int16_t command) override;

private:
    void controllerOnEveryChannel(int controller);
    // Logs each port whose setting no device can stand for, taken as none
    // (midiportnames::usableSetting). Which ports they are.
    static std::array<bool, 2> refuseUnusableSettings();
    // Closes the ports; with keep, not one that keeps its device (kept_).
    void closePorts(bool keep = false);
    // One try at the port whose setting is at index p (0 for A, 1 for B).
    midiwait::Tried openPort(int p);
    // The box that the port's device is missing.
    void tellMissing(int p);
    // The box that a port's setting was refused.
    static void showPortsBox();

    // The ports OpenMIDI left on the device they had, there or gone.
    std::array<bool, 2> kept_{};
    // The device each port waits for, as its notice names it.
    std::array<QString, 2> awaited_;
    midiwait::ServerWait wait_{{
        {[this] { return openPort(0); }, [this] { tellMissing(0); }, midiout::kMissingBoxKeys[0],
         QStringLiteral("MIDI Out A"), [this] { return awaited_[0]; }, showPortsBox},
        {[this] { return openPort(1); }, [this] { tellMissing(1); }, midiout::kMissingBoxKeys[1],
         QStringLiteral("MIDI Out B"), [this] { return awaited_[1]; }, showPortsBox},
    }};
};

}  // namespace zel
