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

#include "api/component.h"
#include "api/midicontrol.h"
#include "midi/midievents.h"

#include <QObject>
#include <QString>
#include <vector>

namespace zel {

class MIDIControlEngine : public QObject, public Component, public IMIDIControl {
    Q_OBJECT
public:
    // The window's load: the note names, then the output ports (re)opened.
    void load();
    const std::vector<QString>& noteNames() const { return noteNames_; }

    // ---- IMIDIControl ----
    void CueMIDI() override;
    void UpdateMIDI() override;
    void sendMidiEvent(int16_t slot) override;
    void sendBankSelect(int16_t slot, int16_t bank) override;
    void DeleteAll() override;
    void DeleteMIDIEvent(int row, int16_t& cue) override;
    void Device_Update() override;
    QString getMixerPC(int16_t& cue) override;
    int16_t getMixerVal(int16_t cue) override;
    void addMixerPC(int16_t cue, int16_t value) override;
    void replicateMixerPC() override;
    void offsetPC(int16_t offsetVal, int16_t startArr, int16_t endArr) override;

    // The mixer's channel and port, from the settings.
    static midievents::MixerChannel mixer();

signals:
    // The selected cue's events are to be listed again.
    void eventListChanged();
    // The channel names are to be listed again.
    void channelsChanged();

private:
    // The cue list rebuilt and, when shown, given the focus.
    static void refreshCueList();

    std::vector<QString> noteNames_;
};

}  // namespace zel
