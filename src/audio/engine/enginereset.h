#pragma once

namespace zel::ZelDSound {

// Registers the reset of the wave engine's process-wide state (its devices
// and buffers, the players' tables and stream state) with core's
// resetProcessState().
void registerProcessReset();

}  // namespace zel::ZelDSound
