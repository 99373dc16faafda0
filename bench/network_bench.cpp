// The network master on loopback with three linked slaves: 10,000 GOs, one
// at a time, each timed from the master's send to the slave's GO (the read,
// the reader and the posted fire having run on the slave's side); then the
// same 10,000 GOs as one burst. No GO may be lost or reordered on any slave.
// The slaves here are the slave's link and reader as the engine runs them
// (one process cannot hold a master and slaves: the role is process-wide);
// the device test runs whole slave programs.

#include "api/inetwork.h"
#include "api/izel.h"
#include "control/network.h"
#include "control/networkwire.h"
#include "control/register.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/net/netsystem.h"
#include "platform/platform.h"
#include "benchshort.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel {
namespace {

using Steady = std::chrono::steady_clock;

class QuietZel : public Component, public IZel {
public:
    void setOnlineLamp(bool, const QString&, quint32) override {}
    bool OpenShow(bool) override { return false; }
    void reInitDS() override {}
};

struct SlaveRig {
    std::unique_ptr<net::Stream> link;
    netwire::WireReader reader;
    QObject context;
    bool linked = false;
    std::vector<int> cues;
    std::vector<Steady::time_point> at;

    void start(uint16_t port) {
        link = platform().net().stream();
        link->setHandlers({.connected = {}, .readyRead = [this] { read(); }, .written = {}, .closed = {}});
        link->connectTo(QStringLiteral("127.0.0.1"), port);
    }
    void read() {
        reader.feed(link->readAll());
        while (auto m = reader.next()) {
            if (m->kind == netwire::Kind::masterLink) linked = true;
            if (m->kind != netwire::Kind::go) continue;
            const int cue = m->text.mid(1).section(QLatin1Char('.'), 0, 0).toInt();
            // The GO runs once the read has returned, as the slave's does.
            QMetaObject::invokeMethod(
                &context,
                [this, cue] {
                    cues.push_back(cue);
                    at.push_back(Steady::now());
                },
                Qt::QueuedConnection);
        }
    }
};

template <class Done>
bool pumpUntil(Done done) {
    const auto limit = Steady::now() + std::chrono::seconds(20);
    while (!done() && Steady::now() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The first port from the usual bench port on that no one listens on now
// (the program takes ports up to 9999): another checkout's run may bench on
// this machine at the same time.
uint16_t freePort() {
    for (uint16_t port = 6871; port <= 9999; ++port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 6871;
}

void BM_MasterGoToThreeSlaves(benchmark::State& state) {
    platform().setNet(net::createQtNetSystem());
    registry().clearFactories();
    registerControl(registry());
    registry().setComponent(WindowId::Zel, [] { return std::make_shared<QuietZel>(); });
    const uint16_t port = freePort();
    settings().netport = port;
    auto& master = dynamic_cast<NetworkEngine&>(win<Inetwork>());
    master.enableMaster();
    std::vector<std::unique_ptr<SlaveRig>> slaves;
    for (int i = 0; i < 3; ++i) {
        slaves.push_back(std::make_unique<SlaveRig>());
        slaves.back()->start(port);
    }
    const auto end = [&] {
        master.disableNetwork();
        slaves.clear();
        registry().clearFactories();
    };
    if (!pumpUntil([&] { return std::all_of(slaves.begin(), slaves.end(), [](auto& s) { return s->linked; }); })) {
        state.SkipWithError("the slaves were not linked to the master");
        end();
        return;
    }
    const int kGos = bench::shortRun() ? 100 : 10000;
    std::vector<double> latencyUs;
    bool intact = true;
    for (auto _ : state) {
        latencyUs.clear();
        for (auto& s : slaves) s->cues.clear(), s->at.clear();
        for (int i = 1; i <= kGos; ++i) {
            const auto sent = Steady::now();
            master.advance(QStringLiteral("Q%1.00").arg(i));
            if (!pumpUntil([&] { return std::all_of(slaves.begin(), slaves.end(), [i](auto& s) { return int(s->cues.size()) >= i; }); })) {
                state.SkipWithError("a GO did not reach every slave");
                end();
                return;
            }
            for (auto& s : slaves)
                latencyUs.push_back(std::chrono::duration<double, std::micro>(s->at.back() - sent).count());
        }
        for (auto& s : slaves) s->cues.clear(), s->at.clear();
        for (int i = 1; i <= kGos; ++i) master.advance(QStringLiteral("Q%1.00").arg(i));
        pumpUntil([&] {
            return std::all_of(slaves.begin(), slaves.end(), [&](auto& s) { return int(s->cues.size()) >= kGos; });
        });
        for (auto& s : slaves) {
            std::vector<int> expected(kGos);
            for (int i = 0; i < kGos; ++i) expected[std::size_t(i)] = i + 1;
            if (s->cues != expected) intact = false;
        }
    }
    std::sort(latencyUs.begin(), latencyUs.end());
    if (!latencyUs.empty()) {
        state.counters["median_us"] = latencyUs[latencyUs.size() / 2];
        state.counters["p99_us"] = latencyUs[latencyUs.size() * 99 / 100];
    }
    state.counters["all_gos_in_order"] = intact ? 1 : 0;
    if (!intact) state.SkipWithError("a slave lost or reordered a GO");
    end();
}
BENCHMARK(BM_MasterGoToThreeSlaves)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel
