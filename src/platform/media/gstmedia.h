#pragma once
// Media controls on GStreamer: each control decodes its file with a pipeline
// of its own (uridecodebin, audioconvert, audioresample, appsink at the
// mixer's rate, 16-bit stereo; video streams are left undecoded) into a
// streamed voice of our mixer on the default output, as the CD drive does.
//
// Threads: GStreamer's streaming threads write the decoded frames into the
// voice's ring; one loader thread of the media system builds, starts, seeks
// and tears down pipelines, and measures lengths; the UI thread only starts
// and stops the voice, reads atomics and pops the pipeline's bus in its
// stream tick. Nothing on the UI thread waits for GStreamer, except an Open
// given Wait, which runs events while it waits.
//
// The output: opened when first needed. Lost, or not opened because its
// server did not answer, it is looked for by a watch that asks the server
// on a thread of its own and opens it the moment the server answers; every
// open control then takes it, from where it stands, with no new Open. Until
// then a Play throws NoSoundDevice and starts nothing, then or later.

#include "platform/media/mediacontrol.h"

#include <functional>
#include <memory>

namespace zel {
class TimerFactory;
namespace sound {
class SoundSystem;
}
}  // namespace zel

namespace zel::media {

// Decoded ahead into the voice's buffer before a Play is heard at once.
inline constexpr int64_t kPrimeMs = 500;

std::unique_ptr<MediaSystem> createGstMediaSystem(std::function<sound::SoundSystem&()> sound, TimerFactory& timers);

}  // namespace zel::media
