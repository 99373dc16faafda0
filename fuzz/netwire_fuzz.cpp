// Fuzz target for the network's message reader and discovery datagrams.
// The input is cut into reads at points taken from its first bytes; the
// reader must never hold more than one message's worth once every whole
// message is out, however much a read brings, must hand out only messages
// that encode back to themselves (a chat line as one chat line, whatever its
// text), and must never stall on what it has.

#include "control/networkwire.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "network wire fuzz: %s\n", what);
    std::abort();
}

void check(const zel::netwire::Message& m) {
    using zel::netwire::Kind;
    if (m.kind == Kind::trigger && (m.list < 1 || m.list > 4 || m.position < 0 || m.position > 32767))
        fail("a trigger move outside the lists");
    if ((m.kind == Kind::go || m.kind == Kind::dataOnly) && !zel::netwire::isRowKey(m.text))
        fail("a cue command without a row key");
    if (m.kind == Kind::chat && m.text.size() > zel::netwire::kChatCap) fail("a chat line beyond its cap");
    zel::netwire::WireReader again;
    again.feed(zel::netwire::encode(m));
    again.flush();
    const auto back = again.next();
    if (m.kind != Kind::chat && (!back || !(*back == m))) fail("a message that does not read back as itself");
    // Whatever its text holds, a chat line reads back as one chat line.
    if (m.kind == Kind::chat && (!back || back->kind != Kind::chat || again.next()))
        fail("a chat line that reads back as something else");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel::netwire;
    if (size < 2) return 0;
    const int pieces = 1 + data[0] % 8;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (const auto d = parseDatagram(bytes); d && d->kind == Datagram::Kind::location && isDottedIPv4(d->address))
        if (parseDatagram(locationDatagram(d->address))->address != d->address) fail("an answer that reads back otherwise");
    WireReader r;
    const qsizetype step = std::max<qsizetype>(1, bytes.size() / pieces);
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        r.feed(bytes.mid(at, step));
        while (auto m = r.next()) check(*m);
        if (r.pendingBytes() > kPendingCap) fail("a reader holding more than one message");
    }
    r.flush();
    while (auto m = r.next()) check(*m);
    if (r.pendingBytes() > kPendingCap) fail("a reader holding more than one message after the link went quiet");
    return 0;
}
