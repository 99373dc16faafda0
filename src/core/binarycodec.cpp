/*
 * Converts text between UTF-16 and Windows-1252 and holds the larger read and write steps of the
 * binary form. Both directions rest on the same table for bytes 0x80 to 0x9F, so they cannot
 * disagree. The writer fills a buffer sized ahead, with used_ marking the end of the real data,
 * and the reader moves forward through take, which checks the length before any byte is touched.
 */
#include "core/binarycodec.h"

#include <algorithm>
#include <array>

namespace zel {

namespace {

// Characters of the bytes 0x80 to 0x9F. The bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep the control character of
// their own number, so that every byte has a character and back.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Starts with each byte as its own character, then replaces the 32 in the middle: 0xE9 stays
// U+00E9, while 0x80 becomes U+20AC.
constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(b);
    for (int i = 0; i < 32; ++i) t[0x80 + i] = kHighControls[i];
    return t;
}
constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

// A "?" result is ambiguous: it is either a real question mark or a character without a byte.
char encodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

QByteArray toWindows1252(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
        out.append(encodeChar(c));
    }
    return out;
}

QString charactersOutsideWindows1252(QStringView text) {
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        qsizetype len = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) len = 2;
        const QStringView ch = text.mid(i, len);
        i += len - 1;
        // A single unit that encodes to something else can be stored; the next test lets a real
        // question mark pass. A surrogate pair skips both tests and counts as one character.
        if (len == 1 && encodeChar(c) != '?') continue;
        if (len == 1 && c == u'?') continue;
        if (!out.contains(ch)) out.append(ch);
    }
    return out;
}

QString fromWindows1252(const char* data, std::size_t size) {
    QString out(static_cast<qsizetype>(size), Qt::Uninitialized);
    QChar* dst = out.data();
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (std::size_t i = 0; i < size; ++i) dst[i] = QChar(kDecode[static_cast<uint8_t>(data[i])]);
    return out;
}

// Takes the bytes needed beyond used_, not a total. With capacity 4096, 4000 used and 200 more
// wanted, the size becomes 8192. Resizing can move the buffer, so data_ is fetched again and older
// pointers into it are stale.
void BinaryWriter::grow(std::size_t atLeast) {
    std::size_t want = std::max({capacity_ * 2, used_ + atLeast, std::size_t(4096)});
    buf_.resize(static_cast<qsizetype>(want));
    data_ = buf_.data();
    capacity_ = want;
}

QByteArray BinaryWriter::take() {
    buf_.truncate(static_cast<qsizetype>(used_));
    QByteArray out = std::move(buf_);
    buf_ = QByteArray();
    data_ = nullptr;
    // With zero capacity, the next non-empty write calls grow before it touches data_.
    used_ = capacity_ = 0;
    return out;
}

void BinaryWriter::writeString(const QString& text) {
    // At most one byte per UTF-16 unit; the count is filled in afterwards.
    const qsizetype n = text.size();
    // Room for the worst case is made before out is taken, since growing could move the buffer
    // under it.
    if (static_cast<std::size_t>(n) + 2 > capacity_ - used_) grow(static_cast<std::size_t>(n) + 2);
    const std::size_t countAt = used_;
    char* out = data_ + used_ + 2;
    const QChar* in = text.constData();
    std::size_t written = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = in[i].unicode();
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1].unicode())) ++i;
        out[written++] = c < 0x80 ? static_cast<char>(c) : encodeChar(c);
    }
    // Thrown before used_ moves, so a refused string adds nothing to the output. The count is of
    // bytes written, not UTF-16 units: one surrogate pair gives the bytes 01 00 3F.
    if (written > 0xFFFF) throw BinaryFormatError("string longer than 65535 bytes");
    const uint16_t count = qToLittleEndian(static_cast<uint16_t>(written));
    std::memcpy(data_ + countAt, &count, 2);
    used_ += 2 + written;
}

void BinaryWriter::writeFixedText(const QString& text, int length) {
    // The cut is made after conversion, so the padding length is never negative for a length of 0
    // or more. "AB" with length 4 gets two blanks.
    QByteArray bytes = toWindows1252(text).left(length);
    bytes.append(QByteArray(length - bytes.size(), ' '));
    put(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString BinaryReader::readString() {
    // The count is unsigned, so lengths above 32767 read correctly. If the text is cut short, take
    // throws with the count already consumed.
    std::size_t n = getLE<uint16_t>();
    if (n == 0) return QString();
    const char* p = take(n);
    return fromWindows1252(p, n);
}

QString BinaryReader::readFixedText(int length) {
    // The padding blanks stay in the result.
    const char* p = take(static_cast<std::size_t>(length));
    return fromWindows1252(p, static_cast<std::size_t>(length));
}

void BinaryReader::readBytes(uint8_t* out, std::size_t size) {
    // Checked before the copy, so out is untouched when too few bytes remain.
    const char* p = take(size);
    std::memcpy(out, p, size);
}

}  // namespace zel
