/*
 * Builds a captioned window for an id whose real one does not exist yet and logs that once per id.
 * Both placeholder classes log from their constructors through one shared table of flags, so a
 * second instance of an id is silent until forgetPlaceholderNotices clears the table.
 */
#include "core/placeholders.h"

#include "platform/log.h"

#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <stdexcept>

namespace zel {

namespace {

std::array<std::atomic_bool, kWindowCount>& saidNotBuilt() {
    static std::array<std::atomic_bool, kWindowCount> said{};
    return said;
}

void sayNotBuilt(WindowId id) {
    // The exchange sets the flag and returns its old value in one step, so of two threads arriving
    // together only one logs.
    if (!saidNotBuilt()[static_cast<int>(id)].exchange(true))
        writeLog("zel.placeholder", LogLevel::Info,
                 windowName(id) + QStringLiteral(" is not built yet: its operations do nothing"));
}

}  // namespace

PlaceholderWindow::PlaceholderWindow(WindowId id, QWidget* parent) : ToolWindow(id, parent) {
    sayNotBuilt(id);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(windowCaption(id) + QStringLiteral("\n(not available in this build)"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(300, 120);
}

PlaceholderComponent::PlaceholderComponent(WindowId id) { sayNotBuilt(id); }

std::unique_ptr<ToolWindow> makePlaceholderWindow(WindowId id) {
    if (!hasPlaceholder(id) || !hasToolWindow(id))
        throw std::logic_error(windowName(id).toStdString() + " has no placeholder window");
    return std::make_unique<PlaceholderWindow>(id);
}

// Throws for every id, so a caller never gets a component back.
std::shared_ptr<Component> makePlaceholderComponent(WindowId id) {
    // Every module without a window is built; what is left unbuilt is windows.
    throw std::logic_error(windowName(id).toStdString() + " has no placeholder component");
}

void forgetPlaceholderNotices() {
    for (std::atomic_bool& said : saidNotBuilt()) said = false;
}

}  // namespace zel
