#pragma once
// Waiting on the test servers, for the tests and the benchmarks alike (no
// gtest here: benchmarks include it too).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <functional>

namespace zel::sound::test {

// True when scripts/test started the servers, so a missing one is a fault.
inline bool serversPromised() { return std::getenv("ZEL_TEST_SOUND_SERVERS") != nullptr; }

// How long a test waits for a server, or for the program's client of it,
// to answer after the server started, stopped or came back, before it
// counts as never answering. A loaded machine's server can miss the
// program's one-second answer again and again meanwhile (the program then
// asks again a little later); the limit costs a passing test nothing.
constexpr int kServerPatienceMs = 60000;

// Waits (processing events) until done() or the timeout; returns done().
inline bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

}  // namespace zel::sound::test
