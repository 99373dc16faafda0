#pragma once
// Real-time scheduling for the platform's own time-critical threads (a sound
// device's main loop, the MIDI sender). A thread asks for SCHED_RR, as the
// sound servers' own threads run, with SCHED_RESET_ON_FORK so that no child
// process inherits it. Granted where the process may have it (root,
// CAP_SYS_NICE, or an rtprio limit such as an audio group sets); else the
// thread goes on as it was and its owner says so in the log.

#include <QString>

namespace zel {

// The sound servers' own default priority.
inline constexpr int kRealTimePriority = 5;

// Asks real-time scheduling for the calling thread. 0 when granted, else the
// error number of the refusal.
int runRealTime(int priority = kRealTimePriority) noexcept;

// Lowers the calling thread's timer slack, the time the kernel may add to
// any timed wait of the thread to merge wake-ups (50 microseconds by
// default), so that a 1 ms timer of the thread's event loop wakes it on
// time. 0 when done, else the error number.
int lowerTimerSlack(unsigned long nanoseconds = 1000) noexcept;

// Keeps the memory the process frees for its own next allocations instead of
// handing it back to the kernel: a GO loads each wave player into a fresh
// buffer (a second of sound, some 190 KB) while the last cue's buffers are
// freed, and memory handed back and taken again comes as new pages, a page
// fault per 4 KB: with sixteen players some 700 faults, milliseconds before
// the sound starts. Blocks up to 16 MB come from the heap rather than their
// own mappings, and up to 64 MB freed at its top stay. The program's peak
// stays resident. False where the allocator takes no such setting (the
// sanitizers' own).
bool keepFreedMemory() noexcept;

// The text of a refusal, for the log.
QString realTimeRefusal(int error);

}  // namespace zel
