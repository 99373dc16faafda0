/*
 * Edits the mapping of busses to output devices and turns the result into a new buss table.
 * fillBussList builds one row per existing buss, and fillAvailList, which needs those rows, lists
 * the devices followed by the busses as targets. mapDevice and unmapDevice change a row and then
 * refresh the grey marks and new numbers of the whole list. A row's guid carries its state: empty
 * is unmapped, kBuss means merged onto another buss, and other values make it a buss of the new
 * table. doneRefusal checks the finished lists, after which buildTable, moveWaveEvents and
 * followDefaultNames work from the new numbers.
 */
#include "audio/mixing/remap.h"

#include "audio/engine/busses.h"
#include "core/attempt.h"

namespace zel::remap {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool isVirtualPortText(const QString& s) { return s == kVirtualPort; }

// A row is mapped onto a buss.
bool merged(const Row& r) { return r.guid == kBuss; }
// A row that becomes a buss of the new table.
bool kept(const Row& r) { return !r.guid.isEmpty() && r.guid != kBuss; }

// The row (from 0) that a buss target or a merged row names; -1 when none.
int rowNamed(const Lists& l, const QString& winIndex) {
    // Row numbers are text counted from 1, so "3" gives 2. Empty text fails the conversion and
    // gives -1.
    bool ok = false;
    const int r = winIndex.toInt(&ok);
    return ok && r >= 1 && r <= static_cast<int>(l.rows.size()) ? r - 1 : -1;
}

}  // namespace

// Busses count from 1 in the table, so entry 0 gets no row.
void fillBussList(Lists& l, const std::vector<BussEntry>& table, const std::vector<sound::DeviceInfo>& devices) {
    l.rows.clear();
    const int count = ZelDSound::bussCount(table);
    for (int r = 1; r <= count; ++r) {
        attempt([&] {
            const BussEntry& e = table[at(r)];
            Row row;
            row.number = QString::number(r) + QLatin1Char('.');
            row.device = e.deviceName;
            row.description = e.bussName;
            row.winIndex = QString::number(e.deviceIndex);
            row.guid = e.deviceGuid;
            const int d = ZelDSound::findDeviceByName(e.deviceName, devices);
            if (d >= 0) {
                // The device is here: the row names it as this machine
                // numbers and identifies it, so the new table cannot name one
                // device by description and another by number.
                const sound::DeviceInfo& device = devices[at(d)];
                row.mapsTo = QString::fromStdString(device.description);
                row.winIndex = QString::number(d + 1);
                row.guid = QString::fromStdString(device.identity);
            } else {
                // Only mapsTo is marked; the stored number and guid stay. That is why doneRefusal
                // looks for this text and does not go by the guid.
                row.mapsTo = kUnresolved;
            }
            l.rows.push_back(std::move(row));
        });
    }
}

void fillAvailList(Lists& l, const std::vector<ZelDSound::SoundDeviceRow>& devices) {
    l.targets.clear();
    for (const ZelDSound::SoundDeviceRow& d : devices)
        l.targets.push_back({QString(), d.description, d.number, d.identity, d.virtualPort, false});
    for (const Row& r : l.rows) {
        Target t;
        t.device = QLatin1Char('[') + r.description + QLatin1Char(']');
        // Drops the dot that fillBussList put after the number: "3." becomes "3", which rowNamed
        // can read.
        t.winIndex = r.number.chopped(1);
        t.guid = kBuss;
        l.targets.push_back(std::move(t));
    }
}

void greyMappedDevices(Lists& l) {
    if (l.targets.size() < 2) return;
    for (Target& t : l.targets) {
        attempt([&] {
            // A virtual port is never greyed, so several rows can be mapped to it.
            if (isVirtualPortText(t.device)) {
                t.blue = true;
                t.greyed = false;
                return;
            }
            t.blue = false;
            t.greyed = false;
            // A device is taken once a row maps to it directly, which keeps it to one buss.
            // Further rows can still share it by choosing that row's buss as their target.
            if (t.guid != kBuss) {
                for (const Row& r : l.rows)
                    if (!merged(r) && r.mapsTo == t.device) t.greyed = true;
            } else {
                const int r = rowNamed(l, t.winIndex);
                // A buss can only be a target while its own row stands on a device or virtual
                // port. This keeps new chains of merged rows from being made.
                if (r >= 0) t.greyed = merged(l.rows[at(r)]) || l.rows[at(r)].guid.isEmpty();
            }
        });
    }
    // Numbering may unmap rows, but the grey marks stay right: a merged row and an unmapped one
    // both grey their buss target.
    numberNewBusses(l);
}

// Numbers the kept rows without gaps in list order. Of three rows with the second merged onto the
// first, the new numbers are 1, blank and 2.
void numberNewBusses(Lists& l) {
    int counter = 1;
    for (Row& row : l.rows) {
        attempt([&] {
            if (merged(row)) {
                row.newIndex.clear();
                const int target = rowNamed(l, row.winIndex);
                // A chain of buss targets is broken: this row has to be mapped again.
                if (target >= 0 && merged(l.rows[at(target)])) {
                    row.mapsTo = kUnresolved;
                    row.mapsToBlue = false;
                    row.winIndex.clear();
                    row.guid.clear();
                }
            } else if (!row.guid.isEmpty()) {
                row.newIndex = QString::number(counter++);
            }
        });
    }
}

void colourVirtualPorts(Lists& l) {
    for (Row& r : l.rows) {
        r.deviceBlue = isVirtualPortText(r.device);
        r.mapsToBlue = isVirtualPortText(r.mapsTo);
    }
    l.label3 = l.noDevice ? kNoDeviceNote : QStringLiteral("Use this module to create new buss and device mappings.");
    l.label4 = QStringLiteral("Note: Available Devices appearing in grey are already mapped or are not mappable items.");
}

// Relies on the grey marks being up to date. Returns false, with nothing changed, for an index out
// of range, a greyed target or a buss mapped to itself.
bool mapDevice(Lists& l, int row, int target) {
    if (row < 0 || target < 0 || row >= static_cast<int>(l.rows.size()) ||
        target >= static_cast<int>(l.targets.size()))
        return false;
    const Target& t = l.targets[at(target)];
    if (t.greyed) return false;
    if (t.guid == kBuss && t.winIndex == QString::number(row + 1)) return false;
    Row& r = l.rows[at(row)];
    r.mapsTo = t.device;
    r.mapsToBlue = isVirtualPortText(t.device);
    r.winIndex = t.winIndex;
    r.guid = t.guid;
    // Goes over all targets, so the device the row had before becomes available again.
    greyMappedDevices(l);
    return true;
}

// Rows merged onto this one keep pointing at it. doneRefusal blocks the change until this row is
// mapped again.
bool unmapDevice(Lists& l, int row) {
    if (row < 0 || row >= static_cast<int>(l.rows.size())) return false;
    Row& r = l.rows[at(row)];
    attempt([&] {
        r.mapsTo = kUnresolved;
        r.mapsToBlue = false;
        r.winIndex.clear();
        r.guid.clear();
    });
    greyMappedDevices(l);
    return true;
}

void rename(Lists& l, int row, const QString& name) {
    if (row < 0 || row >= static_cast<int>(l.rows.size())) return;
    l.rows[at(row)].description = name.left(kNameLength);
}

// ---- Done! -----------------------------------------------------------------

std::optional<Refusal> doneRefusal(const Lists& l) {
    bool anyKept = false;
    bool allVirtual = true;
    for (const Row& r : l.rows)
        if (r.mapsTo == kUnresolved)
            return Refusal{QStringLiteral("Some buss mappings remain unresolved. This must be fixed to continue!"),
                           QStringLiteral("Zel")};
    for (const Row& r : l.rows) {
        if (!kept(r)) continue;
        anyKept = true;
        if (r.guid != kVpp) allVirtual = false;
    }
    if (anyKept && allVirtual)
        return Refusal{QStringLiteral("Cannot have only Virtual Programming Ports in Show. There must be at least "
                                      "one Physical Output to map to!"),
                       QStringLiteral("Zel DirectSound")};
    if (!anyKept)
        return Refusal{QStringLiteral("Please select at least one physical output!"), QStringLiteral("Buss Remap")};
    return std::nullopt;
}

// The number that old buss r gets in the new table, or 0 when it has none. A merged row takes the
// number of its target; one step is enough because numberNewBusses breaks longer chains.
int newNumber(const Lists& l, int r) {
    if (r < 1 || r > static_cast<int>(l.rows.size())) return 0;
    const Row* row = &l.rows[at(r - 1)];
    if (merged(*row)) {
        const int target = rowNamed(l, row->winIndex);
        if (target < 0) return 0;
        row = &l.rows[at(target)];
    }
    return kept(*row) ? row->newIndex.toInt() : 0;
}

// Needs the numbers from numberNewBusses: kept rows are appended in the same order, so each lands
// at the index its newIndex names.
std::vector<BussEntry> buildTable(const Lists& l) {
    // Entry 0 is left blank so that buss 1 sits at index 1.
    std::vector<BussEntry> table(1);
    int firstPhysical = 0;
    for (const Row& r : l.rows)
        if (kept(r) && r.guid != kVpp) {
            firstPhysical = r.newIndex.toInt();
            break;
        }
    for (const Row& r : l.rows) {
        if (!kept(r)) continue;
        BussEntry e;
        e.deviceName = r.mapsTo;
        e.deviceGuid = r.guid;
        e.bussName = r.description;
        e.isVirtual = r.guid == kVpp;
        // A virtual port stores the new number of the first physical buss here, a physical one its
        // device number. With a virtual port first and device 4 second, the entries hold 2 and 4.
        e.deviceIndex = static_cast<int16_t>(e.isVirtual ? firstPhysical : r.winIndex.toInt());
        table.push_back(std::move(e));
    }
    table.emplace_back();
    return table;
}

void moveWaveEvents(const Lists& l, SparseGrid<WavEvent>& events, int playerCount) {
    // Each event is judged by the buss it had when Done! was pressed, so
    // none is moved twice whatever the order of the rows. Only an event
    // whose buss changes is written to (an empty one too: it keeps its buss
    // for a file added later).
    for (int row = 0; row < events.size2(); ++row) {
        for (int p = 1; p <= playerCount && p < events.size1(); ++p) {
            // Events count busses from 0 and rows from 1. If old buss 3 becomes 2, an output of 2
            // is looked up as 3 and written back as 1.
            const int b = events(p, row).output + 1;
            if (b < 1 || b > static_cast<int>(l.rows.size())) continue;
            const int n = newNumber(l, b);
            // A result of 0 means the buss has no new number, and the event is left as it is.
            if (n >= 1 && n != b) events.edit(p, row).output = static_cast<int16_t>(n - 1);
        }
    }
}

// Only a name still equal to the default for its old number is changed, so "Buss 3" on row 3
// becomes "Buss 2" when that is its new number. buildTable copies the descriptions, so the table
// shows the new names only if this runs before it.
void followDefaultNames(Lists& l) {
    for (int r = 1; r <= static_cast<int>(l.rows.size()); ++r) {
        Row& row = l.rows[at(r - 1)];
        if (kept(row) && row.description == QStringLiteral("Buss ") + QString::number(r))
            row.description = QStringLiteral("Buss ") + row.newIndex;
    }
}

}  // namespace zel::remap
