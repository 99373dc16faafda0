#pragma once
// The settings file as a test sees it: written and read behind the store's
// back, and Qt's cache of parsed files made to read it again.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace zel::test {

inline void writeIniFile(const QString& path, const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

inline QByteArray iniFileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Qt keeps parsed files in a cache; an older time stamp makes the next open
// parse the file again, so reads show what is on disk.
inline void forgetIniCache(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-10), QFileDevice::FileModificationTime);
}

}  // namespace zel::test
