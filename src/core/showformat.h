#pragma once
// The show file's bytes, without files or boxes: the writer turns a show
// into the bytes of a version 1272 file, and the reader fills a staging show
// from the bytes of a file of version 1262, 1265, 1270 or 1272 and checks it
// before anyone sees it. fileOperations puts them to work on real files.

#include "core/binarycodec.h"
#include "core/records.h"
#include "core/show.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace zel {

// The version every file is written with, and the versions read.
constexpr int16_t kShowFileVersion = 1272;
constexpr int16_t kShowFileVersionSerial = 1262;    // first with keyzones, serial, ports, player names
constexpr int16_t kShowFileVersionTrigLists = 1270;  // first with trigger lists and snapshots
constexpr int16_t kShowFileVersionOldest = 1261;     // below: an earlier program's file
inline constexpr char kShowVersionText[] = "2.4";

// A damaged show file, or a show that cannot be written in the format.
class ShowFileError : public BinaryFormatError {
public:
    using BinaryFormatError::BinaryFormatError;
};

enum class ShowFileStatus {
    Ok,
    EarlierVersion,  // version below 1261
    LaterVersion,    // version above 1272
    InvalidVersion,  // 1261 to 1271 but not a version that was released
    Damaged,         // cut short, a count or link out of range, a chain that does not end
};

struct ShowFileResult {
    ShowFileStatus status = ShowFileStatus::Damaged;
    int16_t version = 0;  // block 1 as read; 0 when the file is too short to hold it
    ShowHeader header;    // as read, before the corrections
};

// The header the writer puts in front of `s`: "2.4", 2, 1272, the players
// shown and the list font size rounded to a whole number (ties to even).
ShowHeader makeShowHeader(const Show& s);

// The whole file for `s` with `header` as block 2. Throws ShowFileError when
// an Integer count is above 32767, a text is longer than 65535 bytes, or a
// per-player array does not have its player count. When `blockStarts` is
// given it receives the offset of each of the 31 blocks.
QByteArray encodeShowFile(const Show& s, const ShowHeader& header,
                          std::vector<std::size_t>* blockStarts = nullptr);

// Reads a whole file into `staging`, which should start as a copy of the
// live show: the file replaces every array it carries and the corrected
// header settings, and everything the file does not carry is kept. The
// staging show is only meaningful when the status is Ok; it may hold a
// partly read show otherwise and must then be dropped. Never reads beyond
// `bytes`, never allocates more than the bytes left could describe.
ShowFileResult decodeShowFile(const QByteArray& bytes, Show& staging);

// Throws ShowFileError when a link of `s` points outside its pool or a chain
// does not end: the running order from the header cue, the MIDI Command and
// MIDI Show Control chains of every cue in it or not deleted, the sequence
// directory with each entry's events and every assignment's sequence, each cue's links into the event pools, the free-slot stacks,
// the MIDI trigger map, the trigger lists and the snapshots' cues.
void checkShowLinks(const Show& s);

}  // namespace zel
