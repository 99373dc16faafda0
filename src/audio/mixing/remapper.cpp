/*
 * Prepares the buss mapping lists, passes the operator's edits on to the rules in remap, and
 * writes an accepted mapping into the show. mapTest comes first, since addDevice, remDevice and
 * done all work on the lists it fills. done tries the new table on the sound engine before it
 * moves the wave events, and assigns bussTable last, so a mapping turned down on the way never
 * gets that far.
 */
#include "audio/mixing/remapper.h"

#include "api/isoundengine.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/platform.h"

namespace zel {

void BussRemapper::mapTest() {
    doneAccepted = false;
    lists = remap::Lists{};
    std::vector<sound::DeviceInfo> devices;
    // A failed enumeration leaves devices empty, which then counts as a machine without a sound
    // device.
    attempt([&] { devices = platform().sound().enumerate(); });
    lists.noDevice = devices.empty();
    attempt([&] { remap::fillBussList(lists, show().newBussTable, devices); },
            [] {
                declarations::showError(QStringLiteral("bussRemap fillBussListTest"),
                                        QStringLiteral("Items remain unresolved in List"),
                                        QStringLiteral("Buss Remapper"));
            });
    attempt([&] { remap::fillAvailList(lists, ZelDSound::listSoundDevices()); },
            [] {
                declarations::showError(QStringLiteral("bussRemap fillAvailList"),
                                        QStringLiteral("Unable to complement availble devices"),
                                        QStringLiteral("Buss Remapper"));
            });
    // Comes after both fills, because it weighs the targets against the rows that may take them.
    attempt([&] { remap::greyMappedDevices(lists); });
    attempt([&] { remap::colourVirtualPorts(lists); });
}

void BussRemapper::addDevice(int row, int target) {
    attempt([&] { remap::mapDevice(lists, row, target); },
            [] {
                declarations::showError(QStringLiteral("bussRemap adddevice_click"),
                                        QStringLiteral("Problem with new device entry"),
                                        QStringLiteral("Buss Remapper"));
            });
}

void BussRemapper::remDevice(int row) { remap::unmapDevice(lists, row); }

bool BussRemapper::done() {
    if (lists.noDevice) {
        // Nothing here can take the busses: the show keeps them as saved.
        doneAccepted = true;
        return true;
    }
    try {
        if (const auto refusal = remap::doneRefusal(lists)) {
            declarations::msgBox(refusal->text, MsgIcon::Critical, MsgButtons::OK, refusal->title);
            return false;
        }
        Show& s = show();
        s.newBussTable = remap::buildTable(lists);
        const int16_t result = win<ISoundEngine>().reInitSoundDevices();
        // -1 is success. Any other result is looked up as an entry of the new table, so 2 names
        // the device of buss 2; a result outside the table gives an empty name instead of a bad
        // access.
        if (result != -1) {
            const QString device = result >= 0 && static_cast<std::size_t>(result) < s.newBussTable.size()
                                       ? s.newBussTable[static_cast<std::size_t>(result)].deviceName
                                       : QString();
            declarations::msgBox(QStringLiteral("Failure in DS Initialisation: ") + device +
                                     QStringLiteral(". Please review device capabilities and re-map."),
                                 MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel DirectSound"));
            return false;
        }
        remap::moveWaveEvents(lists, s.wavEvents, s.playerCount);
        remap::followDefaultNames(lists);
        // Built a second time because followDefaultNames may have changed names since the first
        // build: a row "Buss 3" that became number 2 is now "Buss 2".
        s.newBussTable = remap::buildTable(lists);
        s.bussTable = s.newBussTable;
        doneAccepted = true;
        return true;
    } catch (...) {
        logSkipped();
        attempt([] {
            declarations::showError(QStringLiteral("bussRemap done_click"), QStringLiteral("Failure in renewing Devices"),
                                    QStringLiteral("Buss Remapper"));
        });
        return false;
    }
}

}  // namespace zel
