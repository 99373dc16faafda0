#include "core/mainwindowbase.h"

#include "core/toolwindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <stdexcept>

namespace zel {

MainWindowBase::MainWindowBase() {
    setObjectName(QStringLiteral("Zel"));
    auto make = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    mnuFile = make("mnuFile", "&File");
    mnuCue = make("mnuCue", "&Cue");
    mnuView = make("mnuView", "&View");
    mnuAudio = make("mnuAudio", "&Audio");
    mnuMidi = make("mnuMidi", "&MIDI");
    mnuTools = make("mnuTools", "&Tools");
    mnuWindow = make("mnuWindow", "&Window");
    mnuHlp = make("mnuHlp", "&Help");
    Toolbar1 = addToolBar(QStringLiteral("Toolbar"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdi_);
}

MainWindowBase::~MainWindowBase() = default;

std::array<QMenu*, 8> MainWindowBase::topMenus() const {
    return {mnuFile, mnuCue, mnuView, mnuAudio, mnuMidi, mnuTools, mnuWindow, mnuHlp};
}

void MainWindowBase::setMenuEnabled(QMenu* menu, bool on) {
    // A top menu is switched through its entry in the menu bar.
    menu->menuAction()->setEnabled(on);
}

bool MainWindowBase::menuEnabled(const QMenu* menu) { return menu->menuAction()->isEnabled(); }

QMenu* MainWindowBase::popupMenu(Popup) { throw std::logic_error("this main window has no pop-up menus"); }

QWidget* MainWindowBase::addChild(ToolWindow* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    Qt::WindowFlags frame;
    if (window->fixedBorder())
        frame = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint;
    QMdiSubWindow* sub = mdi_->addSubWindow(window, frame);
    sub->setWindowTitle(window->windowTitle());
    return sub;
}

std::uintptr_t MainWindowBase::hWnd() { return static_cast<std::uintptr_t>(winId()); }

}  // namespace zel
