// main() of the benchmarks that need the program's platform: an offscreen
// QApplication and a platform of the test fakes (virtual time, a prompter
// that shows nothing, a temporary settings folder), and the test fakes'
// quiet windows standing in for the rooms a benchmark does not link.
#include "core/windows.h"
#include "fakes/fakewindows.h"
#include "platform/platform.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::installWindows(app);
    zel::test::installWindowStandIns();
    QTemporaryDir settingsDir;
    auto time = std::make_shared<zel::VirtualTime>();
    zel::Platform platform(std::make_unique<zel::TestPrompter>(), time, time, settingsDir.path());
    zel::Platform::install(&platform);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::Platform::install(nullptr);
    return 0;
}
