#include "core/registrycontrols.h"

#include "core/declarations.h"
#include "core/settings.h"
#include "core/windowregistry.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <variant>

namespace zel::registrycontrols {

namespace {

using S = RegistrySettings;
// The member's type fixes the stored form: QString a text, bool a Boolean,
// int16_t a 16-bit value, uint8_t a byte, int32_t a 32-bit value and double
// the master level in tenths of a decibel.
using Member = std::variant<QString S::*, bool S::*, std::int16_t S::*, std::uint8_t S::*, std::int32_t S::*,
                            double S::*>;

struct Value {
    const char* name;  // as a first start creates it
    Member member;
    // Spellings of the same value (names match without regard to case) used
    // by the loader and the saver where they differ from the first.
    const char* loadName = nullptr;
    const char* saveName = nullptr;
};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang before 17 does not deduce aggregate template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Every table is in the order the saver writes the key.
const Value kGeneral[] = {
    {"recent1", &S::recentFile1},
    {"recent2", &S::recentFile2},
    {"recent3", &S::recentFile3},
    {"recent4", &S::recentFile4},
    {"recentopen", &S::recentOpen},
    {"optionsCueGrid", &S::optionsCueGrid},
    {"optionsHoldShift", &S::optionsHoldShift},
    {"optionsLoadStartup", &S::optionsLoadStartup, nullptr, "optionsLoadStartUp"},
    {"optionsAudioSearch", &S::optionsAudioSearch},
    {"optionsCueStop", &S::optionsCueStop},
    {"optionsForcePlayer", &S::optionsForcePlayer},
    {"optionsLoadSpace", &S::optionsLoadSpace},
    {"expandedView", &S::expandedView},
    {"dsUseProgress", &S::dsUseProgress},
    {"joyControl", &S::joyControl},
    {"joyControlEx", &S::joyControlEx},
    {"cancelGo", &S::cancelGo},
    {"fireNext", &S::fireNext},
    {"softwareSync", &S::softwareSync},
    {"showNextCue", &S::showNextCue},
    {"showBoldExpanded", &S::showBoldExpanded},
    {"allowBackup", &S::allowBackup},
    {"useWaveNames", &S::useWaveNames},
    {"cancelAuto", &S::cancelAuto},
    {"smoothStop", &S::smoothStop},
    {"sendCC", &S::sendCC},
    {"button1", &S::button1},
    {"button2", &S::button2},
    {"button3", &S::button3},
    {"button4", &S::button4},
    {"button5", &S::button5},
    {"button6", &S::button6},
    {"button7", &S::button7},
    {"button8", &S::button8},
    {"noteTrig1", &S::noteTrig1},
    {"noteTrig2", &S::noteTrig2},
    {"noteTrig3", &S::noteTrig3},
    {"noteTrig4", &S::noteTrig4},
    {"noteTrig5", &S::noteTrig5},
    {"noteTrig6", &S::noteTrig6},
    {"noteTrig7", &S::noteTrig7},
    {"noteTrig8", &S::noteTrig8},
    {"pcTrig1", &S::pcTrig1},
    {"pcTrig2", &S::pcTrig2},
    {"pcTrig3", &S::pcTrig3},
    {"pcTrig4", &S::pcTrig4},
    {"pcTrig5", &S::pcTrig5},
    {"pcTrig6", &S::pcTrig6},
    {"pcTrig7", &S::pcTrig7},
    {"pcTrig8", &S::pcTrig8},
    {"systemPC0", &S::systemPC0},
    {"cuePC0", &S::cuePC0},
    {"optimize", &S::optimize},
    {"defaultLevel", &S::defaultLevel},
    {"mixerPC", &S::mixerPC},
    {"mixerPort", &S::mixerPort},
    {"systemLevel", &S::masterLevel},
    {"goDebounce", &S::goDebounce},
    {"midiThru", &S::midiThru},
    {"joyAxisThreshold", &S::joyAxisThreshold},
};

const Value kAppearance[] = {
    {"cuelistfont", &S::cuelistfont},
    {"messagefont", &S::messagefont},
    {"notepadfont", &S::notepadfont},
    {"cuelistsize", &S::cuelistsize},
    {"messagesize", &S::messagesize},
    {"notepadsize", &S::notepadsize},
    {"cuelistBackground", &S::cuelistBackground},
    {"notesBackground", &S::notesBackground},
    {"colCue", &S::colCue},
    {"colLink", &S::colLink},
    {"colTime", &S::colTime},
    {"colPage", &S::colPage},
    {"colMem", &S::colMem},
    {"cuelistbold", &S::cuelistbold},
    {"cuelistitalic", &S::cuelistitalic},
    {"messagebold", &S::messagebold},
    {"messageitalic", &S::messageitalic},
    {"notepadbold", &S::notepadbold},
    {"notepaditalic", &S::notepaditalic},
    {"sysLevelLeft", &S::sysLevelLeft},
    {"sysLevelTop", &S::sysLevelTop, "sysLeveltop"},
    {"showSysLevel", &S::showSysLevel, "showsyslevel"},
};

const Value kNetwork[] = {
    {"netport", &S::netport},
    {"netfiltercall", &S::netfiltercall},
    {"netfiltercue", &S::netfiltercue},
    {"netfiltermessage", &S::netfiltermessage},
    {"netfilterupdate", &S::netfilterupdate},
    {"netfilterwave", &S::netfilterwave},
    {"netmaster", &S::netmaster},
    {"nonet", &S::nonet},
};

struct KeyDef {
    const QString& path;
    const char* name;
    std::span<const Value> values;
};

const KeyDef kGeneralDef{kGeneralKey, "General", kGeneral};
const KeyDef kAppearanceDef{kAppearanceKey, "Appearance", kAppearance};
const KeyDef kNetworkDef{kNetworkKey, "Network", kNetwork};

const RegistrySettings& defaults() {
    static const RegistrySettings values;
    return values;
}

// Tenths of a decibel, halves to the even neighbour (the default rounding
// mode); a level beyond the 32-bit range is held at its end.
std::int32_t levelToTenths(double level) {
    const double tenths = std::nearbyint(level * 10.0);
    if (std::isnan(tenths)) return 0;
    return static_cast<std::int32_t>(std::clamp(tenths, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

template <typename Small>
Small narrowed(std::optional<std::int32_t> stored, Small fallback) {
    if (!stored || *stored < std::numeric_limits<Small>::min() || *stored > std::numeric_limits<Small>::max())
        return fallback;
    return static_cast<Small>(*stored);
}

void writeValue(RegKey& key, const QString& name, const Member& member, const RegistrySettings& from) {
    std::visit(Overloaded{
                   [&](QString S::*m) { key.writeText(name, from.*m); },
                   [&](bool S::*m) { key.writeDword(name, from.*m ? 1 : 0); },
                   [&](std::int16_t S::*m) { key.writeDword(name, from.*m); },
                   [&](std::uint8_t S::*m) { key.writeDword(name, from.*m); },
                   [&](std::int32_t S::*m) { key.writeDword(name, from.*m); },
                   [&](double S::*m) { key.writeDword(name, levelToTenths(from.*m)); },
               },
               member);
}

void readValue(const RegKey& key, const QString& name, const Member& member, RegistrySettings& into) {
    const RegistrySettings& def = defaults();
    std::visit(Overloaded{
                   [&](QString S::*m) { into.*m = regReadString(key, name).value_or(def.*m); },
                   [&](bool S::*m) {
                       const auto stored = regReadDword(key, name);
                       into.*m = stored ? *stored == 1 : def.*m;
                   },
                   [&](std::int16_t S::*m) { into.*m = narrowed(regReadDword(key, name), def.*m); },
                   [&](std::uint8_t S::*m) { into.*m = narrowed(regReadDword(key, name), def.*m); },
                   [&](std::int32_t S::*m) { into.*m = regReadDword(key, name).value_or(def.*m); },
                   [&](double S::*m) {
                       const auto stored = regReadDword(key, name);
                       // A level above full or below silence would drive volumes
                       // beyond what the level's fader can show or undo.
                       into.*m = stored ? std::clamp(*stored / 10.0, -100.0, 0.0) : def.*m;
                   },
               },
               member);
}

// Opens the key and reads every value into the settings; false when the key
// cannot be opened.
bool readKey(const KeyDef& k) {
    std::unique_ptr<RegKey> key = RegKey::open(k.path);
    if (!key) return false;
    for (const Value& v : k.values)
        readValue(*key, QString::fromLatin1(v.loadName ? v.loadName : v.name), v.member, settings());
    key->close();
    return true;
}

// Creates a missing key with its defaults; an existing key is left as it is.
// False when the key was missing and could not be created and written.
bool writeDefaults(const KeyDef& k) {
    if (RegKey::open(k.path)) return true;
    std::unique_ptr<RegKey> key = RegKey::create(k.path);
    if (!key) return false;
    for (const Value& v : k.values) writeValue(*key, QString::fromLatin1(v.name), v.member, defaults());
    return key->close();
}

// Reading and creating a key would otherwise hand over to each other for as
// long as the store refuses both; one report ends it, and the settings keep
// the values they had.
void reportFailure(const KeyDef& k, const char* routine) {
    const QString location = QStringLiteral("registrycontrols ") + QString::fromLatin1(routine);
    const QString message = QStringLiteral("Unable to create settings key ") + QString::fromLatin1(k.name) +
                            QStringLiteral(" in ") + RegKey::filePath(k.path);
    if (registry().mainWindowLoaded()) {
        declarations::showError(location, message);
        return;
    }
    // At start-up the main window does not exist yet: the same box, without
    // the title-bar control to detach (and without loading the main window
    // before its settings are read).
    platform().prompter().messageBox(QStringLiteral("Zel Show Control"),
                                     QStringLiteral("An error has occurred!\r\nModule: ") + location +
                                         QStringLiteral("\r\nError: ") + message,
                                     MsgIcon::Critical, MsgButtons::OK);
}

void loadKey(const KeyDef& k, const char* routine) {
    if (readKey(k)) return;
    if (writeDefaults(k) && readKey(k)) return;
    reportFailure(k, routine);
}

void createDefaults(const KeyDef& k, const char* routine) {
    if (writeDefaults(k) && readKey(k)) return;
    reportFailure(k, routine);
}

void saveKey(const KeyDef& k) {
    std::unique_ptr<RegKey> key = RegKey::open(k.path);
    if (!key) key = RegKey::create(k.path);
    if (!key) return;
    for (const Value& v : k.values)
        writeValue(*key, QString::fromLatin1(v.saveName ? v.saveName : v.name), v.member, settings());
    key->close();
}

}  // namespace

void loadGeneralSettings() { loadKey(kGeneralDef, "loadGeneralSettings"); }
void loadAppearanceSettings() { loadKey(kAppearanceDef, "loadAppearanceSettings"); }
void loadNetworkSettings() { loadKey(kNetworkDef, "loadNetworkSettings"); }

void createGeneralDefaults() { createDefaults(kGeneralDef, "createGeneralDefaults"); }
void createAppearanceDefaults() { createDefaults(kAppearanceDef, "createAppearanceDefaults"); }
void createNetworkDefaults() { createDefaults(kNetworkDef, "createNetworkDefaults"); }

void saveGeneralSettings() { saveKey(kGeneralDef); }
void saveAppearanceSettings() { saveKey(kAppearanceDef); }
void saveNetworkSettings() { saveKey(kNetworkDef); }

std::optional<QString> regReadString(const RegKey& key, const QString& name) {
    const RegRead<QString> read = key.readText(name);
    if (read.state == RegValueState::Unfit) return std::nullopt;
    return read.value;  // empty when missing
}

std::optional<std::int32_t> regReadDword(const RegKey& key, const QString& name) {
    const RegRead<std::int32_t> read = key.readDword(name);
    if (read.state == RegValueState::Unfit) return std::nullopt;
    return read.value;  // 0 when missing
}

}  // namespace zel::registrycontrols
