#pragma once
// The sequence file (.zms): a 16-bit version 2, a 32-bit N (the index of the
// last record: events + 20), then records 0 to N, each a SeqEvent field by
// field as its field list gives them (31 bytes plus its two texts). Records
// 0 to 20 are a header; the writer stamps records 1 to 4 ("ZMS 1", the
// name, "120", the time of saving), the reader does not look at them.
//
// The reader trusts nothing: N must be 0 or more and the records must fit in
// the bytes that follow (each takes at least 31), every text's length must
// fit in what remains, and all of it is read into a copy before anyone sees
// it. The writer writes beside the target and renames over it only once the
// whole file is on disk, so a failed save leaves the old file as it was.

#include "sequences/library.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zel::sequences {

inline constexpr int16_t kSequenceFileVersion = 2;
// The fewest bytes a record takes: eight Integers, two text lengths, two
// Longs and three Bytes.
inline constexpr std::size_t kMinRecordBytes = 31;

inline const QString kReadFailedText = QStringLiteral("Cannot open file or copy buffer to Memory!");
inline const QString kReadFailedTitle = QStringLiteral("Zel");
inline const QString kSaveFailedText = QStringLiteral("The sequence could not be saved. Check Media and try again.");
inline const QString kSaveFailedTitle = QStringLiteral("Sequence Editor");

// The one form of a date and time the sequence files and the library keep:
// "13/12/2026 19:50:00".
QString generalDateText(const QDateTime& t);

// The file's bytes for records 0 to N (at least one record).
QByteArray encodeSequenceFile(const std::vector<SeqEvent>& records);
// Records 0 to N of a file's bytes; nothing when the file is refused.
std::optional<std::vector<SeqEvent>> decodeSequenceFile(const QByteArray& bytes);

// Header records 1 to 4 as a save stamps them; records 0 to 20 are added
// (empty) when the array is shorter.
void stampHeader(std::vector<SeqEvent>& records, const QString& name, const QDateTime& savedAt);

// Reads the file for the library (its records, size and last-modified
// time). A file that cannot be opened or is refused gets the box "Cannot
// open file or copy buffer to Memory!" (title "Zel") and gives nothing.
std::optional<SequenceRead> readSequenceFile(const QString& path);

// Writes records 0 to N to `path` with the header stamped for `name` and
// now. On failure the box "The sequence could not be saved. Check Media and
// try again." (title "Sequence Editor"), false, and the file at `path` as it
// was.
bool saveToFile(const QString& name, const QString& path, std::vector<SeqEvent> records);

}  // namespace zel::sequences
