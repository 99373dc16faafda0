/*
 * Logs MIDI requests and sends nothing. The calls that return something are logged too, then
 * answered from public fields the test fills, rows and mixerPCs, or with a fixed value; logged
 * edits such as DeleteAll and addMixerPC do not change those answers.
 */
#pragma once
#include "api/imidicontrol.h"
#include "fakes/recording.h"

#include <QHash>

namespace zel::test {

class FakeMIDIControl : public RecordingFake, public IMIDIControl {
public:
    explicit FakeMIDIControl(QStringList& log) : RecordingFake(WindowId::MIDIControl, log) {}
    void CueMIDI(int16_t cue) override { record(QStringLiteral("CueMIDI(%1)").arg(cue)); }
    void UpdateMIDI() override { record("UpdateMIDI"); }
    void sendMidiEvent(int16_t slot) override { record(QStringLiteral("sendMidiEvent(%1)").arg(slot)); }
    void sendBankSelect(int16_t slot, int16_t bank) override {
        record(QStringLiteral("sendBankSelect(%1,%2)").arg(slot).arg(bank));
    }
    void DeleteAll() override { record("DeleteAll"); }
    void DeleteMIDIEvent(int row, int16_t& cue) override {
        record(QStringLiteral("DeleteMIDIEvent(%1,%2)").arg(row).arg(cue));
    }
    void Device_Update() override { record("Device_Update"); }
    void Device_UpdateB() override { record("Device_UpdateB"); }
    QStringList channelRows() override {
        record("channelRows");
        return rows;
    }
    QStringList rows;
    // The two texts are filled in together in one pass, so a marker such as %4 inside the
    // description is kept as it is and not replaced by the port.
    void zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port) override {
        record(QStringLiteral("zoneExplorerInput(%1,%2,%3,%4)").arg(chan).arg(d1).arg(description, port));
    }
    // The Mem texts getMixerPC answers, by cue; empty for any other cue.
    QHash<int16_t, QString> mixerPCs;
    QString getMixerPC(int16_t& cue) override {
        record(QStringLiteral("getMixerPC(%1)").arg(cue));
        // Looking up an unknown cue does not add an entry for it, and cue itself stays as passed.
        return mixerPCs.value(cue);
    }
    int16_t getMixerVal(int16_t cue) override {
        record(QStringLiteral("getMixerVal(%1)").arg(cue));
        // The same answer for every cue, even after addMixerPC has logged a value for it.
        return -1;
    }
    void addMixerPC(int16_t cue, int16_t value) override {
        record(QStringLiteral("addMixerPC(%1,%2)").arg(cue).arg(value));
    }
    void replicateMixerPC() override { record("replicateMixerPC"); }
    void offsetPC(int16_t offsetVal, int16_t startArr, int16_t endArr) override {
        record(QStringLiteral("offsetPC(%1,%2,%3)").arg(offsetVal).arg(startArr).arg(endArr));
    }
};

template <>
struct FakeFor<IMIDIControl> {
    using type = FakeMIDIControl;
};

}  // namespace zel::test
