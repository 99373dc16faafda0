#include "core/stubwindow.h"

#include "core/processvalues.h"
#include "core/windowregistry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

StubWindow::StubWindow(WindowId id, QWidget* parent) : ToolWindow(id, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(windowCaption(id) + QStringLiteral("\n(not available in this build)"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(300, 120);
}

void StubWindow::record(const QString& call) {
    // The name ends at the first parenthesis, so backcue(3) is matched as backcue. Throwing before
    // both appends keeps a failed call out of both logs.
    if (!failOn.isEmpty() && failOn.contains(call.section(QLatin1Char('('), 0, 0)))
        throw WindowFailure(windowName(windowId()).toStdString() + '.' + call.toStdString() + " failed");
    calls << call;
    WindowRegistry::instance().callLog() << windowName(windowId()) + QLatin1Char('.') + call;
}

void StubWindow::setWindowEnabled(bool on) {
    if (on && failOnEnable) throw WindowFailure("cannot enable " + windowName(windowId()).toStdString());
    if (!on && failOnDisable) throw WindowFailure("cannot disable " + windowName(windowId()).toStdString());
    record(on ? QStringLiteral("enable") : QStringLiteral("disable"));
    ToolWindow::setWindowEnabled(on);
}

bool StubWindow::stopcurrentfade() {
    record("stopcurrentfade");
    bool any = false;
    // No early exit: every flag must be cleared, not just the first one found set.
    for (bool& fading : processValues().playerFading) {
        any = any || fading;
        fading = false;
    }
    return any;
}

bool StubWindow::isMdiChild() const {
    switch (windowId()) {
    case WindowId::Edit:
    case WindowId::Settings:
    case WindowId::midiout:
    case WindowId::midiin:
    case WindowId::splash:
    case WindowId::operationsLog:
    case WindowId::frmAbout: return false;
    default: return true;
    }
}

}  // namespace zel
