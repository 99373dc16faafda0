#include "platform/registry.h"

#include "platform/platform.h"

#include <QDir>
#include <QMetaType>
#include <QSettings>
#include <limits>
#include <stdexcept>

namespace zel {

namespace {

struct Location {
    QString file;
    QString group;
};

Location locate(const QString& keyPath) {
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QStringLiteral("Software"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    if (parts.size() < 3) throw std::invalid_argument("registry key path too short: " + keyPath.toStdString());
    const QString vendor = parts.takeFirst();
    const QString group = parts.takeLast();
    return {QDir(platform().configFolder()).filePath(vendor + QLatin1Char('/') + parts.join(QLatin1Char(' ')) +
                                                     QStringLiteral(".ini")),
            group};
}

std::unique_ptr<QSettings> openStore(const QString& file) {
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // Qt parses a file's sections when they are first used and only then
    // reports a damaged line (FormatError). Such a line is skipped and the
    // rest of the file is used; the next write leaves the line out. Qt keeps
    // the sticky FormatError and would then hide a failing write, so the
    // store continues with a second object over the same, already parsed file
    // (should that object report the damage again, the store is refused).
    settings->childGroups();
    if (settings->status() == QSettings::FormatError) {
        auto fresh = std::make_unique<QSettings>(file, QSettings::IniFormat);
        fresh->childGroups();
        settings = std::move(fresh);
    }
    if (settings->status() != QSettings::NoError) return nullptr;
    return settings;
}

// A whole number that fits 32 bits, signed or unsigned; the unsigned form
// gives its signed bit pattern.
RegRead<std::int32_t> toDword(const QVariant& stored) {
    bool ok = false;
    qlonglong n = 0;
    switch (stored.typeId()) {
        case QMetaType::QString:
            n = stored.toString().toLongLong(&ok, 10);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Values this process wrote come back from Qt's cache with their type.
            n = stored.toLongLong(&ok);
            break;
        default:
            break;
    }
    constexpr qlonglong lowest = std::numeric_limits<std::int32_t>::min();
    constexpr qlonglong highest = std::numeric_limits<std::uint32_t>::max();
    if (!ok || n < lowest || n > highest) return {RegValueState::Unfit, 0};
    return {RegValueState::Found, static_cast<std::int32_t>(static_cast<std::uint32_t>(n))};
}

}  // namespace

RegKey::RegKey(std::unique_ptr<QSettings> settings, QString group)
    : settings_(std::move(settings)), group_(std::move(group)) {
    settings_->beginGroup(group_);
    names_ = settings_->childKeys();
}

RegKey::~RegKey() {
    if (!closed_) close();
}

std::unique_ptr<RegKey> RegKey::open(const QString& keyPath) {
    const Location at = locate(keyPath);
    std::unique_ptr<QSettings> settings = openStore(at.file);
    if (!settings || !settings->childGroups().contains(at.group)) return nullptr;
    return std::unique_ptr<RegKey>(new RegKey(std::move(settings), at.group));
}

std::unique_ptr<RegKey> RegKey::create(const QString& keyPath) {
    const Location at = locate(keyPath);
    std::unique_ptr<QSettings> settings = openStore(at.file);
    if (!settings) return nullptr;
    return std::unique_ptr<RegKey>(new RegKey(std::move(settings), at.group));
}

bool RegKey::exists(const QString& keyPath) { return open(keyPath) != nullptr; }

QString RegKey::filePath(const QString& keyPath) { return locate(keyPath).file; }

QString RegKey::storedName(const QString& name) const {
    for (const QString& stored : names_)
        if (stored.compare(name, Qt::CaseInsensitive) == 0) return stored;
    return {};
}

RegRead<std::int32_t> RegKey::readDword(const QString& name) const {
    const QString stored = storedName(name);
    if (stored.isEmpty()) return {};
    return toDword(settings_->value(stored));
}

RegRead<QString> RegKey::readText(const QString& name) const {
    const QString stored = storedName(name);
    if (stored.isEmpty()) return {};
    const QVariant value = settings_->value(stored);
    switch (value.typeId()) {
        case QMetaType::QString:
            return {RegValueState::Found, value.toString()};
        case QMetaType::Int:  // a DWORD this process wrote, still in Qt's cache
            return {RegValueState::Found, QString::number(value.toInt())};
        default:  // a list, a byte array or an unparsable entry
            return {RegValueState::Unfit, {}};
    }
}

void RegKey::writeDword(const QString& name, std::int32_t value) {
    QString stored = storedName(name);
    if (stored.isEmpty()) {
        stored = name;
        names_.append(name);
    }
    settings_->setValue(stored, static_cast<int>(value));
}

void RegKey::writeText(const QString& name, const QString& value) {
    QString stored = storedName(name);
    if (stored.isEmpty()) {
        stored = name;
        names_.append(name);
    }
    // A null text would be stored as "no value" rather than as an empty text.
    settings_->setValue(stored, value.isNull() ? QStringLiteral("") : value);
}

bool RegKey::close() {
    closed_ = true;
    settings_->endGroup();
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

}  // namespace zel
