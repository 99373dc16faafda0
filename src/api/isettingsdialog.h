#pragma once
#include "api/windowof.h"

namespace zel {

// The settings dialog.
class ISettingsDialog {
public:
    virtual ~ISettingsDialog() = default;
    // The main window's Settings command: refused while a wave player plays;
    // otherwise a sounding line-up tone stops and the dialog opens modally.
    virtual void openFromMenu() = 0;
    // Refills the Network tab's list of linked machines from the network.
    virtual void updateconnections() = 0;
};

template <>
inline constexpr WindowId kWindowOf<ISettingsDialog> = WindowId::Settings;

}  // namespace zel
