/*
 * Keeps one notice standing per port text for as long as somebody holds it, and shows or withdraws
 * it through the platform's prompter. Two static maps under the same port text carry the state:
 * who holds the notice, and which device it names. An entry among the holders is erased together
 * with its last holder, so finding one means that the port's notice is still held.
 */
#include "midi/portnotices.h"

#include "core/attempt.h"
#include "platform/platform.h"
#include "platform/prompter.h"

#include <map>
#include <set>
#include <vector>

namespace zel::portnotices {

namespace {

// Who holds each port's notice up, by the port as the operator knows it.
std::map<QString, std::set<const void*>>& holders() {
    static std::map<QString, std::set<const void*>> h;
    return h;
}

// The device each standing notice names.
std::map<QString, QString>& named() {
    static std::map<QString, QString> n;
    return n;
}

void withdraw(const QString& shown) {
    named().erase(shown);
    attempt([&] { platform().prompter().withdrawNotice(key(shown)); });
}

}  // namespace

QString key(const QString& shown) { return shown + QStringLiteral(" goes nowhere"); }

QString text(const QString& shown, const QString& device) {
    const QString waits = device.isEmpty() ? QStringLiteral("its device")
                                           : QStringLiteral("its device \"%1\"").arg(device);
    // Both texts go in with one arg call, so a percent sign and digit inside a device name is not
    // taken for a placeholder.
    return QStringLiteral(
               "%1 goes nowhere: it waits for %2. Nothing goes through the port until it is linked; it is linked "
               "by itself as soon as the device is there.")
        .arg(shown, waits);
}

void raise(const QString& shown, const QString& device, const void* holder) {
    holders()[shown].insert(holder);
    named()[shown] = device;
    attempt([&] { platform().prompter().notice(key(shown), kTitle, text(shown, device)); });
}

void waitsFor(const QString& shown, const QString& device) {
    const auto it = named().find(shown);
    if (it == named().end() || it->second == device || !holders().contains(shown)) return;
    it->second = device;
    attempt([&] { platform().prompter().notice(key(shown), kTitle, text(shown, device)); });
}

bool keep(const QString& shown, const void* holder) {
    // Looked up with find, since indexing would create an entry without holders for a port that
    // has no notice.
    const auto it = holders().find(shown);
    if (it == holders().end()) return false;
    it->second.insert(holder);
    return true;
}

void release(const QString& shown, const void* holder) {
    const auto it = holders().find(shown);
    // A caller that held nothing changes nothing. With two holders, the first release leaves the
    // notice up and the second withdraws it.
    if (it == holders().end() || it->second.erase(holder) == 0 || !it->second.empty()) return;
    holders().erase(it);
    withdraw(shown);
}

void linked(const QString& shown) {
    // Linked, the port goes somewhere: none of what held its notice holds.
    if (holders().erase(shown) == 0) return;
    withdraw(shown);
}

void releaseAll(const void* holder) {
    // The ports are collected first, so the holder is gone from the map whether or not a platform
    // is left to withdraw their notices.
    std::vector<QString> over;
    for (auto it = holders().begin(); it != holders().end();) {
        if (it->second.erase(holder) > 0 && it->second.empty()) {
            over.push_back(it->first);
            it = holders().erase(it);
        } else {
            ++it;
        }
    }
    // At the very end the platform may already be gone, and its prompter with it.
    if (Platform::installed())
        for (const QString& shown : over) withdraw(shown);
}

}  // namespace zel::portnotices
