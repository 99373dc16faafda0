#pragma once
// The CD drive on libcdio: a drive's device, or a BIN/CUE image through
// libcdio's image driver. The table of contents is read at Open; Play
// starts a reader thread that reads the audio sectors ahead into a ring,
// and a stream tick on the UI thread moves them into a looping buffer on the
// sound layer's default device (drives that play through an analog cable
// are rare, so the sound always comes through our mixer). Position follows
// the buffer's play cursor: the sector heard, not the sector read.

#include "platform/cd/cddrive.h"

#include <QString>
#include <functional>
#include <memory>

namespace zel {
class TimerFactory;
namespace sound {
class SoundSystem;
}
}  // namespace zel

namespace zel::cd {

// device: a drive's device path, or a file ending in ".cue"; empty: the
// machine's default drive. No drive at all reads as a drive without a disc.
std::unique_ptr<CdSystem> createCdioSystem(const QString& device, std::function<sound::SoundSystem&()> sound,
                                           TimerFactory& timers);
// ZEL_CD_DEVICE from the environment (empty when unset).
QString cdDeviceFromEnvironment();

}  // namespace zel::cd
