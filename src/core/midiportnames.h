#pragma once
// The device the operator chose for each MIDI port (Out A, Out B, the
// input), by its name. The show file keeps only the ports' list positions,
// and a position names another device whenever the devices are listed in
// another order (USB interfaces at boot, a bridge started later): the
// lighting desk would get the sound desk's messages. So the name is kept
// too, outside the show file (whose format stays as it is): in the settings
// store, per show file (by its full path, links resolved), beside the
// position it was chosen at.
// A show whose position is no longer that one (edited on another machine)
// or that has no name here (from another machine, or older) is opened by
// its position.
//
// The process's show's choices are held in memory as well: a show not saved
// yet keeps them until its first save writes them under its file.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace zel::midiportnames {

enum class Port { OutA = 0, OutB = 1, In = 2 };

// A device as the operator chose it: the port's setting then, the device's
// name without the numbers a device plugged in again gets anew
// (midi::peerName), and which of the devices of that name it was (0 the
// first listed; two interfaces of one make share a name).
struct Choice {
    int setting = 0;
    std::string name;
    int ordinal = 0;
    bool operator==(const Choice&) const = default;
};

// The choice of the device at index of the list, made at setting.
Choice choiceOf(const std::vector<std::string>& devices, int index, int setting);
// Where the chosen device is in the list now; nothing when it is not there.
std::optional<int> find(const std::vector<std::string>& devices, const Choice& choice);

// The choice known for the port of the process's show at its setting now;
// nothing when none is (or it was made at another setting).
std::optional<Choice> chosen(Port port, int setting);
// The operator chose the device at index of devices (the list the choice
// was made from) at setting for the port of the process's show; an index
// outside the list (no device, the mapper) forgets the port's name. Stored
// at once when the show has a file.
void choose(Port port, int setting, const std::vector<std::string>& devices, int index);

// The device a port of the process's show opens on, as an index of the
// list: the device of the name chosen at its setting, wherever the list has
// it now (nothing while it is not there); where no name is known here, the
// device at the setting's position (setting - 2 for an output, setting - 1
// for the input), and byPosition says so. Settings 0 and 1 (the mapper)
// name no device.
std::optional<int> pick(const std::vector<std::string>& devices, Port port, int setting, bool* byPosition);
// The device a port waits for, as its notice names it: the one pick()
// gives (found at index), else the name chosen at its setting; empty
// where neither is known.
std::string awaitedDevice(const std::vector<std::string>& devices, Port port, int setting, std::optional<int> index);
// The setting a port of the process's show opens at: the show's, but none
// (0) for one no device can stand for: a negative one, and Out B's when it
// is Out A's (the outputs map to separate devices). The show keeps what it
// holds; the Settings show the port at this one.
int usableSetting(Port port);

// Where a port opened by its position: the log and the port's notice name
// the device it opened on (the operator confirms it by choosing it in the
// settings, which takes the notice down).
void sayOpenedByPosition(Port port, const std::string& device);
QString noticeKey(Port port);
inline const QString kNoticeTitle = QStringLiteral("MIDI");
// That notice's text.
QString openedByPositionText(Port port, const std::string& device);

// The settings store's key and a value's name for a show file and port:
// the same for every path that names the file (relative, through a link).
inline const QString kKey = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\MIDI Devices");
QString valueName(const QString& showPath, Port port);

// A port of the process's show opened on device at setting (with the
// choice known for it then: a name, or none where it opened by its
// position). Forgotten when the show is replaced, or by forgetOpened once
// the port is closed.
void opened(Port port, int setting, const std::string& device);
void forgetOpened(Port port);
// The one rule of a port opened again at the setting it has (the
// operator's OK in the Settings, the port left as it was): it keeps its own
// device, there or gone, when it opened in this show at that setting and
// the choice known for it is still the one it opened with (the same name,
// or still none). A device that went is no reason to take another: the one
// at its position now may be another, and the named one is waited for.
// That device; nothing where the port opens as its setting says.
std::optional<std::string> keptDevice(Port port, int setting);

// Forgets what is held in memory (the store keeps it), with the rest of
// the process's state.
void reset();

}  // namespace zel::midiportnames
