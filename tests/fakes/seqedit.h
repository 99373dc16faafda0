#pragma once
#include "api/seqedit.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeSeqEdit : public RecordingFake, public ISeqEdit {
public:
    explicit FakeSeqEdit(QStringList& log) : RecordingFake(WindowId::SeqEdit, log) {}
    void editMIDI(int16_t position) override { record(QStringLiteral("editMIDI(%1)").arg(position)); }
    void recMIDI() override { record("recMIDI"); }
    void quickRecord() override { record("quickRecord"); }
    int16_t editorMode() const override { return mode; }
    int16_t mode = 0;
};

template <>
struct FakeFor<ISeqEdit> {
    using type = FakeSeqEdit;
};

}  // namespace zel::test
