#pragma once
// The per-user settings store: keys that hold 32-bit DWORD and text values,
// kept in INI files under the config folder (zel::platform().configFolder()).
//
// A key path "Software\Vendor\Product\Version\Key" lives in the file
// "<configFolder>/Vendor/Product Version.ini", in the INI group "Key": the
// leading "Software" is dropped, the next element is the vendor's folder, the
// elements between it and the last make the file name (joined by blanks) and
// the last element is the group. Keys of one product therefore share a file.
//
// DWORDs are stored as decimal text. A value reads as a DWORD when its text
// is a whole number that fits 32 bits, signed (-2147483648 to 2147483647) or
// unsigned (up to 4294967295, which reads as its signed bit pattern, -1).
// Value names are matched without regard to case; a value keeps the letter
// case of the name it was first written under.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSettings;

namespace zel {

// What a read found under a value name.
enum class RegValueState {
    Missing,  // no value of that name
    Found,    // a value of the asked type
    Unfit,    // a value whose stored form is not of the asked type
};

template <typename T>
struct RegRead {
    RegValueState state = RegValueState::Missing;
    T value{};
};

class RegKey {
public:
    // Opens an existing key for reading and writing (the store keeps no access
    // rights per key; a write that fails shows when the key is closed).
    // nullptr when the key does not exist or the file cannot be read. Lines of
    // the file that cannot be parsed are skipped and dropped by the next write.
    static std::unique_ptr<RegKey> open(const QString& keyPath);
    // Opens the key, creating it when it does not exist. nullptr when the
    // store cannot be read. A key is stored with its first value: a key that
    // is created and closed without values does not persist.
    static std::unique_ptr<RegKey> create(const QString& keyPath);
    static bool exists(const QString& keyPath);
    // The file that holds the key.
    static QString filePath(const QString& keyPath);

    ~RegKey();  // closes the key when close() was not called
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    RegRead<std::int32_t> readDword(const QString& name) const;
    RegRead<QString> readText(const QString& name) const;
    void writeDword(const QString& name, std::int32_t value);
    void writeText(const QString& name, const QString& value);

    // Writes the changes to disk; false when the store could not be written.
    bool close();

private:
    RegKey(std::unique_ptr<QSettings> settings, QString group);
    // The stored name that matches name without regard to case, or an empty text.
    QString storedName(const QString& name) const;

    std::unique_ptr<QSettings> settings_;
    QString group_;
    QStringList names_;  // value names of the key as stored
    bool closed_ = false;
};

}  // namespace zel
