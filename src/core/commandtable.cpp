#include "core/commandtable.h"

#include "core/attempt.h"
#include "platform/log.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace zel {

CommandTable& CommandTable::instance() {
    static CommandTable table;
    return table;
}

std::size_t CommandTable::idx(Cmd command) {
    const auto i = static_cast<std::size_t>(command);
    if (i >= kCommandCount) throw std::out_of_range("no command " + std::to_string(i));
    return i;
}

void CommandTable::bind(Cmd command, Handler handler) {
    Entry& e = entries_[idx(command)];
    if (e.handler) throw std::logic_error("command " + std::to_string(idx(command)) + " is bound twice");
    if (!handler) throw std::invalid_argument("command " + std::to_string(idx(command)) + " bound to nothing");
    e.handler = std::move(handler);
    changed(command);
}

bool CommandTable::bound(Cmd command) const { return static_cast<bool>(entries_[idx(command)].handler); }

void CommandTable::unbind(Cmd command) {
    entries_[idx(command)].handler = nullptr;
    changed(command);
}

bool CommandTable::run(Cmd command) {
    if (!choosable(command)) return false;
    // A copy: the handler may rebind or reset the table while it runs.
    const Handler handler = entries_[idx(command)].handler;
    writeLog("zel.core", LogLevel::Debug, QStringLiteral("command %1 runs").arg(idx(command)));
    attempt([&] { handler(); });
    return true;
}

void CommandTable::setEnabled(Cmd command, bool on) {
    entries_[idx(command)].enabled = on;
    changed(command);
}

bool CommandTable::enabled(Cmd command) const { return entries_[idx(command)].enabled; }

void CommandTable::setTicked(Cmd command, bool on) {
    entries_[idx(command)].ticked = on;
    changed(command);
}

bool CommandTable::ticked(Cmd command) const { return entries_[idx(command)].ticked; }

int CommandTable::addObserver(Observer observer) {
    const int key = nextKey_++;
    observers_.emplace(key, std::move(observer));
    return key;
}

void CommandTable::removeObserver(int key) { observers_.erase(key); }

void CommandTable::changed(Cmd command) {
    // A copy: an observer may remove itself (a main window closing).
    std::vector<Observer> current;
    current.reserve(observers_.size());
    for (const auto& [key, o] : observers_) current.push_back(o);
    for (const Observer& o : current) o(command);
}

void CommandTable::reset() {
    entries_.fill(Entry{});
    observers_.clear();
    // Keys are never handed out again: a window that outlived the reset
    // must not remove the observer of one made after it.
}

}  // namespace zel
