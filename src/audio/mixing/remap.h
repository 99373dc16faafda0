#pragma once
// The Device & Buss Remapper's lists and rules, free of widgets: the show's
// busses (one row each) with the target each is given on this machine, the
// targets on offer, and what Done! makes of them.
//
// A row's identifier ("guid") says what it maps onto: a device identifier,
// "VPP" for the virtual programming port, "BUSS" for another buss of the show
// (whose row number is in winIndex), or nothing (the row is unresolved).

#include "audio/engine/zeldsound.h"
#include "core/grid.h"
#include "core/records.h"
#include "platform/sound/soundtypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace zel::remap {

// Seven blanks, then three question marks.
inline const QString kUnresolved = QStringLiteral("       ???");
inline const QString kVirtualPort = QStringLiteral("{Virtual Programming Port}");
inline const QString kVpp = QStringLiteral("VPP");
inline const QString kBuss = QStringLiteral("BUSS");
inline constexpr int kNameLength = 10;

// One buss of the show as opened.
struct Row {
    QString number;       // "1.", "2.", ...
    QString device;       // the device the show stored
    QString description;  // the buss's name
    QString mapsTo;
    QString winIndex;
    QString guid;
    QString newIndex;
    bool deviceBlue = false;
    bool mapsToBlue = false;
};

// One target on offer.
struct Target {
    QString index;
    QString device;
    QString winIndex;
    QString guid;
    bool blue = false;
    bool greyed = false;
};

struct Lists {
    std::vector<Row> rows;
    std::vector<Target> targets;
    QString label3;
    QString label4;
    // This machine has no sound device: Done! keeps the show's busses.
    bool noDevice = false;
};

inline const QString kNoDeviceNote =
    QStringLiteral("No sound device is available on this machine. Done! keeps the show's busses as saved.");

// The show's busses (entries 1..upper bound - 1). A buss whose stored device
// is present maps onto it with this machine's number and identifier.
void fillBussList(Lists& l, const std::vector<BussEntry>& table, const std::vector<sound::DeviceInfo>& devices);
// The device report's rows (devices, then the virtual port), then one
// entry per row of the show list.
void fillAvailList(Lists& l, const std::vector<ZelDSound::SoundDeviceRow>& devices);
// Greys the targets no row may take now, then numbers the kept rows.
void greyMappedDevices(Lists& l);
void numberNewBusses(Lists& l);
// Blue virtual-port cells and the two notes (the preparation's last step).
void colourVirtualPorts(Lists& l);

// Row and target positions from 0; -1 for none. False when nothing changed.
bool mapDevice(Lists& l, int row, int target);
bool unmapDevice(Lists& l, int row);
// Takes at most ten characters, as typed.
void rename(Lists& l, int row, const QString& name);

// ---- Done! -----------------------------------------------------------------

struct Refusal {
    QString text;
    QString title;
};
// The first check the list fails, in the order the operator is told.
std::optional<Refusal> doneRefusal(const Lists& l);
// The number row r (from 1) will have after Done!; 0 for a row without one.
int newNumber(const Lists& l, int r);
// The new table: element 0, one entry per kept row, the spare.
std::vector<BussEntry> buildTable(const Lists& l);
// Every wave event on a buss of the list moves to that buss's new number,
// each exactly once.
void moveWaveEvents(const Lists& l, SparseGrid<WavEvent>& events, int playerCount);
// A kept row named "Buss <its row number>" takes "Buss <its new number>".
void followDefaultNames(Lists& l);

}  // namespace zel::remap
