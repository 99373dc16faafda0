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

// What one link may hold unread, and the longest chat line.
inline constexpr int kBufferCap = 64 * 1024;
inline constexpr int kChatCap = 4 * 1024;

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
// show the text unchanged), and the line is cut to kChatCap bytes.
QByteArray encode(const Message& m);

class WireReader {
public:
    // Appends what a read brought. False when the link broke a limit (more
    // than kBufferCap unread, or a chat line longer than kChatCap): the
    // reader is then spent and the link should be closed.
    bool feed(const QByteArray& bytes);
    // The next whole message, if one has arrived. A message whose end can
    // only be told by what follows (a chat line, a trigger position) waits
    // for that, or for flush().
    std::optional<Message> next();
    // Nothing more is coming for now (the link has been quiet a moment): a
    // chat line or trigger at the end is taken as it stands.
    void flush() { idle_ = true; }
    bool hasPartial() const { return !buffer_.isEmpty(); }
    bool broken() const { return broken_; }
    // Bytes dropped: garbage before a keyword, malformed messages.
    int64_t dropped() const { return dropped_; }

private:
    enum class Parse { done, needMore, malformed };
    Parse parseAt(Message& out, int& length) const;
    void dropFront(int n);

    QByteArray buffer_;
    bool idle_ = false;
    bool broken_ = false;
    int64_t dropped_ = 0;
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
