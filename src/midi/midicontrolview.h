#pragma once
// The MIDI Command window over the MIDI Command events engine. Its load
// runs the engine's load (note names, output ports).

#include "core/toolwindow.h"

namespace zel {

class MIDIControlEngine;

class MIDIControl : public ToolWindow {
    Q_OBJECT
public:
    explicit MIDIControl(MIDIControlEngine* engine);
    void onLoad() override;

private:
    MIDIControlEngine* engine_;
};

}  // namespace zel
