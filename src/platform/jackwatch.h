#pragma once
// The program's watch on its JACK servers, running from its start whether
// or not a show is open: at each tick it looks at the program's clients and
// the servers' clocks (jack::watchTick) and at the calls into libjack that
// wait (jack::heldUpReport), and tells the operator through notices, one
// per matter, taken down when it is over. The tick never waits for a
// server, and ticks only while there is something to watch (a JACK client
// open or on its way, a call waiting for a server, a matter told).

#include <QObject>
#include <QString>

#include <memory>

namespace zel {

class Prompter;
class PeriodicTimer;
class TimerFactory;

class JackWatch {
public:
    JackWatch(Prompter& prompter, TimerFactory& timers);
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    static constexpr int kIntervalMs = 250;
    // The notices' keys and title.
    static inline const QString kHeldUpKey = QStringLiteral("JACK held up");
    static inline const QString kStillKey = QStringLiteral("jack-server-still");
    static inline const QString kTitle = QStringLiteral("Sound and MIDI");

    // Whether its looks run now (they stop while it has nothing to watch).
    bool looking() const;

private:
    void tick();
    void resume();
    void tell(const QString& key, bool on, const QString& text);

    Prompter& prompter_;
    // The posted notices' context: no widget is made inside the tick.
    QObject context_;
    std::unique_ptr<PeriodicTimer> timer_;
};

}  // namespace zel
