#pragma once
// The machine's turn for JACK clients, for the tests and the benchmarks alike.
//
// JACK names the socket that brings a client its server's notifications
// after the client alone (in /dev/shm, one per user), whatever the server:
// two processes opening clients of one name at the same moment, on any
// servers, take each other's socket, and one open fails, or one client gets
// the other server's notifications and its activation fails. The program's
// clients have fixed names ("zel", "Zel Show Control"), so whatever opens
// them in a test run (tests, benchmarks, side by side with other checkouts'
// runs) takes turns: each holds the turn from before its first client opens
// to after its last has closed. scripts/test's lanes run side by side and
// rely on it; a whole binary run under flock(1) on jackTurnGatePath() and
// then jackTurnPath() holds the turn too.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace zel::sound::test {

inline std::string jackTurnPath() { return "/dev/shm/zeltest-jack-turn-" + std::to_string(getuid()); }
// Who waits next. A holder that gives the turn back and asks again at once
// (a benchmark's next case) would otherwise take it again before a waiter
// that polls notices: the next one must first hold the gate, which the
// waiter keeps until the turn is its own.
inline std::string jackTurnGatePath() { return jackTurnPath() + "-gate"; }

// The turn's lock files, open (not inherited: a server started meanwhile
// must not hold the turn); take() or tryTake(), released when destroyed.
class JackTurnLock {
public:
    JackTurnLock()
        : gate_(::open(jackTurnGatePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)),
          fd_(::open(jackTurnPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~JackTurnLock() {
        if (fd_ >= 0) ::close(fd_);
        if (gate_ >= 0) ::close(gate_);
    }
    JackTurnLock(const JackTurnLock&) = delete;
    JackTurnLock& operator=(const JackTurnLock&) = delete;

    bool opened() const { return fd_ >= 0 && gate_ >= 0; }
    // Without waiting: true once the turn is taken; a caller that asks again
    // keeps its place at the gate meanwhile.
    bool tryTake() {
        if (!opened()) return false;
        if (!atGate_) atGate_ = ::flock(gate_, LOCK_EX | LOCK_NB) == 0;
        if (!atGate_ || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
        leaveGate();
        return true;
    }
    // Waits as long as those ahead take.
    bool take() {
        if (!opened()) return false;
        if (!atGate_) atGate_ = ::flock(gate_, LOCK_EX) == 0;
        const bool taken = atGate_ && ::flock(fd_, LOCK_EX) == 0;
        leaveGate();
        return taken;
    }

private:
    void leaveGate() {
        if (atGate_) ::flock(gate_, LOCK_UN);
        atGate_ = false;
    }
    int gate_;
    int fd_;
    bool atGate_ = false;
};

}  // namespace zel::sound::test
