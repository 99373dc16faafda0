/*
 * Converts sequences between records in memory and the bytes of a file, and does the disk reading
 * and writing around that. A load reads the whole file, decodes it and adds the file's size and
 * date; a save stamps the header, encodes and then replaces the target. One field list, walked by
 * a writing or a reading visitor, keeps both directions in the same order. Encoding reports
 * trouble by exception and decoding by an empty result, and the two file functions turn either
 * into a message box.
 */
#include "sequences/sequencefile.h"

#include "core/binarycodec.h"
#include "core/declarations.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <new>

namespace zel::sequences {

namespace {

// The record's field list drives both directions.
struct Writer {
    // The field's C++ type picks the overload and so the width on disk; changing a field's type in
    // the record changes the file format.
    BinaryWriter& w;
    void operator()(const int16_t& v) { w.writeInteger(v); }
    void operator()(const int32_t& v) { w.writeLong(v); }
    void operator()(const uint8_t& v) { w.writeByte(v); }
    void operator()(const QString& v) { w.writeString(v); }
};

struct Reader {
    BinaryReader& r;
    void operator()(int16_t& v) { v = r.readInteger(); }
    void operator()(int32_t& v) { v = r.readLong(); }
    void operator()(uint8_t& v) { v = r.readByte(); }
    void operator()(QString& v) { v = r.readString(); }
};

void readFailedBox() {
    declarations::msgBox(kReadFailedText, MsgIcon::Critical, MsgButtons::OK, kReadFailedTitle);
}

}  // namespace

QString generalDateText(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

QByteArray encodeSequenceFile(const std::vector<SeqEvent>& records) {
    // N is the count less one, so an empty list would be written as -1, which the decoder refuses.
    if (records.empty()) throw BinaryFormatError("a sequence file holds at least one record");
    BinaryWriter w;
    // The 6 is the 2-byte version plus the 4-byte N. For 21 records this reserves 6 + 651 = 657
    // bytes; the texts come on top.
    w.reserve(6 + records.size() * kMinRecordBytes);
    w.writeInteger(kSequenceFileVersion);
    w.writeLong(static_cast<int32_t>(records.size() - 1));
    Writer fields{w};
    for (const SeqEvent& e : records) forEachField(e, fields);
    return w.take();
}

std::optional<std::vector<SeqEvent>> decodeSequenceFile(const QByteArray& bytes) {
    BinaryReader r(bytes);
    try {
        if (r.readInteger() != kSequenceFileVersion) return std::nullopt;
        const int64_t last = r.readLong();
        // N + 1 records of at least 31 bytes each must fit in what follows;
        // in 64 bits, so that no N can wrap the count.
        if (last < 0 || (last + 1) * static_cast<int64_t>(kMinRecordBytes) > static_cast<int64_t>(r.remaining()))
            return std::nullopt;
        // Allocated only after the size test, so a false N cannot ask for more records than the
        // file's length allows. N = 20 needs 651 bytes to follow.
        std::vector<SeqEvent> records(static_cast<std::size_t>(last + 1));
        Reader fields{r};
        for (SeqEvent& e : records) forEachField(e, fields);
        return records;
    } catch (const BinaryFormatError&) {
        return std::nullopt;  // a text longer than what remains, or a cut record
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void stampHeader(std::vector<SeqEvent>& records, const QString& name, const QDateTime& savedAt) {
    // Only grows the array: longer ones keep their events, and the indexes 1 to 4 below are sure
    // to exist.
    if (records.size() < static_cast<std::size_t>(kHeaderRecords)) records.resize(kHeaderRecords);
    records[1].comment = QStringLiteral("ZMS 1");
    records[2].comment = name;
    records[3].comment = QString::number(kTempo);
    records[4].comment = generalDateText(savedAt);
}

std::optional<SequenceRead> readSequenceFile(const QString& path) {
    SequenceRead read;
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            readFailedBox();
            return std::nullopt;
        }
        bytes = file.readAll();
        // readAll has no failure result of its own, so a read cut short shows up only in the
        // file's error state.
        if (file.error() != QFileDevice::NoError) {
            readFailedBox();
            return std::nullopt;
        }
    }
    std::optional<std::vector<SeqEvent>> records = decodeSequenceFile(bytes);
    if (!records) {
        readFailedBox();
        return std::nullopt;
    }
    const QFileInfo info(path);
    read.records = std::move(*records);
    // The library's size field has 32 bits; a larger size is held at the maximum instead of
    // wrapping.
    read.fileSize = static_cast<int32_t>(std::min<qint64>(info.size(), std::numeric_limits<int32_t>::max()));
    read.fileDate = generalDateText(info.lastModified());
    return read;
}

bool saveToFile(const QString& name, const QString& path, std::vector<SeqEvent> records) {
    auto failed = [] {
        declarations::msgBox(kSaveFailedText, MsgIcon::Critical, MsgButtons::OK, kSaveFailedTitle);
        return false;
    };
    // records is this function's own copy, so the stamp does not reach the caller's list.
    stampHeader(records, name, QDateTime::currentDateTime());
    QByteArray bytes;
    try {
        bytes = encodeSequenceFile(records);
    } catch (const BinaryFormatError&) {
        return failed();  // a text too long for its count: nothing written
    }
    // Written beside the target, flushed and renamed over it on commit; the
    // target stays as it was on any failure.
    QSaveFile file(path);
    // Leaving before commit() makes QSaveFile drop its temporary file.
    if (!file.open(QIODevice::WriteOnly)) return failed();
    if (file.write(bytes) != bytes.size()) return failed();
    if (!file.commit()) return failed();
    return true;
}

}  // namespace zel::sequences
