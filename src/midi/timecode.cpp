#include "midi/timecode.h"

#include "core/attempt.h"
#include "core/processvalues.h"
#include "core/runningorder.h"
#include "core/show.h"
#include "midi/midiin.h"
#include "platform/timecritical.h"

#include <algorithm>

namespace zel {

namespace {

// One second more; seconds reaching 60 carry into minutes, minutes reaching
// 60 into hours, and past 23 hours the day starts again. Values above 59
// that came in as such are left as they are.
void carrySecond(TimecodeTime& t) {
    if (++t.secs == 60) {
        t.secs = 0;
        if (++t.mins == 60) {
            t.mins = 0;
            ++t.hours;
        }
    }
    if (t.hours > 23) t = TimecodeTime{};
}

// A two-digit hexadecimal field; none for anything else.
std::optional<int> hexField(const QString& text) {
    if (text.isEmpty() || text.size() > 2) return std::nullopt;
    for (QChar c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return std::nullopt;
    return text.toInt(nullptr, 16);
}

}  // namespace

void TimecodeEngine::reset() {
    state = State{};
    emit changed();
}

void TimecodeEngine::buildTCTable() { buildTimecodeTable(show()); }

void TimecodeEngine::setRate(TimecodeRate rate) {
    state.rate = rate;
    state.frameRate = rate == TimecodeRate::fps24 ? 24 : rate == TimecodeRate::fps25 ? 25 : 30;
}

void TimecodeEngine::qframe(int32_t mididata) {
    const TimeCriticalScope scope("MIDI timecode");
    if (mididata < 0) return;
    const int piece = std::min(mididata / 16, 7);
    const auto value = static_cast<int16_t>(mididata & 15);
    std::array<int16_t, 8>& n = state.quarterNibbles;
    switch (piece) {
    case 0:
        advanceFrame();
        n[0] = value;
        state.pieceCount = 0;
        break;
    case 4:
        advanceFrame();
        n[4] = value;
        break;
    case 7: {
        n[7] = static_cast<int16_t>((mididata & 1) * 16);
        static constexpr TimecodeRate kRates[] = {TimecodeRate::fps24, TimecodeRate::fps25, TimecodeRate::drop30,
                                                  TimecodeRate::fps30};
        setRate(kRates[(mididata & 6) / 2]);
        emit changed();
        break;
    }
    default:
        // Pieces 1, 3 and 5 are the high nibbles; 2 and 6 low ones.
        n[static_cast<std::size_t>(piece)] = piece % 2 == 1 ? static_cast<int16_t>(value * 16) : value;
        break;
    }
    // Counting stops well above 7: a stream without piece 0 never realigns.
    if (piece != 0 && state.pieceCount < 1000) ++state.pieceCount;
    if (state.pieceCount == 7) {
        state.receivedTime = {static_cast<int16_t>(n[6] + n[7]), static_cast<int16_t>(n[4] + n[5]),
                              static_cast<int16_t>(n[2] + n[3]), static_cast<int16_t>(n[0] + n[1])};
    }
}

void TimecodeEngine::fframe(const QString& hours, const QString& mins, const QString& secs, const QString& frames) {
    const TimeCriticalScope scope("MIDI timecode");
    const auto h = hexField(hours), m = hexField(mins), s = hexField(secs), f = hexField(frames);
    if (!h || !m || !s || !f) return;
    static constexpr TimecodeRate kRates[] = {TimecodeRate::fps24, TimecodeRate::fps25, TimecodeRate::drop30,
                                              TimecodeRate::fps30};
    setRate(kRates[(*h & 96) / 32]);
    state.receivedTime = {static_cast<int16_t>(*h & 31), static_cast<int16_t>(*m), static_cast<int16_t>(*s),
                          static_cast<int16_t>(*f)};
    state.displayTime = state.receivedTime;
    emit changed();
    showKey();
}

void TimecodeEngine::advanceFrame() {
    TimecodeTime& t = state.receivedTime;
    if (++t.frames == state.frameRate) {
        t.frames = 0;
        carrySecond(t);
    }
    showTimecode();
}

void TimecodeEngine::showTimecode() {
    state.displayTime = state.receivedTime;
    addMtcOffset();
    showKey();
}

void TimecodeEngine::addMtcOffset() {
    TimecodeTime& t = state.displayTime;
    t.frames = static_cast<int16_t>(t.frames + 2);
    if (t.frames >= state.frameRate) {
        t.frames = static_cast<int16_t>(t.frames - state.frameRate);
        carrySecond(t);
    }
}

void TimecodeEngine::showKey() {
    const TimecodeTime& t = state.displayTime;
    const QString key = timecodeKey(t.hours, t.mins, t.secs, t.frames);
    if (key == state.lastKey) return;
    state.lastKey = key;
    checkTimecodeTrigger();
    emit changed();
}

void TimecodeEngine::checkTimecodeTrigger() {
    if (processValues().triggersDisabled) return;
    // A failure ends the check; the display goes on. The cue fires once the
    // timecode's handler has returned: a box its GO opens must not hold up
    // the frames that follow, the players or a count.
    attempt([this] {
        const int16_t* cue = show().tcDict.find(state.lastKey);
        if (!cue) return;
        QMetaObject::invokeMethod(
            this, [cue = *cue] { attempt([cue] { midiin::fireTriggeredCue(cue); }); }, Qt::QueuedConnection);
    });
}

}  // namespace zel
