#pragma once
// Loads, creates and saves the three per-user settings keys General,
// Appearance and Network (platform/registry.h) into and from the
// process-wide settings (core/settings.h).
//
// Stored forms: Booleans as 1 and 0, where only a stored 1 reads as true;
// 16-bit values widened with their sign; mixerPort as its byte; masterLevel as
// tenths of a decibel rounded half to even (systemLevel); texts unchanged.
// A value missing from an existing key reads as 0, false or an empty text; a
// stored value that does not fit its setting (not a 32-bit number, outside a
// 16-bit or byte range, not a text) reads as the setting's default.

#include "platform/registry.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zel::registrycontrols {

inline const QString kGeneralKey = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\General");
inline const QString kAppearanceKey = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\Appearance");
inline const QString kNetworkKey = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\Network");

// Fill the settings from one key, creating the key with its defaults first
// when it is missing. When the key can be neither read nor created, the
// standard error box says so once and the settings keep their values.
void loadGeneralSettings();
void loadAppearanceSettings();
void loadNetworkSettings();

// Create the key with its defaults when it does not exist (an existing key is
// never touched), then load it.
void createGeneralDefaults();
void createAppearanceDefaults();
void createNetworkDefaults();

// Write every value of one key from the settings, creating the key when it
// does not exist. A store that cannot be written loses the save silently.
void saveGeneralSettings();
void saveAppearanceSettings();
void saveNetworkSettings();

// The text stored under name; empty when the value is missing. nullopt when
// the stored value is not a text.
std::optional<QString> regReadString(const RegKey& key, const QString& name);
// The 32-bit number stored under name; 0 when the value is missing. nullopt
// when the stored value is not a 32-bit number.
std::optional<std::int32_t> regReadDword(const RegKey& key, const QString& name);

}  // namespace zel::registrycontrols
