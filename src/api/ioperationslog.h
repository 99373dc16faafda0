/*
 * Passes event text to the operations log by reference, so callers need only this interface and
 * its kWindowOf id.
 */
#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Operations log.
class IoperationsLog {
public:
    virtual ~IoperationsLog() = default;
    virtual void opEvent(const QString& text) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IoperationsLog> = WindowId::operationsLog;

}  // namespace zel
