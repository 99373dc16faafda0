#include "core/midiportnames.h"

#include "core/attempt.h"
#include "core/show.h"
#include "core/showevents.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "platform/registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cstdint>

namespace zel::midiportnames {

namespace {

constexpr std::array<const char*, 3> kPortNames = {"OutA", "OutB", "In"};
// As the operator knows them.
constexpr std::array<const char*, 3> kShownNames = {"MIDI Out A", "MIDI Out B", "MIDI In"};

struct Held {
    bool loaded = false;
    QString path;  // the show file the choices belong to
    std::array<std::optional<Choice>, 3> choices;
};

Held& held() {
    static Held h;
    return h;
}

// What each port opened on, in which show (counted by its replacements).
struct OpenedOn {
    int setting = 0;
    std::string device;
    std::optional<Choice> choice;
    std::uint64_t show = 0;
};
std::array<std::optional<OpenedOn>, 3>& openedOn() {
    static std::array<std::optional<OpenedOn>, 3> o;
    return o;
}
std::uint64_t showsReplaced = 0;

// Stored as "setting<TAB>ordinal<TAB>name".
QString encode(const Choice& c) {
    return QStringLiteral("%1\t%2\t%3").arg(c.setting).arg(c.ordinal).arg(QString::fromStdString(c.name));
}

std::optional<Choice> decode(const QString& text) {
    const int first = text.indexOf(u'\t');
    const int second = first < 0 ? -1 : text.indexOf(u'\t', first + 1);
    if (second < 0) return std::nullopt;
    bool settingOk = false, ordinalOk = false;
    Choice c;
    c.setting = text.left(first).toInt(&settingOk);
    c.ordinal = text.mid(first + 1, second - first - 1).toInt(&ordinalOk);
    c.name = text.mid(second + 1).toStdString();
    if (!settingOk || !ordinalOk || c.ordinal < 0 || c.name.empty()) return std::nullopt;
    return c;
}

void store(const QString& path, Port port, const std::optional<Choice>& c) {
    if (path.isEmpty()) return;
    attempt([&] {
        std::unique_ptr<RegKey> key = RegKey::open(kKey);
        if (!key) key = RegKey::create(kKey);
        if (!key) throw std::runtime_error("the settings store cannot be written");
        // A forgotten choice is written empty: the position decides.
        key->writeText(valueName(path, port), c ? encode(*c) : QString());
        if (!key->close()) throw std::runtime_error("the settings store cannot be written");
    });
}

// A port's value name for a path: the path hashed, as a value name holds
// no separators of the store's own.
QString hashedName(const QString& path, Port port) {
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash) + u'-' + QString::fromLatin1(kPortNames[static_cast<std::size_t>(port)]);
}

// The value name an earlier version kept a port's name under: the show's
// path as it was opened, links and all.
QString earlierValueName(const QString& showPath, Port port) { return hashedName(showPath, port); }

// Follows the process's show: a show replaced is read from the store anew
// (when it is asked for), a show saved under a path takes its choices there.
void follow() {
    static bool following = false;
    if (std::exchange(following, true)) return;
    QObject::connect(&showEvents(), &ShowEvents::replaced, &showEvents(), [] {
        held().loaded = false;
        ++showsReplaced;
    });
    QObject::connect(&showEvents(), &ShowEvents::saved, &showEvents(), [] {
        Held& h = held();
        const QString path = show().showPath;
        if (!h.loaded || h.path == path) return;
        h.path = path;
        for (std::size_t p = 0; p < h.choices.size(); ++p) store(path, static_cast<Port>(p), h.choices[p]);
    });
}

Held& current() {
    follow();
    Held& h = held();
    const QString path = show().showPath;
    if (h.loaded && h.path == path) return h;
    h = Held{true, path, {}};
    if (path.isEmpty()) return h;
    std::array<bool, 3> carry{};
    attempt([&] {
        const std::unique_ptr<RegKey> key = RegKey::open(kKey);
        if (!key) return;
        for (std::size_t p = 0; p < h.choices.size(); ++p) {
            const auto port = static_cast<Port>(p);
            RegRead<QString> read = key->readText(valueName(path, port));
            // Chosen with a build that keyed the names by the path as the
            // show was opened (through a linked folder, the link's path):
            // found there, and carried over to the file's own key. The
            // earlier value stays as it is, for that build.
            const QString earlier = earlierValueName(path, port);
            if (read.state == RegValueState::Missing && earlier != valueName(path, port)) {
                read = key->readText(earlier);
                carry[p] = read.state == RegValueState::Found;
            }
            if (read.state == RegValueState::Found) h.choices[p] = decode(read.value);
        }
    });
    for (std::size_t p = 0; p < h.choices.size(); ++p) {
        if (!carry[p]) continue;
        const auto port = static_cast<Port>(p);
        writeLog("zel.midi", LogLevel::Info,
                 QStringLiteral("%1: the device chosen for it in this show is read from where an earlier version kept "
                                "it (under the path \"%2\") and kept from now on under the show file itself")
                     .arg(QString::fromLatin1(kShownNames[p]), path));
        store(path, port, h.choices[p]);
    }
    // Both outputs named as one device (a damaged store; the settings never
    // choose one device for both): neither name is used, as either may be
    // the wrong one, and each output opens by its position, its notice
    // naming the device it opened on. The store keeps what it holds until
    // the operator chooses.
    std::optional<Choice>& a = h.choices[static_cast<std::size_t>(Port::OutA)];
    std::optional<Choice>& b = h.choices[static_cast<std::size_t>(Port::OutB)];
    if (a && b && a->name == b->name && a->ordinal == b->ordinal) {
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("The settings store names one device, \"%1\", for both MIDI Out A and MIDI Out B of "
                                "this show, and the outputs must map to separate devices: neither name is used, and "
                                "each output opens on the device at its place in the list until one is chosen in "
                                "Settings")
                     .arg(QString::fromStdString(a->name)));
        a.reset();
        b.reset();
    }
    return h;
}

}  // namespace

Choice choiceOf(const std::vector<std::string>& devices, int index, int setting) {
    Choice c;
    c.setting = setting;
    c.name = midi::peerName(devices.at(static_cast<std::size_t>(index)));
    for (int i = 0; i < index; ++i) c.ordinal += midi::peerName(devices[static_cast<std::size_t>(i)]) == c.name;
    return c;
}

std::optional<int> find(const std::vector<std::string>& devices, const Choice& choice) {
    int seen = 0;
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (midi::peerName(devices[i]) == choice.name && seen++ == choice.ordinal) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<Choice> chosen(Port port, int setting) {
    const std::optional<Choice>& c = current().choices[static_cast<std::size_t>(port)];
    if (!c || c->setting != setting) return std::nullopt;
    return c;
}

std::optional<int> pick(const std::vector<std::string>& devices, Port port, int setting, bool* byPosition) {
    if (byPosition) *byPosition = false;
    if (setting < (port == Port::In ? 1 : 2)) return std::nullopt;
    if (const std::optional<Choice> c = chosen(port, setting)) return find(devices, *c);
    const int index = setting - (port == Port::In ? 1 : 2);
    if (index >= static_cast<int>(devices.size())) return std::nullopt;
    if (byPosition) *byPosition = true;
    return index;
}

std::string awaitedDevice(const std::vector<std::string>& devices, Port port, int setting, std::optional<int> index) {
    if (index && *index >= 0 && *index < static_cast<int>(devices.size())) return devices[static_cast<std::size_t>(*index)];
    if (const std::optional<Choice> c = chosen(port, setting)) return c->name;
    return {};
}

int usableSetting(Port port) {
    const Show& s = show();
    const int setting = port == Port::OutA ? s.midiOutA : port == Port::OutB ? s.midiOutB : s.midiInDevice;
    if (setting < 0) return 0;
    if (port == Port::OutB && setting > 0 && setting == s.midiOutA) return 0;
    return setting;
}

QString noticeKey(Port port) {
    return QStringLiteral("MIDI %1 opened by position").arg(QString::fromLatin1(kShownNames[static_cast<std::size_t>(port)]));
}

QString openedByPositionText(Port port, const std::string& device) {
    return QStringLiteral(
               "No device has been chosen by name for %1 on this computer: it opened on \"%2\", the device "
               "at its place in the list. If that is not its device, choose the right one in Settings.")
        .arg(QString::fromLatin1(kShownNames[static_cast<std::size_t>(port)]), QString::fromStdString(device));
}

void sayOpenedByPosition(Port port, const std::string& device) {
    const QString text = openedByPositionText(port, device);
    writeLog("zel.midi", LogLevel::Warning, text);
    attempt([&] { platform().prompter().notice(noticeKey(port), kNoticeTitle, text); });
}

void choose(Port port, int setting, const std::vector<std::string>& devices, int index) {
    attempt([&] { platform().prompter().withdrawNotice(noticeKey(port)); });
    Held& h = current();
    std::optional<Choice>& c = h.choices[static_cast<std::size_t>(port)];
    if (index >= 0 && index < static_cast<int>(devices.size())) c = choiceOf(devices, index, setting);
    else c.reset();
    store(h.path, port, c);
}

QString valueName(const QString& showPath, Port port) {
    // The file, however its path was typed (from its folder, through a
    // link): its full path with every link resolved, while it exists.
    const QFileInfo file(showPath);
    QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir::cleanPath(file.absoluteFilePath());
    return hashedName(canonical, port);
}

void opened(Port port, int setting, const std::string& device) {
    follow();
    openedOn()[static_cast<std::size_t>(port)] = OpenedOn{setting, device, chosen(port, setting), showsReplaced};
}

void forgetOpened(Port port) { openedOn()[static_cast<std::size_t>(port)].reset(); }

std::optional<std::string> keptDevice(Port port, int setting) {
    const std::optional<OpenedOn>& o = openedOn()[static_cast<std::size_t>(port)];
    if (!o || o->show != showsReplaced || o->setting != setting || chosen(port, setting) != o->choice)
        return std::nullopt;
    return o->device;
}

void reset() {
    held() = Held{};
    openedOn() = {};
}

}  // namespace zel::midiportnames
