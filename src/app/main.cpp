#include "app/wiring.h"
#include "audio/engine/zeldsound.h"
#include "core/windowapi.h"
#include "core/windowregistry.h"
#include "platform/guiprompter.h"
#include "platform/platform.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zel Show Control"));
    QApplication::setOrganizationName(QStringLiteral("Zel"));

    std::unique_ptr<zel::Platform> platform = 
        zel::Platform::createReal([]() -> QWidget* { return zel::registry().loadedMainWindow(); });
    zel::Platform::install(platform.get());
    zel::registerWindows();
    // The sound engine starts on the first device before any window shows.
    zel::ZelDSound::initDirectSound();
    // Touching the WavPlayer window loads it (hidden), which starts the wave
    // engine; the start-up then starts it once more, as nothing plays yet.
    zel::registry().get<zel::IDSplayer>(zel::WindowId::DSplayer)->dsplayerload();

    zel::MainWindowBase* main = zel::registry().mainWindow();
    main->show();
    int rc = app.exec();
    // The devices close while their sound system is still there.
    zel::ZelDSound::releaseSoundRoot();
    zel::registry().reset();
    return rc;
}
