#include "platform/instancelock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace zel {

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    auto file = std::make_unique<QLockFile>(QDir(folder).filePath(name));
    // Never stale by age: a running instance keeps it however long it runs;
    // a lock whose process is gone is taken over.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) return nullptr;
    return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(file)));
}

QString InstanceLock::defaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

InstanceLock::InstanceLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() = default;

}  // namespace zel
