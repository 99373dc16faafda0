#pragma once
// The settings dialog's rules, free of widgets: what its controls hold (the
// form), how the load fills them from the show and the machine settings,
// the handlers that act at once, the in-use buss list's edits, and OK,
// which checks the form, applies it and writes the settings.

#include "core/records.h"
#include "settings/serialtab.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zel::midi {
class MidiSystem;
}

namespace zel::settingsdlg {

inline const QString kNoSelectedDevice = QStringLiteral("<No Selected Device>");
inline const QString kUnknownDevice = QStringLiteral("<unknown device>");
inline const QString kVirtualPort = QStringLiteral("{Virtual Programming Port}");
inline const QString kNoDevicesInUse = QStringLiteral("<No devices in use>");
inline const QString kVirtualGuid = QStringLiteral("VPP");

// ---- Lists ------------------------------------------------------------------

// "<No Selected Device>", the mapper, then every output device: position p
// stands for device p-2. A device that cannot be named reads
// "<unknown device>", as does the mapper when no device exists.
QStringList midiOutputList(midi::MidiSystem& system);
QStringList midiOutputList(const std::vector<std::string>& devices);
// "<No Selected Device>", then every input device: position p is device p-1.
QStringList midiInputList(midi::MidiSystem& system);
QStringList midiInputList(const std::vector<std::string>& devices);
// "omni", "1".."16".
QStringList listenChannels();
// The empty entry, then 0..127 (notes) or the program numbers counted from
// 0 (zeroBased) or from 1.
QStringList noteTriggerLabels();
QStringList pcTriggerLabels(bool zeroBased);
QStringList buttonActions();
QStringList optimizeRates();
QStringList defaultLevels();

// ---- The Audio tab's two lists ----------------------------------------------

struct AvailRow {
    QString label, device, winEnum, guid;
    bool isVirtual() const { return guid == kVirtualGuid; }
};
struct BussRow {
    QString label, device, description, winIndex, guid;
    bool isVirtual() const { return device == kVirtualPort; }
    bool isPlaceholder() const { return device == kNoDevicesInUse; }
    bool operator==(const BussRow&) const = default;
};
using BussRows = std::vector<BussRow>;

// The machine's sound devices and the virtual programming port.
std::vector<AvailRow> availableDevices();
// The rows of the busses of a buss table; the placeholder row alone for a
// table without busses. A physical buss shows its device's description as
// enumerated now.
BussRows showdsdevices(const std::vector<BussEntry>& table);
BussRow placeholderRow();

// Add: the available row at `avail` (0-based) becomes the last buss. False
// when nothing changed (the device is in use already).
bool addDevice(BussRows& rows, const std::vector<AvailRow>& availList, int avail);
// Remove the row at `row` (0-based). `confirmLast` asks before the only row
// goes; false from it keeps the row. False when nothing changed.
bool removeDevice(BussRows& rows, int row, const std::function<bool()>& confirmLast);
// UP (-1) and DOWN (+1): the row at `row` swaps with its neighbour; the new
// position of the moved row, or `row` when nothing moved.
int moveDevice(BussRows& rows, int row, int direction);
// The editor's limit on a buss name.
inline constexpr int kBussNameLength = 10;

// ---- The form -----------------------------------------------------------------

// What the controls hold: list positions, ticks, texts.
struct Form {
    // MIDI
    QStringList outA, outB, in;
    int portA = 0, portB = 0, midiIn = 0, listen = 0;
    // The devices the lists were made from (outputs, inputs).
    std::vector<std::string> outDevices, inDevices;
    // Per port (Out A, Out B, In): the position shown at the load (the
    // device the port is open on, or the one chosen for it, wherever the
    // list has it now), and whether the port waits for its chosen device,
    // which the list lacks: a port left so keeps its setting and its device.
    std::array<int, 3> shownAt{};
    std::array<bool, 3> awaited{};
    bool mixerCC = false, systemPC = false, cuePC = false;
    int thru = 0;  // 0 Off, 1 During Record, 2 Echo All
    std::array<int, 8> noteTrig{}, pcTrig{};
    // General (boxes that act at once are applied by their handlers)
    bool audsearch = false, canplay = false, forceplayer = false, loadshow = false, loadwork = false,
         gridcheck = false;
    bool shiftodrag = false, showExpBold = false, cancelLink = false, fireNextCue = false, showNext = false,
         cancelAuto = false, smoothStop = false, fadeshowprog = false;
    // Audio
    std::vector<AvailRow> avail;
    BussRows inUse;
    bool softwareSync = false;
    int optimize = 1, defaultLevel = 1;
    // Remote: the debounce box is checked at the load and stored by OK; the
    // Serial and Remote tabs' other values stay as stored.
    QString debounceTime;
    bool joyEnable = false, joyEnableEx = false;
    std::array<int, 8> bAction{};  // positions in buttonActions()
    // Serial: the four frames, as the slot table holds them.
    CommFrames comm{};
    // Network: read from the tab when OK is pressed and stored only once
    // every check has passed, so that a refused OK or a Cancel leaves the
    // port, the role flag and the filters as they were.
    QString networkPort;
    bool netmaster = false;
    bool filterCue = true, filterMessage = true, filterCall = true, filterWave = true, filterUpdate = true;
};

// The load: every list and every value (a stored optimize outside 0..2
// becomes 1 in the settings themselves). Sets settingsOpen and modalOpen.
// A failing device step shows the load's box and the load goes on.
Form loadForm();
// The dialog closes (OK or Cancel): settingsOpen and modalOpen end.
void unloadForm();
bool settingsOpen();

// The debounce box's rule, at every change and when it loses the focus: a
// value below 1 or above 999 (text that is no number counts as 0) gives "200".
QString checkedDebounce(const QString& text);

// The port box's text as a 16-bit whole number (halves to even); nothing
// for a text that is not a number or lies outside -32768..32767.
std::optional<int16_t> networkPortNumber(const QString& text);

// ---- Handlers that act at once ---------------------------------------------------

enum class Option { audsearch, canplay, forceplayer, loadshow, loadwork, gridcheck };
void optionClicked(Option option, bool ticked);
enum class FontTarget { cuelist, notes, message };
enum class ColourTarget { cuelist, notes };
// The font dialog, preset with the stored font; cancel changes nothing.
void chooseFont(FontTarget target);
void chooseColour(ColourTarget target);
// A size read back from the font dialog: nearest whole number, halves to even.
int roundHalfEven(double value);

// ---- OK -------------------------------------------------------------------------

enum class OkResult { Closed, Refused, Failed };
// Runs the four stages; Closed when every one completed and the settings
// were written. `status` shows the buss checks' progress texts.
OkResult applyOk(Form& form, const std::function<void(const QString&)>& status = {});

// The mapping check on bussTable: asks once whether to remap events on busses
// that no longer exist; Yes remaps them to buss 1.
void checkBussMapping(const std::function<void(const QString&)>& status = {});
void remapBusses(const std::function<void(const QString&)>& status = {});

}  // namespace zel::settingsdlg
