#include "control/networkwire.h"

#include <QStringList>
#include <array>
#include <cstring>

namespace zel::netwire {

namespace {

struct Keyword {
    const char* text;
    Kind kind;
};

// Longest first where one keyword begins another ("ZEL11" before "ZEL1").
constexpr std::array<Keyword, 10> kKeywords{{
    {kMasterLink, Kind::masterLink},
    {kGo, Kind::go},
    {kStop, Kind::stop},
    {kRestart, Kind::restart},
    {kDataOnly, Kind::dataOnly},
    {kChat, Kind::chat},
    {kCall, Kind::call},
    {kUpdate, Kind::update},
    {kForceUpdate, Kind::forceUpdate},
    {kTrigger, Kind::trigger},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Inside chat text every "ZEL" goes on the wire with a soft hyphen (0xAD in
// the ANSI code page) after its Z: no keyword can then appear inside a line,
// so a line ends only where the next message begins, and a machine that
// does not know the mark still shows the text as typed (the soft hyphen is
// not drawn).
constexpr char kSoftHyphen = '\xAD';
const QByteArray kKeywordStem("ZEL");
const QByteArray kMarkedStem("Z\xAD" "EL");

QByteArray markChat(QByteArray text) {
    text.replace(kKeywordStem, kMarkedStem);
    if (text.size() > kChatCap) {
        // Marks can make a line longer than a reader takes: cut it, never
        // between a Z and its mark.
        text.truncate(kChatCap);
        if (text.endsWith(kSoftHyphen)) text.chop(1);
    }
    return text;
}

QString unmarkChat(QByteArray text) {
    text.replace(kMarkedStem, kKeywordStem);
    return QString::fromLatin1(text);
}

// Where the next keyword begins at or after `from`; -1 when none does. A
// keyword cut off by the end of the buffer counts when `partialEnds`.
int nextKeyword(const QByteArray& b, int from, bool partialEnds) {
    for (int i = from; i < b.size(); ++i) {
        if (b[i] != 'Z') continue;
        for (const Keyword& k : kKeywords) {
            const int len = static_cast<int>(std::strlen(k.text));
            const int have = std::min<int>(len, static_cast<int>(b.size()) - i);
            if (std::memcmp(b.constData() + i, k.text, static_cast<std::size_t>(have)) == 0 &&
                (have == len || partialEnds))
                return i;
        }
    }
    return -1;
}

}  // namespace

QByteArray encode(const Message& m) {
    switch (m.kind) {
    case Kind::masterLink: return kMasterLink;
    case Kind::go: return QByteArray(kGo) + m.text.toLatin1();
    case Kind::stop: return kStop;
    case Kind::restart: return kRestart;
    case Kind::dataOnly: return QByteArray(kDataOnly) + m.text.toLatin1();
    case Kind::chat: return QByteArray(kChat) + markChat(m.text.toLatin1());
    case Kind::call: return kCall;
    case Kind::update: return kUpdate;
    case Kind::forceUpdate: return kForceUpdate;
    case Kind::trigger: return QByteArray(kTrigger) + QByteArray::number(m.list) + QByteArray::number(m.position);
    }
    return {};
}

bool WireReader::feed(const QByteArray& bytes) {
    if (broken_) return false;
    buffer_ += bytes;
    idle_ = false;
    if (buffer_.size() > kBufferCap) broken_ = true;
    return !broken_;
}

void WireReader::dropFront(int n) {
    dropped_ += n;
    buffer_.remove(0, n);
}

WireReader::Parse WireReader::parseAt(Message& out, int& length) const {
    const QByteArray& b = buffer_;
    for (const Keyword& k : kKeywords) {
        const int len = static_cast<int>(std::strlen(k.text));
        const int have = std::min<int>(len, static_cast<int>(b.size()));
        if (std::memcmp(b.constData(), k.text, static_cast<std::size_t>(have)) != 0) continue;
        if (have < len) return Parse::needMore;
        out = Message{};
        out.kind = k.kind;
        int i = len;
        switch (k.kind) {
        case Kind::go:
        case Kind::dataOnly: {
            // "Q", the cue number's digits, ".", two decimals.
            if (i >= b.size()) return Parse::needMore;
            if (b[i] != 'Q') return Parse::malformed;
            int j = i + 1;
            while (j < b.size() && isDigit(b[j]) && j - i <= 9) ++j;
            if (j == b.size()) return Parse::needMore;
            if (j == i + 1 || b[j] != '.') return Parse::malformed;
            if (j + 3 > b.size()) {
                for (int d = j + 1; d < b.size(); ++d)
                    if (!isDigit(b[d])) return Parse::malformed;
                return Parse::needMore;
            }
            if (!isDigit(b[j + 1]) || !isDigit(b[j + 2])) return Parse::malformed;
            out.text = QString::fromLatin1(b.constData() + i, j + 3 - i);
            length = j + 3;
            return Parse::done;
        }
        case Kind::trigger: {
            // One digit 1-4 for the list, then the position's digits.
            if (i >= b.size()) return idle_ ? Parse::malformed : Parse::needMore;
            if (b[i] < '1' || b[i] > '4') return Parse::malformed;
            int j = i + 1;
            while (j < b.size() && isDigit(b[j])) ++j;
            if (j == b.size() && !idle_) return Parse::needMore;
            if (j == i + 1 || j - (i + 1) > 5) return Parse::malformed;
            const int position = b.mid(i + 1, j - i - 1).toInt();
            if (position > 32767) return Parse::malformed;
            out.list = b[i] - '0';
            out.position = position;
            length = j;
            return Parse::done;
        }
        case Kind::chat: {
            const int end = nextKeyword(b, i, false);
            if (end < 0 && !idle_) return b.size() - i > kChatCap ? Parse::malformed : Parse::needMore;
            const int stop = end < 0 ? static_cast<int>(b.size()) : end;
            if (stop - i > kChatCap) return Parse::malformed;
            out.text = unmarkChat(b.mid(i, stop - i));
            length = stop;
            return Parse::done;
        }
        default: length = len; return Parse::done;
        }
    }
    return Parse::malformed;
}

std::optional<Message> WireReader::next() {
    while (!broken_ && !buffer_.isEmpty()) {
        // Whatever comes before a keyword is not a message.
        const int start = buffer_.startsWith('Z') ? 0 : nextKeyword(buffer_, 0, true);
        if (start < 0) {
            dropFront(static_cast<int>(buffer_.size()));
            break;
        }
        if (start > 0) dropFront(start);
        Message m;
        int length = 0;
        switch (parseAt(m, length)) {
        case Parse::done: buffer_.remove(0, length); return m;
        case Parse::needMore: return std::nullopt;
        case Parse::malformed: {
            // A chat line beyond its cap breaks the link; anything else
            // malformed is dropped up to the next keyword.
            if (buffer_.startsWith(kChat) && !idle_) {
                broken_ = true;
                return std::nullopt;
            }
            const int after = nextKeyword(buffer_, 1, true);
            dropFront(after < 0 ? static_cast<int>(buffer_.size()) : after);
            break;
        }
        }
    }
    return std::nullopt;
}

std::optional<Datagram> parseDatagram(const QByteArray& bytes) {
    if (bytes.startsWith(kFindMaster)) return Datagram{Datagram::Kind::find, {}};
    if (bytes.startsWith(kMasterLocation) && bytes.size() <= 64)
        return Datagram{Datagram::Kind::location, QString::fromLatin1(bytes.mid(8))};
    return std::nullopt;
}

QByteArray locationDatagram(const QString& address) { return QByteArray(kMasterLocation) + address.toLatin1(); }

bool isDottedIPv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 3) return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        if (p.toInt() > 255) return false;
    }
    return true;
}

bool isRowKey(const QString& text) {
    if (text.size() < 5 || text[0] != QLatin1Char('Q')) return false;
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 2 || dot != text.size() - 3) return false;
    for (int i = 1; i < text.size(); ++i)
        if (i != dot && !text[i].isDigit()) return false;
    return true;
}

}  // namespace zel::netwire
