#pragma once
// The program's commands (menu items, pop-up items, toolbar buttons) as a
// table with no widgets: each subsystem's register…() binds the commands it
// carries, and engines switch a command's enabled and ticked states here.
// The main window only mirrors the table into its items, so adding a
// subsystem's menu item touches nothing of the main window, and an engine
// that ticks an item needs no window to do it.

#include "core/commands.h"

#include <array>
#include <functional>
#include <map>

namespace zel {

class CommandTable {
public:
    using Handler = std::function<void()>;
    // Told the command whose binding, enabled or ticked state was set (also
    // when set to what it was, so a window mirroring it cannot drift).
    using Observer = std::function<void(Cmd)>;

    static CommandTable& instance();

    // The command's handler; the command becomes available. A command is
    // bound once: a second binding is a wiring fault and throws.
    void bind(Cmd command, Handler handler);
    bool bound(Cmd command) const;
    // Takes the handler back (a test's stand-in leaving); state stays.
    void unbind(Cmd command);
    // Runs a bound and enabled command's handler through attempt(), so a
    // failing command is logged and stops there; true when it ran.
    bool run(Cmd command);

    // Enabled by default; a command without a handler is never choosable.
    void setEnabled(Cmd command, bool on);
    bool enabled(Cmd command) const;
    bool choosable(Cmd command) const { return bound(command) && enabled(command); }
    void setTicked(Cmd command, bool on);
    bool ticked(Cmd command) const;

    // Returns a key for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int key);

    // Forgets every handler, state and observer: a fresh process's table.
    void reset();

private:
    struct Entry {
        Handler handler;
        bool enabled = true;
        bool ticked = false;
    };
    static std::size_t idx(Cmd command);
    void changed(Cmd command);

    std::array<Entry, kCommandCount> entries_{};
    std::map<int, Observer> observers_;
    int nextKey_ = 1;
};

inline CommandTable& commands() { return CommandTable::instance(); }

}  // namespace zel
