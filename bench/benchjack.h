#pragma once
// A JACK server of a benchmark's own, started by the caller holding the
// machine's JACK turn, up once a client can open on it. A loaded machine can
// have jackd quit as it starts (it gives each new thread about a second):
// it is started again then, three times in all, and what it said is passed
// on; one that runs without answering is given the servers' patience. The
// caller holds the turn from before the start: servers started beside each
// other by runs side by side would fill JACK's registry of eight.
#include "platform/jackownclient.h"
#include "platform/midi/midisink.h"
#include "platform/sound/serverwait.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace bench {

inline bool startBenchJackd(QProcess& jackd, const QStringList& args, const std::string& name) {
    const QTemporaryDir dir;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QString said = dir.filePath(QStringLiteral("jackd-%1.log").arg(attempt));
        jackd.setStandardOutputFile(QProcess::nullDevice());
        jackd.setStandardErrorFile(said);
        jackd.start("jackd", args);
        if (!jackd.waitForStarted(10000)) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(zel::sound::test::kServerPatienceMs);
        while (jackd.state() == QProcess::Running) {
            if (zel::test::OwnJackClient probe(zel::midi::test::uniqueName("probe"), name); probe) {
                probe.close();
                return true;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        QFile log(said);
        const QByteArray words = log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
        std::fprintf(stderr, "the benchmark's JACK server quit as it started (try %d of 3): %s\n", attempt,
                     words.right(400).constData());
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    return false;
}

}  // namespace bench
