#include "midi/midicontrolview.h"

#include "core/declarations.h"
#include "midi/midicontrol.h"
#include "platform/log.h"

#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

namespace zel {

MIDIControl::MIDIControl(MIDIControlEngine* engine) : ToolWindow(WindowId::MIDIControl), engine_(engine) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(windowCaption(WindowId::MIDIControl) +
                                 QStringLiteral("\n(the event editor is not available in this build)"),
                             this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(300, 120);
}

void MIDIControl::onLoad() {
    try {
        if (!engine_) throw std::logic_error("the MIDI Command window has no engine");
        engine_->load();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl form_load"), QStringLiteral("Unable to create default view"),
                                QStringLiteral("MIDI Control"));
    }
}

}  // namespace zel
