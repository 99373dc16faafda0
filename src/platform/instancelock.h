#pragma once
// Tells whether another instance of the program runs: the first instance
// holds a lock file in the user's runtime folder for as long as it lives.
// A lock left behind by a program that crashed counts as free again.

#include <QString>
#include <memory>

class QLockFile;

namespace zel {

class InstanceLock {
public:
    // The lock, or nullptr when another running instance holds it.
    static std::unique_ptr<InstanceLock> acquire(const QString& folder,
                                                 const QString& name = QStringLiteral("zel.lock"));
    // The user's runtime folder (XDG_RUNTIME_DIR), or the temporary folder.
    static QString defaultFolder();
    ~InstanceLock();

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> file_;
};

}  // namespace zel
