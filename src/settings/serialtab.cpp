/*
 * Supplies the Serial tab's list entries and carries its choices to the serial ports. Ticking or
 * clearing a frame and choosing another port act on the live slot at once, while the remaining
 * values wait until the whole tab is applied.
 */
#include "settings/serialtab.h"

#include "api/iserial.h"
#include "control/serialtext.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/win.h"

namespace zel::settingsdlg {

QStringList serialBauds() {
    return {QStringLiteral("300"),  QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("2400"),
            QStringLiteral("4800"), QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("57600"), QStringLiteral("115200")};
}
// The form stores the position, not the text, so reordering these entries would change what stored
// values mean; the same holds for the handshakes.
QStringList serialParities() {
    return {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
            QStringLiteral("Space")};
}
QStringList serialHandshakes() {
    return {QStringLiteral("None"), QStringLiteral("RTS"), QStringLiteral("RTSXonXoff"), QStringLiteral("XonXoff")};
}
QStringList serialDataBits() { return {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}; }
QStringList serialStopBits() { return {QStringLiteral("1"), QStringLiteral("2")}; }
QStringList serialPortNumbers() {
    QStringList ports;
    for (int n = 1; n <= 8; ++n) ports << QString::number(n);
    return ports;
}

namespace {
void closeSlot(int slot) { win<Iserial>().testSerial(static_cast<int16_t>(slot), 0, QStringLiteral("close"), false); }
}  // namespace

bool commEnabledClicked(const CommPortConfig& frame, int slot, bool ticked) {
    if (!ticked) {
        closeSlot(slot);
        return false;
    }
    // portIndex counts from 0 and port numbers from 1: index 2 opens port 3. A result of 0 means
    // the port opened.
    const int16_t result = win<Iserial>().testSerial(static_cast<int16_t>(slot),
                                                     static_cast<int16_t>(frame.portIndex + 1),
                                                     serial::settingsText(frame), true);
    if (result == 0) return true;
    declarations::msgBox(QStringLiteral("Unable to Open Comm Port. The Port may be busy or unavailable."),
                         MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Serial Comms"));
    return false;
}

void commPortChosen(int slot) { closeSlot(slot); }

void applySerialTab(const CommFrames& frames) {
    Iserial& serial = win<Iserial>();
    // All slots close before any opens, so two slots can swap ports without one still holding the
    // other's.
    for (int i = 0; i < 4; ++i) closeSlot(i);
    Show& s = show();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The flag comes from the slot table after the closing; the one in the frame is only the
        // dialog's copy.
        const int16_t open = s.commPorts[i].isOpen;
        s.commPorts[i] = frames[i];
        s.commPorts[i].isOpen = open;
    }
    serial.openSerial();
    serial.updateSerialNames();
}

}  // namespace zel::settingsdlg
