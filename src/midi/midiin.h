#pragma once
// The program's one MIDI input: opening it from the show's setting and the
// dispatcher that hands every received message, in a fixed order, to the
// parts that react to MIDI (sequence recorder, system and cue triggers,
// mixer faders, timecode, input monitor, thru to port A). It carries the
// hidden midiin window's operations; the port itself is the platform's
// (platform().midi().input()). Everything runs on the UI thread.
//
// Take, then dispatch: each message leaves the port's queue before any
// consumer sees it. A consumer that lets events run (a box, a GO waiting on
// the network) may let a second arrival notification run the dispatcher
// inside the first; that one takes the next messages, so none is dispatched
// twice and each starts in the order it arrived.

#include "api/component.h"
#include "api/imidiin.h"
#include "midi/serverwait.h"
#include "platform/timers.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <array>
#include <cstdint>
#include <set>
#include <optional>
#include <string>
#include <span>

namespace zel {

struct RegistrySettings;

namespace midi {
struct InMessage;
}

namespace midiin {

// The system trigger rows in the order they are tested: GO, Back, Next Act,
// Stop, trigger lists 1 to 4 (row numbers 1..8 as the settings name them).
inline constexpr std::array<int, 8> kRowOrder{1, 3, 4, 2, 5, 6, 7, 8};

// The row (1..8) whose Note On (isNote) or Program Change setting matches
// value (a setting k >= 1 stands for value k - 1); 0 when none does.
int systemTriggerRow(const RegistrySettings& s, int value, bool isNote);

// Whether a message of this status is a channel message of this kind
// (0x90, 0xB0, 0xC0) on the listened channel (0 = omni, 1..16).
bool onListenedChannel(int status, int kind, int listenChannel);

// The text of a SysEx message: each byte as two upper-case hexadecimal
// digits, separated by single blanks.
QString sysexText(std::span<const std::uint8_t> bytes);

// The four fields (hours with rate bits, minutes, seconds, frames) of an MTC
// full frame "F0 7F dd 01 01 hh mm ss ff ..."; none for any other text.
std::optional<std::array<QString, 4>> fullFrameFields(const QString& text);

// Fires a cue from a MIDI or timecode trigger: a cue marked data only has its
// events sent without moving the running position, any other gets a GO with
// it as the forced target. 0 fires nothing.
void fireTriggeredCue(int16_t cue);

inline const QString kInputBoxText =
    QStringLiteral("Specified MIDI Input port cannot be opened. Please re-map to new device!");
inline const QString kInputBoxTitle = QStringLiteral("MIDI Devices");
// The key of that box when the device is missing: taken down once it comes.
inline const QString kMissingBoxKey = QStringLiteral("MIDI In missing");
// How often the ports look for their devices gone and back.
inline constexpr int kPeerWatchMs = 500;

}  // namespace midiin

class MidiIn final : public QObject, public Component, public Imidiin {
    Q_OBJECT
public:
    MidiIn() = default;
    // Closes the input while the platform stands.
    ~MidiIn() override;

    // Opens the input on device midiInDevice - 1 with the Active Sensing
    // filter on and starts reception. The show's setting is kept as stored
    // (only the settings dialog changes it). A device that is not there yet
    // is waited for (midiwait::ServerWait): the input opens as soon as it
    // comes, at the start or during the show; once the server has answered
    // for a while without it, the box and then the Settings window say so,
    // once, and the box is taken down when it is listed. A listed device
    // that refuses the open or the link is not there yet either: the input
    // is tried on, with no box. Opened again as it was left
    // (midiportnames::keptDevice), it keeps its own device, there or gone.
    void MIDIINOpen() override;
    void midistart() override;
    void midistop() override;
    void filterActiveON() override;
    void filterActiveOFF() override;
    bool activeFilterOn() const override;
    void openMonitor() override { monitorOpen = true; }
    void closeMonitor() override { monitorOpen = false; }
    int32_t getCurrentTime() const override;
    void MIDIInput1_MessagesArrived() override;
    void fireSystemTrigger(int32_t value, bool isNote) override;
    void checkSysexTimecode(const QString& text) override;

    bool monitorOpen = false;

private:
    // Follows the platform's input port (tests install new platforms).
    void listen();
    // One try at opening the input.
    midiwait::Tried openInput();
    // Logs a setting no device can stand for, taken as none
    // (midiportnames::usableSetting). Whether it is one.
    static bool refuseUnusableSetting();
    // The box that its setting was refused.
    static void showInputBox();
    // The box that its device is missing, then the Settings window while it
    // still is.
    void tellMissing();
    void record(const midi::InMessage& m);
    void dispatch(const midi::InMessage& m);
    // The system trigger and the cue trigger of a note or program `value`,
    // posted.
    void postTriggers(int32_t value, bool isNote);
    void thru(const midi::InMessage& m);

    // The MIDI ports' devices gone and back: the ports unlink and link again
    // by themselves (each logged). A port whose device went goes nowhere and
    // says so in its one notice (portnotices), in the words of a
    // port whose device is missing at the opening, and that alone: a notice
    // that it opened by its position waits until it is linked again. Its
    // notice goes once it is linked again, closed or opened anew.
    void peerWatch_Timer();
    // What the watch found, each posted (never from inside the watch's
    // tick, so no widget is made there): the port's device went; it is back
    // on `device`; the port waits for it no longer (closed, opened anew).
    void reportLoss(const std::string& port, const std::string& device);
    void reportBack(const std::string& port, const std::string& device);
    void reportOver(const std::string& port);

    QObject* notifier_ = nullptr;
    QMetaObject::Connection arrivals_;
    std::unique_ptr<PeriodicTimer> peerWatch_;
    // The ports whose device has gone, by name ("MIDI Out A").
    std::set<std::string> lost_;
    // Those whose notice that they opened by position was taken down for the loss.
    std::set<std::string> byPositionAway_;
    // Whether MIDIINOpen left it on the device it had, there or gone.
    bool kept_ = false;
    // The device it waits for, as its notice names it.
    QString awaited_;
    midiwait::ServerWait wait_{{{[this] { return openInput(); }, [this] { tellMissing(); }, midiin::kMissingBoxKey,
                                 QStringLiteral("MIDI In"), [this] { return awaited_; }, showInputBox}}};
};

}  // namespace zel
