#pragma once
// The little-endian binary form shared by the show, sequence and peak files:
// 16-bit Integers, 32-bit Longs, Bytes, IEEE Singles and Doubles, flags as
// Integers (-1 true, 0 false), Strings as a 16-bit byte count followed by
// Windows-1252 bytes, and fixed-length texts padded with blanks.
//
// The reader never reads past its buffer: every read checks the bytes left
// and throws BinaryFormatError instead, so a cut or damaged file can be
// refused as a whole.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace zel {

// Raised for data that cannot be read (too short, a value out of range) and
// for values that cannot be written in the format (a string too long for its
// 16-bit count).
class BinaryFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows-1252 at the file boundary. Every byte maps to one character and
// back (the five bytes the code page leaves undefined map to the control
// characters of the same number), so byte strings such as MIDI messages
// survive a round trip. A character with no Windows-1252 byte is written
// as "?", one per character.
QByteArray toWindows1252(QStringView text);
QString fromWindows1252(const char* data, std::size_t size);
inline QString fromWindows1252(const QByteArray& bytes) {
    return fromWindows1252(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
// The characters of a text that have no Windows-1252 byte (those that
// toWindows1252 writes as "?"), each once, in the order they first appear;
// empty when the whole text can be stored.
QString charactersOutsideWindows1252(QStringView text);

class BinaryWriter {
public:
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) grow(bytes - used_);
    }

    void writeInteger(int16_t v) { putLE(v); }
    void writeLong(int32_t v) { putLE(v); }
    void writeByte(uint8_t v) { put(&v, 1); }
    void writeSingle(float v) { putLE(v); }
    void writeDouble(double v) { putLE(v); }
    void writeFlag(bool v) { writeInteger(v ? int16_t(-1) : int16_t(0)); }
    // A 16-bit byte count, then the bytes. Throws when the text needs more
    // than 65535 bytes.
    void writeString(const QString& text);
    // Exactly `length` bytes: cut, or padded with blanks.
    void writeFixedText(const QString& text, int length);
    void writeBytes(const uint8_t* data, std::size_t size) { put(data, size); }

    std::size_t size() const { return used_; }
    // What has been written so far (a copy).
    QByteArray bytes() const { return QByteArray(buf_.constData(), static_cast<qsizetype>(used_)); }
    // Hands the written bytes over and leaves the writer empty.
    QByteArray take();

private:
    void put(const void* data, std::size_t n) {
        if (n > capacity_ - used_) grow(n);
        std::memcpy(data_ + used_, data, n);
        used_ += n;
    }
    void grow(std::size_t atLeast);
    template <class T>
    void putLE(T v);

    // The buffer is sized ahead and filled through data_; used_ bytes are written.
    QByteArray buf_;
    char* data_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

class BinaryReader {
public:
    BinaryReader(const char* data, std::size_t size) : data_(data), size_(size) {}
    explicit BinaryReader(const QByteArray& bytes)
        : BinaryReader(bytes.constData(), static_cast<std::size_t>(bytes.size())) {}
    // The reader keeps a pointer into the bytes: they must outlive it.
    explicit BinaryReader(QByteArray&&) = delete;

    int16_t readInteger() { return getLE<int16_t>(); }
    int32_t readLong() { return getLE<int32_t>(); }
    uint8_t readByte() { return static_cast<uint8_t>(*take(1)); }
    float readSingle() { return getLE<float>(); }
    double readDouble() { return getLE<double>(); }
    // Any value other than 0 reads as true.
    bool readFlag() { return readInteger() != 0; }
    QString readString();
    QString readFixedText(int length);
    void readBytes(uint8_t* out, std::size_t size);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

private:
    const char* take(std::size_t n) {
        if (n > remaining()) throw BinaryFormatError("unexpected end of data");
        const char* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    template <class T>
    T getLE();

    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

namespace detail {
template <std::size_t N> struct UintOfSize;
template <> struct UintOfSize<1> { using type = uint8_t; };
template <> struct UintOfSize<2> { using type = uint16_t; };
template <> struct UintOfSize<4> { using type = uint32_t; };
template <> struct UintOfSize<8> { using type = uint64_t; };
}  // namespace detail

template <class T>
void BinaryWriter::putLE(T v) {
    using U = typename detail::UintOfSize<sizeof(T)>::type;
    U u;
    std::memcpy(&u, &v, sizeof u);
    u = qToLittleEndian(u);
    put(&u, sizeof u);
}

template <class T>
T BinaryReader::getLE() {
    using U = typename detail::UintOfSize<sizeof(T)>::type;
    U u;
    std::memcpy(&u, take(sizeof u), sizeof u);
    u = qFromLittleEndian(u);
    T v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

}  // namespace zel
