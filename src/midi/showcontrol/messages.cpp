/*
 * Turns the editor's row indexes and box texts into MIDI bytes, and into the matching hex text for
 * the preview. Both paths draw on the same list tables, the same regrouping of hex text into pairs
 * and the same time conversion. For MSC, mscDataOf picks the data layout in two parallel switches,
 * so a change to a layout has to be made in both. The MSC builder refuses high data bytes with a
 * status, while system-exclusive data is built as typed and judged apart by sysexSendable.
 */
#include "midi/showcontrol/messages.h"

#include "core/binarycodec.h"
#include "midi/showcontrol/boxrules.h"
#include "midi/showcontrol/nametables.h"
#include "midi/showcontrol/textnumbers.h"

#include <QStringList>

#include <algorithm>

namespace zel::showcontrol {

namespace {

// The text's characters without blanks, in pairs with one blank between
// them; an odd last character becomes a pair with "0" in front.
QString regroupPairs(QStringView text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text)
        if (c != u' ') digits.append(c);
    // The zero goes before the last character, so "12345" becomes "123405" and the earlier pairs
    // keep their values.
    if (digits.size() % 2 != 0) digits.insert(digits.size() - 1, u'0');
    QString out;
    // Each pair needs two characters and a blank: six digits reserve 9 and use 8, as no blank
    // follows the last pair.
    out.reserve(digits.size() * 3 / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (i > 0) out.append(u' ');
        out.append(digits.mid(i, 2));
    }
    return out;
}

// The bytes of a text of blank-separated pairs: the pair at every third
// character read as a hexadecimal number.
QByteArray pairBytes(QStringView pairs) {
    QByteArray out;
    // Steps of three land on the start of each pair. "12 34 05 " has 9 characters, so the loop
    // reads at 0, 3 and 6, and the blank at the end adds no byte.
    for (qsizetype i = 0; i < pairs.size(); i += 3) out.append(static_cast<char>(readHex(pairs.mid(i, 2))));
    return out;
}

QString hexPair(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// A Q box rendered for the preview: " " and then each Windows-1252 byte in
// hexadecimal without leading zeros, each followed by a blank.
QString qHex(const QByteArray& bytes) {
    // An empty box still gives the single blank, which keeps the neighbouring 00 separators apart
    // in the cue text.
    QString out(QStringLiteral(" "));
    for (char b : bytes) out += QString::number(static_cast<uint8_t>(b), 16).toUpper() + u' ';
    return out;
}

void appendBytes(QByteArray& out, const std::array<uint8_t, 5>& bytes) {
    for (uint8_t b : bytes) out.append(static_cast<char>(b));
}

}  // namespace

TimeBytes buildTimeBytes(const TimeBoxes& time) {
    // The order of this array is the order of the bytes in the message, hours first.
    const QString* boxes[] = {&time.hours, &time.mins, &time.secs, &time.frames, &time.subframes};
    TimeBytes out;
    QStringList pairs;
    for (std::size_t i = 0; i < 5; ++i) {
        const int value = readDecimal(*boxes[i]);
        out.timeBytes[i] = static_cast<uint8_t>(value);
        pairs.append(hexPair(value));
    }
    // Joined without a blank at either end, so each preview layout has to supply its own blanks
    // around the time.
    out.timeHex = pairs.join(u' ');
    return out;
}

QString hexstringFormat(QStringView hexstring) {
    // A box of blanks only has no pairs, like an empty one: no stray blank in
    // the preview and no data byte in the message.
    const QString pairs = regroupPairs(hexstring);
    return pairs.isEmpty() ? QString() : pairs + u' ';
}

std::optional<QString> previewMsc(const MscFields& f) {
    if (f.comcombo < 0 || f.comcombo >= int(comcombo.size())) return std::nullopt;
    const QString qNumHex = qHex(toWindows1252(f.qnum));
    const QString qListHex = qHex(toWindows1252(f.qlist));
    const QString qPathHex = qHex(toWindows1252(f.qpath));
    QString out = QStringLiteral("F0 7F ") + rowText(hexValueRows, f.devcombo) + QStringLiteral(" 02 ") +
                  rowText(catcombo, f.catcombo).left(2) + u' ' + rowText(comcombo, f.comcombo).left(2);
    // The text starts and ends with a blank: "1.5" with empty list and path gives " 31 2E 35 00 00
    // ", and F7 can follow directly.
    const QString cue = qNumHex + QStringLiteral("00") + qListHex + QStringLiteral("00") + qPathHex;
    switch (mscDataOf(f.comcombo)) {
    // hexstringFormat ends in a blank unless it is empty, and then the blank in front of it
    // separates F7 from the command.
    case MscData::HexString: out += u' ' + hexstringFormat(f.hexstring) + QStringLiteral("F7"); break;
    case MscData::Cue: out += cue + QStringLiteral("F7"); break;
    case MscData::TimedCue: out += u' ' + buildTimeBytes(f.time).timeHex + cue + QStringLiteral("F7"); break;
    case MscData::Set:
        out += u' ';
        for (int row : {f.cont1combo, f.cont2combo, f.val1Combo, f.val2Combo})
            out += rowText(hexValueRows, row) + u' ';
        out += buildTimeBytes(f.time).timeHex + QStringLiteral(" F7");
        break;
    case MscData::Macro: out += u' ' + rowText(hexValueRows, f.macrocombo).left(2) + QStringLiteral(" F7"); break;
    case MscData::None: out += QStringLiteral(" F7"); break;
    case MscData::TimedQList: out += u' ' + buildTimeBytes(f.time).timeHex + qListHex + QStringLiteral("F7"); break;
    case MscData::QList: out += qListHex + QStringLiteral("F7"); break;
    case MscData::QPath: out += qPathHex + QStringLiteral("F7"); break;
    }
    return out;
}

MscBuild buildMscMessage(const MscFields& f) {
    // The default MscBuild carries NoCommand and an empty message, so the caller can tell this
    // case from a refusal.
    if (f.comcombo < 0 || f.comcombo >= int(comcombo.size())) return {};
    const auto hexRow = [](int row) { return static_cast<char>(rowCode(hexValueRows, row)); };
    const QByteArray qNum = toWindows1252(f.qnum);
    const QByteArray qList = toWindows1252(f.qlist);
    const QByteArray qPath = toWindows1252(f.qpath);
    // Both zero separators are sent even when list and path are empty: "1.5" alone gives 31 2E 35
    // 00 00.
    const QByteArray cue = qNum + '\0' + qList + '\0' + qPath;
    QByteArray time;
    appendBytes(time, buildTimeBytes(f.time).timeBytes);

    QByteArray m;
    m.append('\xF0').append('\x7F').append(hexRow(f.devcombo)).append('\x02');
    m.append(static_cast<char>(rowCode(catcombo, f.catcombo)));
    m.append(static_cast<char>(rowCode(comcombo, f.comcombo)));
    switch (mscDataOf(f.comcombo)) {
    // The bytes come from the same regrouped text as the preview shows, so the two cannot pair the
    // digits differently.
    case MscData::HexString: m += pairBytes(hexstringFormat(f.hexstring)); break;
    case MscData::Cue: m += cue; break;
    case MscData::TimedCue: m += time + cue; break;
    case MscData::Set:
        for (int row : {f.cont1combo, f.cont2combo, f.val1Combo, f.val2Combo}) m.append(hexRow(row));
        m += time;
        break;
    case MscData::Macro: m.append(hexRow(f.macrocombo)); break;
    case MscData::None: break;
    case MscData::TimedQList: m += time + qList; break;
    case MscData::QList: m += qList; break;
    case MscData::QPath: m += qPath; break;
    }
    m.append('\xF7');

    // The first and last bytes are left out because F0 and F7 are themselves 80 hex or above; the
    // header is checked along with the data.
    const bool highByte =
        std::any_of(m.cbegin() + 1, m.cend() - 1, [](char b) { return static_cast<uint8_t>(b) >= 0x80; });
    if (highByte) return {MscBuildStatus::HighDataByte, {}};
    return {MscBuildStatus::Built, m};
}

namespace {
// The Locate time with each field held to its box's range. A time read from
// a show file is not bounded by the boxes, and a byte of 80 hex or above
// would cut the machine-control message off at every receiver.
TimeBytes locateTimeBytes(const TimeBoxes& time) {
    TimeBytes out = buildTimeBytes(time);
    const TimeBox boxes[] = {TimeBox::Hours, TimeBox::Mins, TimeBox::Secs, TimeBox::Frames, TimeBox::Subframes};
    QStringList pairs;
    for (std::size_t i = 0; i < 5; ++i) {
        // Bytes and text are both rebuilt from the held value, so preview and message agree: 99
        // hours is sent as 23 and shown as "17".
        out.timeBytes[i] = static_cast<uint8_t>(std::min<int>(out.timeBytes[i], timeBoxMaximum(boxes[i])));
        pairs.append(hexPair(out.timeBytes[i]));
    }
    out.timeHex = pairs.join(u' ');
    return out;
}
}  // namespace

QString previewMmc(const MmcFields& f) {
    QString out = QStringLiteral("F0 7F ") + rowText(hexValueRows, f.mmcdev) + QStringLiteral(" 06 ") +
                  rowText(actioncombo, f.actioncombo).left(2);
    if (f.actioncombo == kLocateRow) out += QStringLiteral(" 06 01 ") + locateTimeBytes(f.time).timeHex;
    return out + QStringLiteral(" F7");
}

QByteArray buildMmcMessage(const MmcFields& f) {
    QByteArray m;
    m.append('\xF0').append('\x7F').append(static_cast<char>(rowCode(hexValueRows, f.mmcdev))).append('\x06');
    m.append(static_cast<char>(rowCode(actioncombo, f.actioncombo)));
    if (f.actioncombo == kLocateRow) {
        // In Locate, 06 is the count of the bytes that follow: the 01 and the five time bytes.
        m.append('\x06').append('\x01');
        appendBytes(m, locateTimeBytes(f.time).timeBytes);
    }
    return m.append('\xF7');
}

QString previewSysex(QStringView sysexdata) { return regroupPairs(sysexdata); }

// Going through the preview's text makes each pair shown one byte sent.
QByteArray buildSysexMessage(QStringView sysexdata) { return pairBytes(previewSysex(sysexdata)); }

bool sysexSendable(const QByteArray& m) {
    // The size test comes first because front() and back() need a byte to read, and because a lone
    // byte would leave the range below with its end before its start. F0 F7 with nothing between
    // them passes.
    if (m.size() < 2 || static_cast<uint8_t>(m.front()) != 0xF0 || static_cast<uint8_t>(m.back()) != 0xF7) return false;
    return std::none_of(m.cbegin() + 1, m.cend() - 1, [](char b) { return static_cast<uint8_t>(b) >= 0x80; });
}

}  // namespace zel::showcontrol
