#pragma once
// A connection whose other end has gone (a sound server that died, a session
// manager or an X display killed) makes the next write to it fail. Left to
// the default, that write also raises SIGPIPE, which ends the whole process
// at once from whatever thread wrote, with nothing kept: libjack blocks it
// only in the thread that opens a client, and the session and display
// libraries not at all. Ignored, the write fails with EPIPE and the owner of
// the connection handles it as the loss of its device.

namespace zel {

// Once, first in main(), before any thread starts: the setting is the
// process's. A child that QProcess starts gets the default back.
void ignoreBrokenPipes() noexcept;

}  // namespace zel
