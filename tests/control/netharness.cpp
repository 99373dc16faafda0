// One machine of the network for the device test: the real network engine
// on QtNetwork, in the role given, with a cue list, main window and trigger
// lists that print what they are asked to do. Commands come on stdin, one a
// line: go KEY, data KEY, stop, restart, save, force, trig LIST POS, chat
// TEXT, call, quit. It prints "ACT <call>" for what the show is asked to do,
// "LOG <line>" for each line of the chat log, "FLASH" when the log flashes,
// "LINKS <n>" when its links change, "NOTE <line>" for each line of the
// program's log.
//   netharness master|slave SHOWFILE [foreign]
// With "foreign" the show is opened from a file whose header names another
// writer's version text (a re-write here would give other bytes), as a show
// written by another program would be.

#include "api/inetwork.h"
#include "control/network.h"
#include "control/register.h"
#include "core/fileoperations.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/windows.h"
#include "fakes/clist.h"
#include "fakes/exttrig.h"
#include "fakes/zel.h"
#include "platform/brokenpipes.h"
#include "platform/net/netsystem.h"
#include "platform/platform.h"
#include "platform/testprompter.h"
#include "testshow.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace zel;

namespace {

// The program's log on stderr as always, and each line on stdout too, for
// the test to wait on.
class PrintingLog final : public QtLog {
public:
    void write(std::string_view category, LogLevel level, const QString& text) override {
        QtLog::write(category, level, text);
        std::printf("NOTE %s\n", qPrintable(text));
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // As the program does: a write to a broken connection fails for its owner.
    ignoreBrokenPipes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) return 2;
    const bool foreign = argc == 4 && QByteArray(argv[3]) == "foreign";
    const bool isMaster = QByteArray(argv[1]) == "master";
    installWindows(app);
    auto clock = std::make_shared<SteadyClock>();
    auto timers = std::make_shared<QtTimerFactory>(*clock);
    Platform platform(std::make_unique<TestPrompter>(), clock, timers, qEnvironmentVariable("XDG_CONFIG_HOME"),
                      std::make_unique<PrintingLog>());
    Platform::install(&platform);
    platform.setNet(net::createQtNetSystem());
    registry().clearFactories();
    registerControl(registry());
    QStringList acts;
    auto clist = std::make_shared<test::FakeClist>(acts);
    auto zelWin = std::make_shared<test::FakeZel>(acts);
    auto trig = std::make_shared<test::FakeExtTrig>(acts);
    registry().setComponent(WindowId::clist, [clist] { return clist; });
    registry().setComponent(WindowId::Zel, [zelWin] { return zelWin; });
    registry().setComponent(WindowId::extTrig, [trig] { return trig; });

    test::buildNetworkTestShow();
    Show& s = show();
    const QString path = QString::fromLocal8Bit(argv[2]);
    fileOperations::saveShowFile(path);
    if (foreign) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)) return 3;
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("2.4     ");
        if (at < 0 || at > 64) return 3;
        bytes.replace(at, 8, "2.3b    ");
        file.seek(0);
        file.write(bytes);
        file.close();
    }
    s.showPath = path;
    settings().netport = 6800;

    auto& engine = dynamic_cast<NetworkEngine&>(win<Inetwork>());
    if (foreign && !fileOperations::loadShowFile(path)) return 4;
    show().showPath = path;
    int shownLog = 0;
    int shownActs = 0;
    QColor lastColour;
    auto report = [&] {
        for (; shownActs < acts.size(); ++shownActs)
            if (!acts[shownActs].contains(QStringLiteral("setOnlineLamp")))
                std::printf("ACT %s\n", qPrintable(acts[shownActs]));
        for (; shownLog < engine.chatLog().size(); ++shownLog)
            std::printf("LOG %s\n", qPrintable(engine.chatLog()[shownLog]));
        std::fflush(stdout);
    };
    QObject::connect(&engine, &NetworkEngine::linksChanged, &engine, [&] {
        std::printf("LINKS %d\n", engine.netConnected());
        std::fflush(stdout);
    });
    QObject::connect(&engine, &NetworkEngine::logColourChanged, &engine, [&](const QColor& c) {
        if (c == QColor(255, 0, 0) && lastColour != c) std::printf("FLASH\n");
        lastColour = c;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, report);
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLatin1(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (word == "go") engine.advance(rest);
            else if (word == "data") engine.advanceDataOnly(rest);
            else if (word == "stop") engine.stopcue();
            else if (word == "restart") engine.restartcue();
            else if (word == "save") engine.mastersendupdate();
            else if (word == "force") engine.masterforceupdate();
            else if (word == "trig") engine.triggerSend(int16_t(rest.section(' ', 0, 0).toInt()), int16_t(rest.section(' ', 1).toInt()));
            else if (word == "chat") engine.sendChat(rest);
            else if (word == "call") engine.callAlert();
            else if (word == "quit") app.quit();
        }
    });
    if (isMaster) engine.enableMaster();
    else engine.enableSlave();
    std::printf("READY\n");
    std::fflush(stdout);
    const int rc = app.exec();
    report();
    engine.disableNetwork();
    registry().clearFactories();
    Platform::install(nullptr);
    return rc;
}
