// Fuzz target for the peak file reader. Any input must either be refused or
// read into peaks within their bounds that write back to the same bytes.
// The reader checks sizes before it allocates, so memory stays proportional
// to the input.

#include "audio/mixing/peakfile.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "peak file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Peaks p;
    if (!decodePeakFile(bytes, p)) return 0;
    const std::size_t n = p.peakMin1.size();
    if (n == 0 || p.peakMax1.size() != n || p.peakMin2.size() != n || p.peakMax2.size() != n)
        fail("arrays of different sizes");
    if (p.lastPeak < 0 || p.lastPeak > p.bound()) fail("a last peak outside the arrays");
    if (!headerConsistent(p.header)) fail("a header no scan writes");
    if (8 * n > size) fail("arrays larger than the file");
    if (encodePeakFile(p) != bytes) fail("a peak file that was read does not write back the same");
    return 0;
}
