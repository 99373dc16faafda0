#pragma once
#include "core/toolwindow.h"

#include <QStringList>
#include <stdexcept>

namespace zel {

class WindowRegistry;

// Stands in for a window whose subsystem is not built yet: it shows its
// caption, records every call made to it (in its own list and in the
// registry's call log as "name.call"), and can be told to fail.
class StubWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit StubWindow(WindowId id, QWidget* parent = nullptr);

    void record(const QString& call);
    QStringList calls;

    bool failOnEnable = false;
    bool failOnDisable = false;

    void setWindowEnabled(bool on) override;
    void onLoad() override { record(QStringLiteral("load")); }
    bool isMdiChild() const override;
};

class WindowFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zel
