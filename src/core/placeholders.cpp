#include "core/placeholders.h"

#include "api/buttonbox.h"
#include "api/midiseq.h"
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
    if (!saidNotBuilt()[static_cast<int>(id)].exchange(true))
        writeLog("zel.placeholder", LogLevel::Info,
                 windowName(id) + QStringLiteral(" is not built yet: its operations do nothing"));
}

class JoystickPlaceholder final : public PlaceholderComponent, public IButtonBox {
public:
    JoystickPlaceholder() : PlaceholderComponent(WindowId::joystick) {}
    void joyEnable() override {}
    void joyDisable() override {}
};

class MidiSeqPlaceholder final : public PlaceholderWindow, public ImidiSeq {
public:
    MidiSeqPlaceholder() : PlaceholderWindow(WindowId::midiSeq) {}
    void cuePlay() override {}
    void updateSeqView() override {}
    void stopAllSeq() override {}
    void killcue(int16_t&) override {}
    void cueDelete(const QString&) override {}
    bool seqRecording() const override { return false; }
    void recIncoming(int32_t, int32_t, int32_t, int32_t) override {}
};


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
    switch (id) {
    case WindowId::midiSeq: return std::make_unique<MidiSeqPlaceholder>();
    default: return std::make_unique<PlaceholderWindow>(id);
    }
}

std::shared_ptr<Component> makePlaceholderComponent(WindowId id) {
    switch (id) {
    case WindowId::joystick: return std::make_shared<JoystickPlaceholder>();
    default: throw std::logic_error(windowName(id).toStdString() + " has no placeholder component");
    }
}

void forgetPlaceholderNotices() {
    for (std::atomic_bool& said : saidNotBuilt()) said = false;
}

}  // namespace zel
