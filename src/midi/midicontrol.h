#pragma once
// The MIDI Command events engine: it sends the events of the fired cue on
// the output ports (midiout), frees the events of a deleted cue or one
// deleted event, and carries the mixer program-change tools (the Mem
// column's value, replicate, offset). It is the component that carries the
// MIDI Command window's operations (IMIDIControl) whether or not the window
// is ever shown; the window's load runs load().
//
// Sending and freeing skip a failing step and go on with the next: a failed
// event never stops the remaining events of the cue.
//
// It also keeps the window's edit mode (the event being edited and the cue
// that owned it), so that whatever frees that event, or replaces the show,
// ends the edit before an Apply could write into a slot that another cue
// may take next.

#include "api/component.h"
#include "api/imidicontrol.h"
#include "midi/midievents.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <QString>
#include <vector>

namespace zel {

class MIDIControlEngine : public QObject, public Component, public IMIDIControl {
    Q_OBJECT
public:
    MIDIControlEngine();
    ~MIDIControlEngine() override;
    // The window's load: the note names, then the output ports (re)opened.
    void load();
    const std::vector<QString>& noteNames() const { return noteNames_; }

    // ---- IMIDIControl ----
    void CueMIDI(int16_t cue) override;
    void UpdateMIDI() override;
    void sendMidiEvent(int16_t slot) override;
    void sendBankSelect(int16_t slot, int16_t bank) override;
    void DeleteAll() override;
    void DeleteMIDIEvent(int number, int16_t& cue) override;
    void Device_Update() override;
    void Device_UpdateB() override;
    QStringList channelRows() override;
    // The port whose channel names the window's channel list shows.
    void setListedPort(bool portA) { listedPortA_ = portA; }
    void zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port) override;
    QString getMixerPC(int16_t& cue) override;
    int16_t getMixerVal(int16_t cue) override;
    void addMixerPC(int16_t cue, int16_t value) override;
    void replicateMixerPC() override;
    void offsetPC(int16_t offsetVal, int16_t startArr, int16_t endArr) override;

    // The mixer's channel and port, from the settings.
    static midievents::MixerChannel mixer();

    // ---- The window's edits ----
    // Appends the event to the selected cue's chain; returns its slot.
    int16_t addEvent(const MidiEvent& e);
    // Unlinks the slot from the selected cue's chain and frees it (its
    // fields stay); false, and nothing changed, when it is not in that chain.
    bool deleteEvent(int16_t slot);
    // Sends what the event describes (a bank select first where due),
    // without storing it.
    void sendEvent(const MidiEvent& e);

    // ---- Edit mode ----
    // Begins editing the event in the slot, owned by the cue.
    void beginEdit(int16_t slot, int16_t cue);
    void endEdit();
    bool editing() const { return editing_; }
    int16_t editSlot() const { return editSlot_; }
    int16_t editCue() const { return editCue_; }
    // Writes the values into the edited event, keeping its place in its
    // chain, and ends edit mode. Throws std::logic_error, after ending edit
    // mode with nothing written, when the slot is no longer in the chain of
    // the cue it was edited for.
    void applyEdit(const MidiEvent& values);

signals:
    // The selected cue's events are to be listed again.
    void eventListChanged();
    // The channel list is to show the names of port A (or B).
    void channelsChanged(bool portA);
    // A key picked in the Keyzone Explorer is to be added as a Note On.
    void zoneInput(int16_t chan, int16_t d1, const QString& description, const QString& port);
    // Edit mode began or ended.
    void editModeChanged(bool editing);

private:
    // The cue list rebuilt and, when shown, given the focus.
    static void refreshCueList();

    // Edit mode ends when its event is among the freed slots.
    void endEditOfFreed(const std::vector<int16_t>& freed);

    // A message a cue sent, kept so that a message the server dropped
    // rather than send late is named by the cue that sent it: the backend
    // reports only its first bytes.
    struct Sent {
        std::array<std::uint8_t, 3> head{};
        std::size_t size = 0;  // of head
        int16_t cue = 0;
    };
    void noteSent(const midievents::ShortMessage& m);
    void lateDropped(std::span<const std::uint8_t> head);
    std::deque<Sent> sent_;  // the newest last
    int16_t sendingCue_ = 0;  // the cue CueMIDI sends for (0: none)

    std::vector<QString> noteNames_;
    bool listedPortA_ = true;
    bool editing_ = false;
    int16_t editSlot_ = 0;
    int16_t editCue_ = 0;
};

}  // namespace zel
