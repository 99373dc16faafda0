#pragma once
// The records of the show: the element types of the show's arrays and of the
// show file. Every record lists its fields in the order in which the show
// file stores them, with the file's types:
//   16-bit Integer -> int16_t, Long -> int32_t, Byte -> uint8_t,
//   Single -> float, Double -> double, flag -> bool (16-bit -1/0 on file),
//   String -> QString, a fixed text -> QString padded with blanks to its
//   length, reserved bytes -> Reserved<N> (zero in every record
//   the program creates; carried unchanged from a file to the next save).
// A nested array is a std::vector; an empty vector is an array that was
// never dimensioned (a dimensioned array always has element 0).
//
// Each record offers `fields(rec, f)`, which calls f once per field in file
// order, so the file reader and writer walk one list instead of keeping
// their own. A fixed text reaches f as a FixedTextRef carrying its length.

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace zel {

namespace detail {
struct FieldProbe {
    template <class X>
    void operator()(X&&) const {}
};
}  // namespace detail

// A type that lists its fields as above.
template <class T>
concept Record = requires(T& r, detail::FieldProbe& p) { std::remove_const_t<T>::fields(r, p); };

// N reserved bytes. A show holds thousands of records with hundreds of
// them (a wave event per player and cue), almost always zero: those take no
// room but a null pointer, and only bytes a file brings that are not all
// zero are kept.
template <std::size_t N>
class Reserved {
public:
    Reserved() = default;
    Reserved(const Reserved& o) : bytes_(o.bytes_ ? std::make_unique<Bytes>(*o.bytes_) : nullptr) {}
    Reserved& operator=(const Reserved& o) {
        if (this != &o) bytes_ = o.bytes_ ? std::make_unique<Bytes>(*o.bytes_) : nullptr;
        return *this;
    }
    Reserved(Reserved&&) noexcept = default;
    Reserved& operator=(Reserved&&) noexcept = default;

    static constexpr std::size_t size() { return N; }
    // The N bytes.
    const uint8_t* data() const { return bytes_ ? bytes_->data() : zeros().data(); }
    uint8_t operator[](std::size_t i) const { return data()[i]; }
    uint8_t& operator[](std::size_t i) {
        if (!bytes_) bytes_ = std::make_unique<Bytes>();
        return (*bytes_)[i];
    }
    // Takes N bytes from `from`.
    void assign(const uint8_t* from) {
        if (std::all_of(from, from + N, [](uint8_t b) { return b == 0; })) {
            bytes_.reset();
            return;
        }
        bytes_ = std::make_unique<Bytes>();
        std::copy_n(from, N, bytes_->begin());
    }
    bool operator==(const Reserved& o) const { return std::equal(data(), data() + N, o.data()); }

private:
    using Bytes = std::array<uint8_t, N>;
    static const Bytes& zeros() {
        static const Bytes none{};
        return none;
    }
    std::unique_ptr<Bytes> bytes_;
};

// A fixed-length text field: `text` is stored as exactly `length` bytes.
template <class Q>
struct FixedTextRef {
    Q& text;
    int length;
};

// Calls f with every field of a record, in file order.
template <class R, class F>
void forEachField(R& record, F&& f) {
    std::remove_const_t<R>::fields(record, f);
}

// Length of the header's version text on file.
constexpr int kVersionTextLength = 8;

// The show file's header (16 bytes on file).
struct ShowHeader {
    QString versionText;  // fixed text of kVersionTextLength: "2.4" and five blanks
    int16_t reserved1 = 0;  // written as 2
    int16_t fileVersion = 0;
    int16_t playersShown = 0;
    int16_t listFontSize = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(FixedTextRef<std::remove_reference_t<decltype((s.versionText))>>{s.versionText, kVersionTextLength});
        f(s.reserved1);
        f(s.fileVersion);
        f(s.playersShown);
        f(s.listFontSize);
    }
    bool operator==(const ShowHeader&) const = default;
};

// One cue of cueList. Slot 0 is the header cue "0.00"; a deleted slot holds
// the number "997" until it is reused. Links are slots, 0 = none, 999 = end.
struct CueRecord {
    QString cueNumber;
    QString description;
    int16_t linkTo = 0;
    float linkTime = 0;
    int16_t nextCue = 0;
    int16_t prevCue = 0;
    int16_t listRow = 0;
    QString notes;
    int16_t mediaEvent = 0;
    int16_t midiEvent = 0;
    int16_t wavRow = 0;
    int16_t trigType = 0;  // 0 manual, 1 Note On, 2 program change, 3 timecode
    int16_t mtcHours = 0;
    int16_t mtcMins = 0;
    int16_t mtcSecs = 0;
    int16_t mtcFrames = 0;
    QString page;
    QString act;
    int16_t trigPC = 0;
    int16_t trigNote = 0;
    bool jumpOver = false;
    int16_t mscEvent = 0;
    int16_t seqRow = 0;
    bool dataOnly = false;
    int32_t colour = 0;
    Reserved<8> reserved1{};
    int16_t serialEvent = 0;
    QString reserved2;
    QString reserved3;
    Reserved<4> reserved4{};
    QString reserved5;
    int16_t reserved6 = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.cueNumber), f(s.description), f(s.linkTo), f(s.linkTime), f(s.nextCue), f(s.prevCue);
        f(s.listRow), f(s.notes), f(s.mediaEvent), f(s.midiEvent), f(s.wavRow), f(s.trigType);
        f(s.mtcHours), f(s.mtcMins), f(s.mtcSecs), f(s.mtcFrames), f(s.page), f(s.act);
        f(s.trigPC), f(s.trigNote), f(s.jumpOver), f(s.mscEvent), f(s.seqRow), f(s.dataOnly);
        f(s.colour), f(s.reserved1), f(s.serialEvent), f(s.reserved2), f(s.reserved3);
        f(s.reserved4), f(s.reserved5), f(s.reserved6);
    }
    bool operator==(const CueRecord&) const = default;
};

// One MIDI Command event of midiEvents, chained per cue by `next`.
struct MidiEvent {
    int16_t channel = 0;
    QString action;
    int16_t val1 = 0;
    int16_t val2 = 0;
    int16_t next = 0;
    uint8_t port = 0;  // 255 port A, 0 port B
    QString comment;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.channel), f(s.action), f(s.val1), f(s.val2), f(s.next), f(s.port), f(s.comment);
    }
    bool operator==(const MidiEvent&) const = default;
};

// The media-player entry of a cue, element of mediaEvents.
struct MediaEvent {
    QString title;
    QString path;
    double lengthMs = 0;
    bool autoPlay = false;
    bool inControl1 = false;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.title), f(s.path), f(s.lengthMs), f(s.autoPlay), f(s.inControl1);
    }
    bool operator==(const MediaEvent&) const = default;
};

// What one wave player does in one cue, element of wavEvents(player, row).
struct WavEvent {
    QString title;
    QString path;
    int16_t lengthSecs = 0;
    int16_t lengthMins = 0;
    bool loop = false;
    int16_t pan = 0;     // -100 to 100
    int16_t action = 0;  // 0 Play, 1 Stop, 2 Fade, 3 Pause, 4 Resume
    int16_t level = 0;   // fader position, 0 (0 dB) to 100 (silence)
    float fadeTime = 0;
    int16_t output = 0;  // buss number - 1
    bool autoFollow = false;
    Reserved<4> reserved1{};
    int32_t startPoint = 0;
    Reserved<10> reserved2{};
    Reserved<10> reserved3{};
    int32_t endPoint = 0;
    Reserved<20> reserved4{};
    QString reserved5;
    int16_t matrix = 0;
    Reserved<132> reserved6{};
    bool multiSync = false;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.title), f(s.path), f(s.lengthSecs), f(s.lengthMins), f(s.loop), f(s.pan), f(s.action);
        f(s.level), f(s.fadeTime), f(s.output), f(s.autoFollow), f(s.reserved1), f(s.startPoint);
        f(s.reserved2), f(s.reserved3), f(s.endPoint), f(s.reserved4), f(s.reserved5), f(s.matrix);
        f(s.reserved6), f(s.multiSync);
    }
    bool operator==(const WavEvent&) const = default;
};

// WavEvent.action
enum WavAction : int16_t { kWavPlay = 0, kWavStop = 1, kWavFade = 2, kWavPause = 3, kWavResume = 4 };

// An event without a file that only plays: the player does nothing in that cue.
inline bool isEmptyWavEvent(const WavEvent& e) { return e.title.isEmpty() && e.action == kWavPlay; }

// One MIDI Show Control, Machine Control or system-exclusive event of
// mscEvents, chained per cue by `next`.
struct MscEvent {
    int16_t category = 0;
    int16_t command = 0;
    int16_t device = 0;
    int16_t control1 = 0;
    int16_t control2 = 0;
    int16_t val1 = 0;
    int16_t val2 = 0;
    int16_t macro = 0;
    uint8_t port = 0;  // 255 port A, 0 port B
    QString hexString;
    QString qNumber;
    QString qList;
    QString qPath;
    QString hours;
    QString mins;
    QString secs;
    QString frames;
    QString subFrames;
    int16_t next = 0;
    QString message;        // one character per byte sent
    int16_t eventType = 0;  // 0 MSC, 1 MMC, 2 system exclusive

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.category), f(s.command), f(s.device), f(s.control1), f(s.control2), f(s.val1);
        f(s.val2), f(s.macro), f(s.port), f(s.hexString), f(s.qNumber), f(s.qList), f(s.qPath);
        f(s.hours), f(s.mins), f(s.secs), f(s.frames), f(s.subFrames), f(s.next), f(s.message);
        f(s.eventType);
    }
    bool operator==(const MscEvent&) const = default;
};

// One hot-cue button of hotButtons(page, button).
struct HotButton {
    QString caption;
    int32_t backColour = 0;
    int32_t fontSize = 0;
    QString fontName;
    bool bold = false;
    bool italic = false;
    QString cue;  // slot of the assigned cue as text; empty = none
    QString shortcut;
    QString reserved1;
    bool dataOnly = false;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.caption), f(s.backColour), f(s.fontSize), f(s.fontName), f(s.bold), f(s.italic);
        f(s.cue), f(s.shortcut), f(s.reserved1), f(s.dataOnly);
    }
    bool operator==(const HotButton&) const = default;
};

// The hot-cue window's geometry in twips.
struct HotLayout {
    int16_t buttonHeight = 0;
    int16_t buttonWidth = 0;
    int16_t windowHeight = 0;
    int16_t windowWidth = 0;
    int16_t colOffset1 = 0;
    int16_t colOffset2 = 0;
    int16_t colOffset3 = 0;
    int16_t rowOffset1 = 0;
    int16_t rowOffset2 = 0;
    int16_t rowOffset3 = 0;
    int16_t rowOffset4 = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.buttonHeight), f(s.buttonWidth), f(s.windowHeight), f(s.windowWidth);
        f(s.colOffset1), f(s.colOffset2), f(s.colOffset3);
        f(s.rowOffset1), f(s.rowOffset2), f(s.rowOffset3), f(s.rowOffset4);
    }
    bool operator==(const HotLayout&) const = default;
};

// One time-of-day trigger of clockTriggers.
struct ClockTrigger {
    QString clockTime;
    QString action;  // "GO" or "STOP"
    QString timeDecimal;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.clockTime), f(s.action), f(s.timeDecimal);
    }
    bool operator==(const ClockTrigger&) const = default;
};

// Element n of midiTrigMap: the cues fired by program change n and Note On n.
struct MidiTrigEntry {
    int16_t pcCue = 0;
    int16_t noteCue = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.pcCue), f(s.noteCue);
    }
    bool operator==(const MidiTrigEntry&) const = default;
};

// Display flags of one MIDI channel, element of midiChannelFlags.
struct ChannelFlags {
    bool pc0A = false;
    bool pc0B = false;
    bool notesA = false;
    bool notesB = false;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.pc0A), f(s.pc0B), f(s.notesA), f(s.notesB);
    }
    bool operator==(const ChannelFlags&) const = default;
};

// One output buss of bussTable and newBussTable; element 0 is a placeholder.
struct BussEntry {
    QString deviceGuid;  // "VPP" for a virtual port
    QString deviceName;
    int16_t deviceIndex = 0;
    QString bussName;
    bool isVirtual = false;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.deviceGuid), f(s.deviceName), f(s.deviceIndex), f(s.bussName), f(s.isVirtual);
    }
    bool operator==(const BussEntry&) const = default;
};

// Positions (twips), sizes and shown flags of the tool windows, 194 bytes.
// Members are named after the window as the code knows it.
struct WorkspaceLayout {
    bool clistShown = false;
    bool wavPlayerShown = false;
    bool midiControlShown = false;
    bool commentsShown = false;
    int16_t clistLeft = 0;
    int16_t clistTop = 0;
    int16_t clistHeight = 0;
    int16_t clistWidth = 0;
    int16_t wavPlayerLeft = 0;
    int16_t wavPlayerTop = 0;
    int16_t midiControlLeft = 0;
    int16_t midiControlTop = 0;
    int16_t commentsLeft = 0;
    int16_t commentsTop = 0;
    float commentsHeight = 0;
    float commentsWidth = 0;
    int16_t dsPlayerLeft = 0;
    int16_t dsPlayerTop = 0;
    bool dsPlayerShown = false;
    Reserved<4> reserved1{};
    int16_t dslistLeft = 0;
    int16_t dslistTop = 0;
    bool dslistShown = false;
    int16_t dslistHeight = 0;
    int16_t dslistWidth = 0;
    int16_t mscLeft = 0;
    int16_t mscTop = 0;
    bool mscShown = false;
    int16_t hotsceneLeft = 0;
    int16_t hotsceneTop = 0;
    Reserved<4> reserved2{};
    bool hotsceneShown = false;
    int16_t networkLeft = 0;
    int16_t networkTop = 0;
    int16_t networkHeight = 0;
    int16_t networkWidth = 0;
    bool networkShown = false;
    int16_t timecodeTop = 0;
    int16_t timecodeLeft = 0;
    bool timecodeShown = false;
    int16_t transportTop = 0;
    int16_t transportLeft = 0;
    bool transportShown = false;
    int16_t cdPlayerTop = 0;
    int16_t cdPlayerLeft = 0;
    bool cdPlayerShown = false;
    bool clockShown = false;
    int16_t clockTop = 0;
    int16_t clockLeft = 0;
    int16_t clockHeight = 0;
    bool clockTriggerShown = false;
    int16_t clockTriggerLeft = 0;
    int16_t clockTriggerTop = 0;
    bool midiSeqShown = false;
    int16_t midiSeqTop = 0;
    int16_t midiSeqLeft = 0;
    bool dsMixerShown = false;
    int16_t dsMixerTop = 0;
    int16_t dsMixerLeft = 0;
    int16_t dsMixerWidth = 0;
    int16_t toneGeneratorLeft = 0;
    int16_t toneGeneratorTop = 0;
    bool toneGeneratorShown = false;
    int16_t seqManagerLeft = 0;
    int16_t seqManagerTop = 0;
    bool seqManagerShown = false;
    Reserved<6> reserved3{};
    int16_t midiMonitorLeft = 0;
    int16_t midiMonitorTop = 0;
    bool midiMonitorShown = false;
    bool cueTriggerMapShown = false;
    int16_t cueTriggerMapLeft = 0;
    int16_t cueTriggerMapTop = 0;
    Reserved<8> reserved4{};
    bool goButtonShown = false;
    Reserved<2> reserved5{};
    int16_t goButtonLeft = 0;
    int16_t goButtonTop = 0;
    bool extTrigShown = false;
    int16_t extTrigTop = 0;
    int16_t extTrigLeft = 0;
    int16_t extTrigHeight = 0;
    bool serialShown = false;
    int16_t serialLeft = 0;
    int16_t serialTop = 0;
    bool machineControlShown = false;
    int16_t machineControlLeft = 0;
    int16_t machineControlTop = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.clistShown), f(s.wavPlayerShown), f(s.midiControlShown), f(s.commentsShown);
        f(s.clistLeft), f(s.clistTop), f(s.clistHeight), f(s.clistWidth);
        f(s.wavPlayerLeft), f(s.wavPlayerTop), f(s.midiControlLeft), f(s.midiControlTop);
        f(s.commentsLeft), f(s.commentsTop), f(s.commentsHeight), f(s.commentsWidth);
        f(s.dsPlayerLeft), f(s.dsPlayerTop), f(s.dsPlayerShown), f(s.reserved1);
        f(s.dslistLeft), f(s.dslistTop), f(s.dslistShown), f(s.dslistHeight), f(s.dslistWidth);
        f(s.mscLeft), f(s.mscTop), f(s.mscShown);
        f(s.hotsceneLeft), f(s.hotsceneTop), f(s.reserved2), f(s.hotsceneShown);
        f(s.networkLeft), f(s.networkTop), f(s.networkHeight), f(s.networkWidth), f(s.networkShown);
        f(s.timecodeTop), f(s.timecodeLeft), f(s.timecodeShown);
        f(s.transportTop), f(s.transportLeft), f(s.transportShown);
        f(s.cdPlayerTop), f(s.cdPlayerLeft), f(s.cdPlayerShown);
        f(s.clockShown), f(s.clockTop), f(s.clockLeft), f(s.clockHeight);
        f(s.clockTriggerShown), f(s.clockTriggerLeft), f(s.clockTriggerTop);
        f(s.midiSeqShown), f(s.midiSeqTop), f(s.midiSeqLeft);
        f(s.dsMixerShown), f(s.dsMixerTop), f(s.dsMixerLeft), f(s.dsMixerWidth);
        f(s.toneGeneratorLeft), f(s.toneGeneratorTop), f(s.toneGeneratorShown);
        f(s.seqManagerLeft), f(s.seqManagerTop), f(s.seqManagerShown), f(s.reserved3);
        f(s.midiMonitorLeft), f(s.midiMonitorTop), f(s.midiMonitorShown);
        f(s.cueTriggerMapShown), f(s.cueTriggerMapLeft), f(s.cueTriggerMapTop), f(s.reserved4);
        f(s.goButtonShown), f(s.reserved5), f(s.goButtonLeft), f(s.goButtonTop);
        f(s.extTrigShown), f(s.extTrigTop), f(s.extTrigLeft), f(s.extTrigHeight);
        f(s.serialShown), f(s.serialLeft), f(s.serialTop);
        f(s.machineControlShown), f(s.machineControlLeft), f(s.machineControlTop);
    }
    bool operator==(const WorkspaceLayout&) const = default;
};

// One loaded sequence of seqDirectory, a list chained by `next` from
// element 0 (the head: next 999, dataSlot -1).
struct SeqDirEntry {
    int32_t dataSlot = 0;
    int32_t tempo = 0;
    int32_t lengthMs = 0;
    QString path;
    QString title;
    int32_t fileSize = 0;
    QString fileDate;
    int16_t next = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.dataSlot), f(s.tempo), f(s.lengthMs), f(s.path), f(s.title), f(s.fileSize);
        f(s.fileDate), f(s.next);
    }
    bool operator==(const SeqDirEntry&) const = default;
};

// What one sequence player does in one cue, element of cueSeqPlayers(player, row).
struct SeqAssignment {
    int16_t sequence = 0;
    int16_t port = 0;    // 0 port A, 1 port B
    int16_t action = 0;  // 0 Play, 1 Stop, 2 Loop
    Reserved<8> reserved1{};

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.sequence), f(s.port), f(s.action), f(s.reserved1);
    }
    bool operator==(const SeqAssignment&) const = default;
};

// One timed MIDI event of a sequence (also the element of a sequence file).
struct SeqEvent {
    int16_t hours = 0;
    int16_t mins = 0;
    int16_t secs = 0;
    int16_t ms = 0;
    int16_t channel = 0;
    int16_t eventType = 0;
    int16_t data1 = 0;
    int16_t data2 = 0;
    QString comment;
    int32_t reserved1 = 0;
    int32_t timeFromZero = 0;
    uint8_t status = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    QString reserved2;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.hours), f(s.mins), f(s.secs), f(s.ms), f(s.channel), f(s.eventType), f(s.data1);
        f(s.data2), f(s.comment), f(s.reserved1), f(s.timeFromZero), f(s.status), f(s.byte1);
        f(s.byte2), f(s.reserved2);
    }
    bool operator==(const SeqEvent&) const = default;
};

// The events of one sequence, element of seqData.
struct SeqDataEntry {
    QString name;
    std::vector<SeqEvent> events;  // nested array

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.name), f(s.events);
    }
    bool operator==(const SeqDataEntry&) const = default;
};

// The serial messages of one cue, element of serialEvents. Element i of
// every array belongs to message i. A group whose first `data` text is
// "#ZEL_EMPTY#" is free.
struct SerialEventGroup {
    std::vector<int16_t> port;
    std::vector<QString> data;
    std::vector<bool> isAscii;
    std::vector<bool> sendCR;
    std::vector<QString> reserved1;
    std::vector<QString> hexData;  // one character per byte sent

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.port), f(s.data), f(s.isAscii), f(s.sendCR), f(s.reserved1), f(s.hexData);
    }
    bool operator==(const SerialEventGroup&) const = default;
};

// One serial port slot of commPorts (slots 0 to 3).
struct CommPortConfig {
    bool enabled = false;
    int16_t portIndex = 0;
    QString name;
    int32_t baud = 0;
    int16_t handshake = 0;
    int16_t dataBits = 0;
    int16_t stopBits = 0;
    int16_t parity = 0;
    bool rtsEnable = false;
    bool dtrEnable = false;
    bool nullDiscard = false;
    // 1 while the slot's port is open, else 0: a number, not a flag, so it
    // is stored as it is held (never -1).
    int16_t isOpen = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.enabled), f(s.portIndex), f(s.name), f(s.baud), f(s.handshake), f(s.dataBits);
        f(s.stopBits), f(s.parity), f(s.rtsEnable), f(s.dtrEnable), f(s.nullDiscard), f(s.isOpen);
    }
    bool operator==(const CommPortConfig&) const = default;
};

// One entry of trigList1 to trigList4.
struct TrigListEntry {
    QString title;
    int16_t cue = 0;  // slot in cueList, or -3 GO, -2 STOP, -1 LOOP
    bool dataOnly = false;
    int16_t regionStart = 0;
    int16_t regionEnd = 0;
    bool useRegions = false;
    bool autoAdvance = false;
    int16_t reserved1 = 0;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.title), f(s.cue), f(s.dataOnly), f(s.regionStart), f(s.regionEnd), f(s.useRegions);
        f(s.autoAdvance), f(s.reserved1);
    }
    bool operator==(const TrigListEntry&) const = default;
};

// The state of one player in a snapshot.
struct PlayerSnapshot {
    QString title;
    int32_t dataSize = 0;
    int16_t state = 0;  // 0 idle, 1 playing, 2 fading, 3 paused
    int32_t positionBytes = 0;
    int32_t fadeTime = 0;
    int32_t fadePercent = 0;
    float level = 0;
    Reserved<128> reserved1{};
    int16_t pan = 0;
    int16_t rootCue = 0;
    Reserved<66> reserved2{};
    double levelStep = 0;
    Reserved<256> reserved3{};
    double levelTarget = 0;
    Reserved<256> reserved4{};
    double panStep = 0;
    double panTarget = 0;
    double fadeTick = 0;
    double fadeSteps = 0;
    QString positionText;

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.title), f(s.dataSize), f(s.state), f(s.positionBytes), f(s.fadeTime);
        f(s.fadePercent), f(s.level), f(s.reserved1), f(s.pan), f(s.rootCue), f(s.reserved2);
        f(s.levelStep), f(s.reserved3), f(s.levelTarget), f(s.reserved4), f(s.panStep);
        f(s.panTarget), f(s.fadeTick), f(s.fadeSteps), f(s.positionText);
    }
    bool operator==(const PlayerSnapshot&) const = default;
};

// A stored state of all players, element of snapshots; element 0 is the
// snapshot held in memory.
struct Snapshot {
    int16_t cue = 0;
    float linkTime = 0;  // milliseconds
    QString taken;
    QString description;
    std::vector<PlayerSnapshot> players;  // nested array, players 0 to playerCount

    template <class S, class F>
    static void fields(S& s, F& f) {
        f(s.cue), f(s.linkTime), f(s.taken), f(s.description), f(s.players);
    }
    bool operator==(const Snapshot&) const = default;
};

// Run-time state of one sequence player; never stored.
struct SeqPlayerState {
    bool playing = false;
    int16_t row = 0;
    QString title;
    int32_t sequence = 0;
    int16_t port = 0;
    int32_t startMs = 0;
    int32_t nextEvent = 0;
    int32_t lastEvent = 0;
    QString lengthText;
    bool loop = false;

    bool operator==(const SeqPlayerState&) const = default;
};

}  // namespace zel
