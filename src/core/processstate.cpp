/*
 * Puts the process's shared state back to its starting values in a fixed order: windows, then the
 * resets registered by their owners, then the factories and the core's own objects. Registered
 * resets stay in the list and run again next time.
 */
#include "core/processstate.h"

#include "core/commandtable.h"
#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/midiportnames.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/windowregistry.h"

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

namespace zel {

namespace {

struct Reset {
    std::string owner;
    std::function<void()> run;
};

std::vector<Reset>& resets() {
    static std::vector<Reset> list;
    return list;
}

}  // namespace

void addProcessReset(std::string_view owner, std::function<void()> reset) {
    for (Reset& r : resets()) {
        // A second registration under the same owner replaces the first and keeps its place in the
        // order.
        if (r.owner == owner) {
            r.run = std::move(reset);
            return;
        }
    }
    resets().push_back({std::string(owner), std::move(reset)});
}

void resetProcessState() {
    // Windows first: their unload handlers still find the state they read.
    registry().reset();
    const std::vector<Reset>& list = resets();
    // Newest first: owners added as A, B, C run as C, B, A. A reset must not add a new owner, as
    // growing the list can invalidate these iterators.
    for (auto it = list.rbegin(); it != list.rend(); ++it) it->run();
    registry().clearFactories();
    commands().reset();
    fileOperations::forgetLastRead();
    midiportnames::reset();
    show() = Show{};
    cuePositions() = CuePositions{};
    settings() = RegistrySettings{};
    processValues() = ProcessValues{};
    connectedMachines().removeAll();
    programFolder() = userDataFolder();
}

}  // namespace zel
