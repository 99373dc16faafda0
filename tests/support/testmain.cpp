// gtest main for every suite: an offscreen QApplication exists for the whole
// run, as the program's windows and timers need one, and the fakes stand in
// for the windows of other rooms with quiet windows.
#include "core/windows.h"
#include "fakes/fakewindows.h"
#include "platform/brokenpipes.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    // As the program does: a write to a broken connection fails for its owner.
    zel::ignoreBrokenPipes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    zel::installWindows(app);
    zel::test::installWindowStandIns();
    return RUN_ALL_TESTS();
}
