#pragma once

namespace zel::cues {

// Registers the reset of the cue list's process-wide state (the drag, the
// editor's hand-over and the hooks) with core's resetProcessState().
void registerProcessReset();

}  // namespace zel::cues
