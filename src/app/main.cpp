#include "app/wiring.h"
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

    zel::MainWindowBase* main = zel::registry().mainWindow();
    main->show();
    int rc = app.exec();
    zel::registry().reset();
    return rc;
}
