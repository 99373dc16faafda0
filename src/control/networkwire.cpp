#include "control/networkwire.h"

#include <QStringList>
#include <algorithm>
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
// Blanks and control characters: what may stand between typed words.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Inside chat text every "ZEL" goes on the wire with a soft hyphen (0xAD in
// the ANSI code page) after its Z: no keyword can then appear inside a line,
// so a line ends only where the next message begins, and a machine that
// does not know the mark still shows the text as typed (the soft hyphen is
// not drawn).
constexpr char kSoftHyphen = '\xAD';
const QByteArray kKeywordStem("ZEL");
const QByteArray kMarkedStem("Z\xAD" "EL");

// Leaves out a mark cut off at the end of a line, so that no half mark shows.
void chopHalfMark(QByteArray& text) {
    const qsizetype z = text.lastIndexOf("Z\xAD");
    if (z >= 0 && z + kMarkedStem.size() > text.size()) text.truncate(z + 1);
}

QByteArray markChat(QByteArray text) {
    text.replace(kKeywordStem, kMarkedStem);
    if (text.size() > kChatCap) {
        // Marks can make a line longer than a reader takes: cut it, never
        // between a Z and its mark.
        text.truncate(kChatCap);
        if (text.endsWith(kSoftHyphen)) text.chop(1);
    }
    // A keyword right behind a blank reads as typed text on a link whose
    // marks have not been seen yet: nothing sent behind this line may
    // follow one.
    while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
    return text;
}

QString unmarkChat(QByteArray text) {
    text.replace(kMarkedStem, kKeywordStem);
    return QString::fromLatin1(text);
}

// Whether a keyword begins at i: 1 whole, 0 cut off by the end of b, -1 not.
int keywordAt(const QByteArray& b, qsizetype i) {
    if (i >= b.size() || b[i] != 'Z') return -1;
    for (const Keyword& k : kKeywords) {
        const qsizetype len = static_cast<qsizetype>(std::strlen(k.text));
        const qsizetype have = std::min<qsizetype>(len, b.size() - i);
        if (std::memcmp(b.constData() + i, k.text, static_cast<std::size_t>(have)) == 0) return have == len ? 1 : 0;
    }
    return -1;
}

// Where the next keyword begins at or after `from`; -1 when none does. A
// keyword cut off by the end of the buffer counts when `partialEnds`.
qsizetype nextKeyword(const QByteArray& b, qsizetype from, bool partialEnds) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < b.size(); ++i) {
        const int k = keywordAt(b, i);
        if (k == 1 || (k == 0 && partialEnds)) return i;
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

void WireReader::feed(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    reads_.push_back(base_ + buffer_.size());
    buffer_ += bytes;
    idle_ = false;
}

void WireReader::dropFront(qsizetype n, bool counted) {
    if (n <= 0) return;
    if (counted) dropped_ += n;
    buffer_.remove(0, n);
    base_ += n;
    // A read that began where the buffer now begins still counts.
    const auto keep = std::lower_bound(reads_.begin(), reads_.end(), base_);
    reads_.erase(reads_.begin(), keep);
}

bool WireReader::readStartsAt(qsizetype at) const {
    return std::binary_search(reads_.begin(), reads_.end(), base_ + at);
}

WireReader::Parse WireReader::parseAt(qsizetype at, Message& out, qsizetype& end) const {
    const QByteArray& b = buffer_;
    for (const Keyword& k : kKeywords) {
        const qsizetype len = static_cast<qsizetype>(std::strlen(k.text));
        const qsizetype have = std::min<qsizetype>(len, b.size() - at);
        if (std::memcmp(b.constData() + at, k.text, static_cast<std::size_t>(have)) != 0) continue;
        if (have < len) return Parse::needMore;
        out = Message{};
        out.kind = k.kind;
        const qsizetype i = at + len;
        switch (k.kind) {
        case Kind::go:
        case Kind::dataOnly: {
            // "Q", the cue number's digits, ".", two decimals.
            if (i >= b.size()) return Parse::needMore;
            if (b[i] != 'Q') return Parse::malformed;
            qsizetype j = i + 1;
            while (j < b.size() && isDigit(b[j]) && j - i <= 9) ++j;
            if (j == b.size()) return Parse::needMore;
            if (j == i + 1 || b[j] != '.') return Parse::malformed;
            if (j + 3 > b.size()) {
                for (qsizetype d = j + 1; d < b.size(); ++d)
                    if (!isDigit(b[d])) return Parse::malformed;
                return Parse::needMore;
            }
            if (!isDigit(b[j + 1]) || !isDigit(b[j + 2])) return Parse::malformed;
            out.text = QString::fromLatin1(b.constData() + i, j + 3 - i);
            end = j + 3;
            return Parse::done;
        }
        case Kind::trigger: {
            // One digit 1-4 for the list, then at most five digits of position.
            if (i >= b.size()) return idle_ ? Parse::malformed : Parse::needMore;
            if (b[i] < '1' || b[i] > '4') return Parse::malformed;
            qsizetype j = i + 1;
            while (j < b.size() && isDigit(b[j]) && j - (i + 1) <= 5) ++j;
            if (j - (i + 1) > 5) return Parse::malformed;
            if (j == b.size() && !idle_) return Parse::needMore;
            if (j == i + 1) return Parse::malformed;
            const int position = b.mid(i + 1, j - i - 1).toInt();
            if (position > 32767) return Parse::malformed;
            out.list = b[i] - '0';
            out.position = position;
            end = j;
            return Parse::done;
        }
        // A chat line's end is not its own: the caller finds it.
        default: end = i; return Parse::done;
        }
    }
    return Parse::malformed;
}

WireReader::Parse WireReader::wholeMessagesFrom(qsizetype at, qsizetype& failedAt) const {
    qsizetype p = at;
    while (p < buffer_.size()) {
        Message m;
        qsizetype end = p;
        switch (parseAt(p, m, end)) {
        case Parse::done:
            // A chat line takes whatever follows it.
            if (m.kind == Kind::chat) return Parse::done;
            p = end;
            break;
        case Parse::needMore: return idle_ ? Parse::malformed : Parse::needMore;
        case Parse::malformed: failedAt = p; return Parse::malformed;
        }
    }
    return Parse::done;
}

WireReader::End WireReader::chatEndUnmarked(qsizetype from) const {
    const QByteArray& b = buffer_;
    auto glued = [&](qsizetype k) { return k == 0 || !isBlank(b[k - 1]); };
    for (qsizetype k = nextKeyword(b, from, true); k >= 0; k = nextKeyword(b, k, true)) {
        const bool whole = keywordAt(b, k) == 1;
        if (readStartsAt(k)) {
            // The next read begins with a message: the line ended with its read.
            if (whole) return {k};
            if (!idle_) return {};
        } else if (!whole) {
            // A keyword still arriving right behind the line's text.
            if (!idle_ && glued(k)) return {};
        } else if (glued(k)) {
            qsizetype failedAt = k;
            switch (wholeMessagesFrom(k, failedAt)) {
            case Parse::done: return {k};
            case Parse::needMore: return {};
            case Parse::malformed:
                // Every message start up to the failure fails there too.
                k = std::max(k, failedAt);
                break;
            }
        }
        ++k;
    }
    return idle_ ? End{b.size()} : End{};
}

WireReader::End WireReader::chatEnd(qsizetype from) {
    if (!marked_) {
        const End e = chatEndUnmarked(from);
        const qsizetype mark = buffer_.indexOf(kMarkedStem, from);
        // A line that carries a mark comes from a machine that marks them all.
        if (mark < 0 || (e.at >= 0 && mark >= e.at)) return e;
        marked_ = true;
    }
    const qsizetype k = nextKeyword(buffer_, from, false);
    if (k >= 0) return {k};
    return idle_ ? End{buffer_.size()} : End{};
}

std::optional<Message> WireReader::takeChat() {
    const qsizetype keyword = static_cast<qsizetype>(std::strlen(kChat));
    const End e = chatEnd(keyword);
    const qsizetype length = (e.at < 0 ? buffer_.size() : e.at) - keyword;
    if (e.at < 0 && length <= kChatCap) return std::nullopt;
    Message m = Message::of(Kind::chat);
    if (length <= kChatCap) {
        m.text = unmarkChat(buffer_.mid(keyword, length));
        dropFront(e.at, false);
        return m;
    }
    QByteArray text = buffer_.mid(keyword, kChatCap);
    chopHalfMark(text);
    m.text = unmarkChat(text);
    ++cutLines_;
    dropFront(keyword + kChatCap, false);
    if (e.at >= 0) dropFront(e.at - keyword - kChatCap);
    else skipping_ = true;
    return m;
}

bool WireReader::skipChatRest() {
    const End e = chatEnd(0);
    if (e.at >= 0) {
        dropFront(e.at);
        skipping_ = false;
        return true;
    }
    // The rest of the line goes as it comes; what may still begin the next
    // message (a keyword and a little more) stays.
    dropFront(buffer_.size() - std::min<qsizetype>(buffer_.size(), 32));
    return false;
}

std::optional<Message> WireReader::next() {
    while (!buffer_.isEmpty()) {
        if (skipping_) {
            if (!skipChatRest()) return std::nullopt;
            continue;
        }
        // Whatever comes before a keyword is not a message.
        const qsizetype start = buffer_.startsWith('Z') ? 0 : nextKeyword(buffer_, 0, true);
        if (start < 0) {
            dropFront(buffer_.size());
            break;
        }
        dropFront(start);
        if (buffer_.startsWith(kChat)) return takeChat();
        Message m;
        qsizetype end = 0;
        switch (parseAt(0, m, end)) {
        case Parse::done: dropFront(end, false); return m;
        case Parse::needMore: return std::nullopt;
        case Parse::malformed: {
            // Dropped up to the next keyword; what follows is still read.
            const qsizetype after = nextKeyword(buffer_, 1, true);
            dropFront(after < 0 ? buffer_.size() : after);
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
