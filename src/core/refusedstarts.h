#pragma once
// What a server that stood still held back past the late-start limit and
// the program therefore did not play or send late: a wave player's or the
// media player's cue, the CD, the line-up tone, a MIDI message of a cue;
// and a sound that found no device to start on at all.
// Each owner stops what it started, writes its own log line, and names it
// here; one notice, "Sound and MIDI", names every such start the operator
// has not yet seen. A notice, never a box: it takes none of the show's keys
// and never stacks. The notice is put up at the event loop's next turn, so
// a time-critical handler may report.

#include <QString>
#include <cstdint>

namespace zel::refusedStarts {

// The notice's key with the prompter.
inline constexpr char kNoticeKey[] = "sound-late-start";

// A sound whose start was refused as late; `name` as the operator knows it
// ("Cue 7.50 (\"Thunder\")", "the line-up tone").
void soundRefused(const QString& name);
// A sound that found no device to start on (its server did not answer in
// time, is gone, or lists no output): not played, then or later.
void soundWithoutDevice(const QString& name);
// A sound that was playing when its device went (its server died or
// dropped it): stopped, and not played on when the device is back, where
// it would sound late.
void soundLost(const QString& name);
// A MIDI message that a cue sent and the server dropped rather than send late.
void midiDropped(const QString& name);

// The owners' log lines end the same way: after the sound's own name,
// ": the sound could not start in time: ... not played late".
QString lateStartLogText();
// ": the sound could not start: there was no sound device ... not played".
QString noDeviceLogText();
// ": its sound device went while it played ... not played on later".
QString lostLogText();

// "Cue 7.50 (\"Thunder\")", or "Cue 7.50" without a description; throws
// for a cue outside the list.
QString cueName(int16_t cue);

}  // namespace zel::refusedStarts
