// Fuzz target for the show file reader. Any input must either be refused or
// load a show whose links hold and which writes, reads and writes again to
// the same bytes. Built for libFuzzer with clang (ZEL_BUILD_FUZZ), and always
// as a plain driver that runs the same entry point over files.

#include "core/showformat.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "show file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    static const Show empty;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    Show staging = empty;
    if (decodeShowFile(bytes, staging).status != ShowFileStatus::Ok) return 0;
    try {
        checkShowLinks(staging);
    } catch (const ShowFileError&) {
        fail("a show that was read has a bad link");
    }
    // The caller hands the file's busses to the sound engine, which makes
    // them the show's.
    staging.bussTable = staging.newBussTable;
    const QByteArray once = encodeShowFile(staging, makeShowHeader(staging));

    Show again = empty;
    if (decodeShowFile(once, again).status != ShowFileStatus::Ok) fail("a written show cannot be read");
    again.bussTable = again.newBussTable;
    if (encodeShowFile(again, makeShowHeader(again)) != once) fail("a written show does not read back the same");
    return 0;
}
