/*
 * Lets other code drive cue messaging and the master, slave or disabled state through an abstract
 * interface, without the window's concrete class.
 */
#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Network window.
class Inetwork {
public:
    virtual ~Inetwork() = default;
    virtual void advance(const QString& key) = 0;
    virtual void advanceDataOnly(const QString& key) = 0;
    virtual void stopcue() = 0;
    virtual void restartcue() = 0;
    virtual void mastersendupdate() = 0;
    virtual void enableMaster() = 0;
    virtual void enableSlave() = 0;
    virtual void disableNetwork() = 0;
};

// Without this specialisation the trait would keep its default, WindowId::Count.
template <>
inline constexpr WindowId kWindowOf<Inetwork> = WindowId::network;

}  // namespace zel
