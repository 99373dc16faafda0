#pragma once

namespace zel {

class WindowRegistry;

// The cue list, the cue editor and the cue management dialogs.
void registerCues(WindowRegistry& reg);

}  // namespace zel
