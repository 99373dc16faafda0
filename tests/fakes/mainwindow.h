#pragma once
// The main window for test binaries that do not build the real one: the
// frame below the main window with every command item and pop-up menu, so
// the cue list can switch its items as it does under the real window. Like
// the real one it keeps no states of its own: enabled and ticked are the
// command table's, read back through here. It carries the main window's
// operations as the quiet stand-in of FakeZel does: they do nothing and
// record nothing (a test that watches them uses FakeZel).

#include "api/izel.h"
#include "core/commands.h"
#include "core/commandtable.h"
#include "core/mainwindowbase.h"
#include "core/windowregistry.h"

#include <QMenu>
#include <array>
#include <memory>

namespace zel::test {

class FakeMainWindow : public MainWindowBase, public IZel {
public:
    void setOnlineLamp(bool, const QString&, quint32) override {}
    bool OpenShow(bool) override { return false; }
    void reInitDS() override {}

    QMenu* popupMenu(Popup menu) override {
        QMenu*& m = popups_[static_cast<std::size_t>(menu)];
        if (!m) m = new QMenu(this);
        return m;
    }

    bool commandEnabled(Cmd command) const { return commands().enabled(command); }
    bool commandTicked(Cmd command) const { return commands().ticked(command); }

    // Registers it as the main window (for binaries without the real one).
    static void registerAsMainWindow(WindowRegistry& reg) {
        reg.setMainWindowFactory([] { return std::make_unique<FakeMainWindow>(); });
    }

private:
    std::array<QMenu*, kPopupCount> popups_{};
};

}  // namespace zel::test
