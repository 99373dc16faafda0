#pragma once
#include "api/windowof.h"

#include <QString>

namespace zel {

// The main window's operations that other windows run.
class IZel {
public:
    virtual ~IZel() = default;
    // The toolbar's network lamp: shown or hidden, its caption ("ONLINE",
    // "OFFLINE") and its back colour as 0x00BBGGRR.
    virtual void setOnlineLamp(bool visible, const QString& caption, quint32 backColour) = 0;
    // Reads the show at its path again (a network slave's reload); false
    // when it could not be read, and the show then stays as it was.
    virtual bool OpenShow(bool validate) = 0;
    // Opens the sound devices of the show's busses (newBussTable), with the
    // box and the buss re-mapper first when this machine's server lacks any.
    virtual void reInitDS() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IZel> = WindowId::Zel;

}  // namespace zel
