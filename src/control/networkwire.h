#pragma once
// The network's messages on the wire. They are bare texts with no length and
// no separator, so a TCP read may hold part of a message or several; each
// link keeps a WireReader that takes whole messages from the front of what
// has arrived. The texts are those every machine of the network speaks, byte
// for byte.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::netwire {

inline constexpr char kFindMaster[] = "ZELFINDM";
inline constexpr char kMasterLocation[] = "ZELMLOC:";
inline constexpr char kMasterLink[] = "ZELMASTERLINK";
inline constexpr char kGo[] = "ZEL11";
inline constexpr char kStop[] = "ZEL13";
inline constexpr char kRestart[] = "ZEL14";
inline constexpr char kDataOnly[] = "ZEL15";
inline constexpr char kChat[] = "ZEL2";
inline constexpr char kCall[] = "ZEL3";
inline constexpr char kUpdate[] = "ZEL5";
inline constexpr char kForceUpdate[] = "ZEL6";
inline constexpr char kTrigger[] = "ZEL7";

// The longest chat line; a longer one is cut to it.
inline constexpr int kChatCap = 4 * 1024;
// The most a reader holds unread once it has taken every whole message out:
// one chat line still waiting for its end, with its keyword.
inline constexpr int kPendingCap = kChatCap + 32;

enum class Kind { masterLink, go, stop, restart, dataOnly, chat, call, update, forceUpdate, trigger };

struct Message {
    Kind kind = Kind::masterLink;
    QString text;  // go, dataOnly: the row key "Q12.50"; chat: the line after the keyword
    int list = 0;      // trigger: 1..4
    int position = 0;  // trigger: 0..32767
    bool operator==(const Message&) const = default;

    static Message of(Kind kind, QString text = {}) { return {kind, std::move(text), 0, 0}; }
    static Message trigger(int list, int position) { return {Kind::trigger, {}, list, position}; }
};

// The bytes of a message as it goes on the wire (ANSI, one byte a character).
// A chat line's text never carries a keyword: each "ZEL" in it goes with a
// soft hyphen after the Z, which the reader takes out again (other machines
// show the text unchanged); blanks at its end are left out, so that a
// message sent right behind it never follows a blank (see WireReader); and
// the line is cut to kChatCap bytes.
QByteArray encode(const Message& m);

// Takes the messages out of what arrives on one link, read after read.
//
// A chat line has no end of its own. A machine that marks the keywords in
// its chat (as encode() does) is known by its first line that carries a
// mark; from then on each of its lines ends where the next keyword begins.
// Until then the link is read as a machine that does not mark them sends:
// its line runs to the end of its read, so that a keyword its operator typed
// is text, not a command. Within a read such a line still ends at a keyword
// that follows its text directly (no blank before it) when everything from
// there to the end of the read is whole messages: that is how a line and the
// messages sent right behind it arrive when the reader was late, whereas
// typed text that names a keyword has a blank before it or text after it.
// A chat line longer than kChatCap is cut to it; the rest of it is dropped.
// However much one read brings, what the reader holds once every whole
// message has been taken out is at most kPendingCap bytes.
class WireReader {
public:
    // Appends what one read brought.
    void feed(const QByteArray& bytes);
    // The next whole message, if one has arrived. A message whose end can
    // only be told by what follows (a chat line, a trigger position) waits
    // for that, or for flush().
    std::optional<Message> next();
    // Nothing more is coming for now (the link has been quiet a moment): a
    // chat line or trigger at the end is taken as it stands.
    void flush() { idle_ = true; }
    bool hasPartial() const { return !buffer_.isEmpty(); }
    qsizetype pendingBytes() const { return buffer_.size(); }
    // The peer has sent a chat line with a marked keyword.
    bool marksKeywords() const { return marked_; }
    // Bytes dropped: garbage before a keyword, malformed messages, the rest
    // of chat lines beyond kChatCap.
    int64_t dropped() const { return dropped_; }
    // Chat lines cut to kChatCap.
    int64_t cutLines() const { return cutLines_; }

private:
    enum class Parse { done, needMore, malformed };
    struct End {
        qsizetype at = -1;  // where the next message begins; -1 while that cannot be told
    };
    Parse parseAt(qsizetype at, Message& out, qsizetype& end) const;
    End chatEnd(qsizetype from);
    End chatEndUnmarked(qsizetype from) const;
    Parse wholeMessagesFrom(qsizetype at, qsizetype& failedAt) const;
    bool readStartsAt(qsizetype at) const;
    std::optional<Message> takeChat();
    bool skipChatRest();
    void dropFront(qsizetype n, bool counted = true);

    QByteArray buffer_;
    int64_t base_ = 0;              // stream offset of buffer_[0]
    std::vector<int64_t> reads_;    // stream offsets where reads began, ascending
    bool idle_ = false;
    bool marked_ = false;
    bool skipping_ = false;  // dropping the rest of a chat line beyond its cap
    int64_t dropped_ = 0;
    int64_t cutLines_ = 0;
};

// A discovery datagram: a search, or a master's answer with its address.
struct Datagram {
    enum class Kind { find, location } kind = Kind::find;
    QString address;  // location: the text after "ZELMLOC:"
};
std::optional<Datagram> parseDatagram(const QByteArray& bytes);
QByteArray locationDatagram(const QString& address);

// A dotted IPv4 literal ("192.168.1.20"), nothing else.
bool isDottedIPv4(const QString& text);

// "Q" followed by a cue number with two decimals, as a row key is written.
bool isRowKey(const QString& text);

}  // namespace zel::netwire
