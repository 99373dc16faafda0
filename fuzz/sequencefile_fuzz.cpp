// Fuzz target for the sequence file reader. Any input must either be refused
// or read into records whose written file reads back and writes the same
// bytes again (a damaged file may not be written as it came: the reader
// keeps what the records hold, not stray bytes); the reader checks
// the record count against the bytes before it allocates, so memory stays
// proportional to the input.

#include "sequences/sequencefile.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "sequence file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel::sequences;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto records = decodeSequenceFile(bytes);
    if (!records) return 0;
    if (records->empty()) fail("a file read without records");
    if (records->size() * kMinRecordBytes + 6 > size) fail("more records than the file holds");
    const QByteArray written = encodeSequenceFile(*records);
    const auto again = decodeSequenceFile(written);
    if (!again) fail("a file written from records that were read is refused");
    if (encodeSequenceFile(*again) != written) fail("a sequence file that was written does not write back the same");
    return 0;
}
