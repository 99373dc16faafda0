// The real platform: Qt dialogs and the devices the machine has. Apart from
// the Platform object itself, which needs no widget, so that engines and
// their tests use the platform without Qt Widgets.
#include "platform/platform.h"

#include "platform/cd/cdiodrive.h"
#include "platform/comm/qtserial.h"
#include "platform/guiprompter.h"
#include "platform/joystick/joystick.h"
#include "platform/media/gstmedia.h"
#include "platform/registry.h"
#include "platform/midi/midisystem.h"
#include "platform/net/netsystem.h"
#include "platform/sound/soundsystem.h"

#include <QStandardPaths>

namespace zel {

std::unique_ptr<Platform> Platform::createReal(std::function<QWidget*()> owner) {
    auto clock = std::make_shared<SteadyClock>();
    auto timers = std::make_shared<QtTimerFactory>(*clock);
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    auto p = std::make_unique<Platform>(std::make_unique<GuiPrompter>(std::move(owner)), clock, timers, config);
    p->setSound(sound::createSoundSystem());
    p->setMidi(midi::createMidiSystem(clock));
    // From the start, with or without a show.
    p->watchJackServers();
    p->setNet(net::createQtNetSystem());
    p->setSerial(comm::createQtSerialSystem([](int n) {
        const std::unique_ptr<RegKey> key = RegKey::open(comm::kSerialKey);
        const RegRead<QString> path = key ? key->readText(QStringLiteral("port%1").arg(n)) : RegRead<QString>{};
        return path.state == RegValueState::Found ? path.value.trimmed() : QString();
    }));
    p->setJoystick(joy::createEvdevJoystick(*clock, {.path = joy::joystickDeviceFromEnvironment()}));
    Platform* self = p.get();
    p->setMedia(media::createGstMediaSystem([self]() -> sound::SoundSystem& { return self->sound(); }, *timers));
    p->setCd(cd::createCdioSystem(cd::cdDeviceFromEnvironment(),
                                  [self]() -> sound::SoundSystem& { return self->sound(); }, *timers));
    return p;
}

}  // namespace zel
