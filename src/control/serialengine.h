#pragma once
// The serial events of cues and the four port slots: the serial window's
// operations without its widgets. The slots (the show's commPorts) open and
// close their ports here; a fired cue's events are written to the open
// slots in order, each port queueing its bytes so that a GO never waits on
// a device. The groups of events (the show's serialEvents, one per cue that
// has events) are added to, edited and removed here; a freed group keeps
// its place, marked "#ZEL_EMPTY#", for the next cue that needs one.
//
// The window (serialview.h) hands its controls' values in as EditorValues
// and follows the engine through its signals.

#include "api/component.h"
#include "api/iserial.h"
#include "platform/comm/serialport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace zel::serial {

inline const QString kEmptyGroup = QStringLiteral("#ZEL_EMPTY#");

// What the window's editing controls hold.
struct EditorValues {
    QString text;          // the entry box
    bool ascii = false;    // the "ASCII" option (else "Hex")
    bool includeCR = false;
    int16_t port = 0;      // position in the port list: the slot
};

// The notice of a slot whose device went away; which: the port and its device.
QString lostDeviceText(const QString& slotName, const QString& which);

class SerialEngine : public QObject, public Component, public Iserial {
    Q_OBJECT
public:
    SerialEngine();
    ~SerialEngine() override;

    // ---- ports ----
    // Opens every enabled slot (its port closed first), each failure in the
    // slot's box; a disabled slot's open flag follows its port.
    void openSerial() override;
    void closeSerial() override;
    int16_t testSerial(int16_t slot, int16_t commPort, const QString& settings, bool actionOpen) override;
    void updateSerialNames() override;
    // The slot names for the port list, slot order.
    QStringList portNames() const;
    // Writes one event's bytes (and a CR as a second write) when the slot is open.
    void sendSerial(const QString& data, int16_t slot, bool cr);

    // ---- the cue list's calls ----
    void cueSerial(int16_t cue) override;
    void updateSerial() override;
    void killcue(int16_t& group) override;
    void deleteQEvent(int number, int16_t& cue) override;

    // ---- the window's buttons ----
    // Add to the selected cue; false when refused (header cue) or failed.
    bool add(const EditorValues& v);
    // Stores the controls into the event being edited and ends edit mode.
    void apply(const EditorValues& v);
    // Removes event k (from 1) of the selected cue.
    void remove(int k);
    // Sends the controls' content at once, storing nothing.
    void test(const EditorValues& v);

    // ---- edit mode ----
    void beginEdit(int k);
    bool editing() const { return editing_; }
    int editIndex() const { return editIndex_; }
    int16_t editCue() const { return editCue_; }

    // The last word of a port on bytes it dropped; empty when none.
    const QString& status() const { return status_; }
    // A slot's port (for tests and the benchmark).
    comm::SerialPort& port(int slot);

signals:
    // The window shows the selected cue again (number and events).
    void cueShown();
    void namesChanged();
    void editModeChanged(bool editing);
    void statusChanged(const QString& status);

private:
    void endEdit();
    void removeEvent(int16_t cue, int k);
    void send(const QString& data, int16_t slot, bool cr, uint64_t batch);
    comm::PortOptions optionsOf(int slot) const;

    std::array<std::unique_ptr<comm::SerialPort>, 4> ports_;
    std::array<comm::Handshake, 4> handshake_{};
    uint64_t batch_ = 0;
    bool editing_ = false;
    int editIndex_ = 0;
    int16_t editCue_ = 0;
    QString status_;
};

}  // namespace zel::serial
