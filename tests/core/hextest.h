#pragma once
// Bytes written as hex digits, for expected file contents.

#include <QByteArray>

inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
