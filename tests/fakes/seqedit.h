/*
 * Logs the editing and recording calls, while the queries answer from fields the test sets. The
 * two are not linked: recMIDI leaves recording false, and editMIDI leaves mode at 0, until the
 * test changes them.
 */
#pragma once
#include "api/iseqedit.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSeqEdit : public RecordingFake, public ISeqEdit {
public:
    explicit FakeSeqEdit(QStringList& log) : RecordingFake(WindowId::SeqEdit, log) {}
    void editMIDI(int16_t position) override { record(QStringLiteral("editMIDI(%1)").arg(position)); }
    void recMIDI() override { record("recMIDI"); }
    void quickRecord() override { record("quickRecord"); }
    int16_t editorMode() const override { return mode; }
    // Logged, then agreed to without conditions; only a failOn entry keeps the caller from getting
    // true.
    bool closeRequest() override {
        record("closeRequest");
        return true;
    }
    QString keepChangedSequence() override {
        record("keepChangedSequence");
        return {};
    }
    // Answers from the field and, though not const, leaves no line in the log.
    QByteArray changedSequence() override { return changed; }
    bool seqRecording() const override { return recording; }
    void recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) override {
        record(QStringLiteral("recIncoming(%1,%2,%3,%4)").arg(status).arg(data1).arg(data2).arg(timestamp));
    }
    int16_t mode = 0;
    bool recording = false;
    QByteArray changed;
};

template <>
struct FakeFor<ISeqEdit> {
    using type = FakeSeqEdit;
};

}  // namespace zel::test
