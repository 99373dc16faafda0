#pragma once
// The fake windows, for binaries that link the windows: a window that
// records its load and freezing, and the quiet stand-ins of Fakes.

#include "core/toolwindow.h"
#include "fakes/fakes.h"

#include <QStringList>

namespace zel::test {

// A window that records its load and its freezing ("serial.load",
// "serial.disable"), and can refuse to be frozen or released.
class FakeWindow : public ToolWindow {
    Q_OBJECT
public:
    FakeWindow(WindowId id, QStringList& log);

    bool failOnEnable = false;
    bool failOnDisable = false;

    void onLoad() override;
    void setWindowEnabled(bool on) override;

private:
    QStringList& log_;
};

// A window standing in for one that nothing registered in a test binary: it
// loads, shows and freezes as a window does and records nothing. The stand-in
// of a window with an interface also implements it, as that id's quiet fake.
class QuietWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit QuietWindow(WindowId id);
    // The editors and dialogs among them are top-level, as the real ones are.
    bool isMdiChild() const override;
};

// Makes Fakes::standInForUnregistered() stand in for tool windows with
// quiet windows, and bind the menu items that open another room's window.
// The test main of a binary with widgets calls it once.
void installWindowStandIns();

}  // namespace zel::test
