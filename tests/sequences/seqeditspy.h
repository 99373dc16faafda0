#pragma once
// Stands in for the list editor where a test asks what the sequence windows
// asked of it: each call is recorded as "SeqEdit.<call>".

#include "api/component.h"
#include "api/seqedit.h"
#include "core/windowregistry.h"

#include <QStringList>
#include <memory>

namespace zel::test {

class SeqEditSpy : public Component, public ISeqEdit {
public:
    explicit SeqEditSpy(QStringList& calls) : calls_(calls) {}
    void editMIDI(int16_t position) override { calls_ << QStringLiteral("SeqEdit.editMIDI(%1)").arg(position); }
    void recMIDI() override { calls_ << QStringLiteral("SeqEdit.recMIDI"); }
    void quickRecord() override { calls_ << QStringLiteral("SeqEdit.quickRecord"); }
    int16_t editorMode() const override { return 0; }

    static void install(QStringList& calls) {
        registry().setComponent(WindowId::SeqEdit, [&calls] { return std::make_shared<SeqEditSpy>(calls); });
    }

private:
    QStringList& calls_;
};

}  // namespace zel::test
