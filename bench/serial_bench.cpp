// Serial output on a socat pseudo-terminal pair at 115200 baud, flow control
// off: the serial part of a GO (cueSerial) of a cue with 8 events, each an
// ASCII text with a CR, while the reader at the far end has stopped (the
// pair and socat are full, so every byte waits in the port's queue). The
// figure is the time cueSerial takes to return; once the loop ends the far
// end reads again and every byte of every GO is checked in order.
//
// Needs socat; without it the benchmark is skipped. The platform's clock is
// virtual here, so the stall limit never drops a cue.

#include "control/serialengine.h"
#include "core/positions.h"
#include "core/show.h"
#include "platform/comm/qtserial.h"
#include "platform/platform.h"
#include "benchshort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace zel {
namespace {

using Steady = std::chrono::steady_clock;

void BM_GoWithEightSerialEventsReaderStalled(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
        state.SkipWithError("socat is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString near = dir.filePath(QStringLiteral("near")), far = dir.filePath(QStringLiteral("far"));
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + near,
                                          QStringLiteral("pty,raw,echo=0,link=") + far});
    for (int i = 0; i < 1000 && !(QFileInfo::exists(near) && QFileInfo::exists(far)); ++i) QThread::msleep(10);
    const int reader = ::open(QFile::encodeName(far).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (reader < 0) {
        state.SkipWithError("socat made no pair");
        return;
    }
    platform().setSerial(comm::createQtSerialSystem([near](int) { return near; }));

    Show& s = show();
    s = Show{};
    startup::initShowArrays(s);
    startup::initCommPorts(s);
    s.commPorts[0].enabled = true;
    s.commPorts[0].baud = 115200;
    s.cueList.resize(2);
    s.cueList[1].cueNumber = QStringLiteral("1");
    cuePositions().selectedCue = 1;
    {
        auto engine = std::make_unique<serial::SerialEngine>();
        engine->openSerial();
        QByteArray cueBytes;
        for (int i = 1; i <= 8; ++i) {
            const QString text = QStringLiteral("LIGHTS CUE %1 GO").arg(i);
            engine->add({text, true, true, 0});
            cueBytes += text.toLatin1() + '\r';
        }
        // Fill the pair and socat until the port's queue holds bytes.
        QByteArray expected;
        comm::SerialPort& port = engine->port(0);
        for (int i = 0; i < 4000 && port.waiting() == 0; ++i) {
            engine->cueSerial(1);
            expected += cueBytes;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        double worst = 0;
        for (auto _ : state) {
            const Steady::time_point start = Steady::now();
            engine->cueSerial(1);
            const double us = std::chrono::duration<double, std::micro>(Steady::now() - start).count();
            worst = std::max(worst, us);
            expected += cueBytes;
        }
        state.counters["worst_us"] = worst;
        state.counters["queued_bytes"] = static_cast<double>(port.waiting());
        // The reader goes on: every byte arrives, in order.
        QByteArray got;
        QElapsedTimer waited;
        waited.start();
        char buffer[65536];
        while (got.size() < expected.size() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, n);
        }
        state.counters["arrived_in_order"] = got == expected ? 1 : 0;
        if (got != expected) state.SkipWithError("bytes lost or out of order");
        engine->closeSerial();
    }
    ::close(reader);
    socat.terminate();
    socat.waitForFinished(5000);
}
BENCHMARK(BM_GoWithEightSerialEventsReaderStalled)->Iterations(bench::rounds(2000))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zel
