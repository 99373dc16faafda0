#pragma once
// The one object main() builds and tests replace: it hands out every
// platform service the program uses. Later layers (sound, MIDI, serial,
// media, CD, joystick) are added here as they are built.

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/prompter.h"
#include "platform/timers.h"

#include <QString>
#include <functional>

class QWidget;
#include <memory>

namespace zel {

namespace sound {
class SoundSystem;
}
namespace midi {
class MidiSystem;
}
namespace media {
class MediaSystem;
}
namespace cd {
class CdSystem;
}
namespace net {
class NetSystem;
}
namespace comm {
class SerialSystem;
}
namespace joy {
class Joystick;
}
class JackWatch;

class Platform {
public:
    Platform(std::unique_ptr<Prompter> prompter, std::shared_ptr<Clock> clock,
             std::shared_ptr<TimerFactory> timers, QString configFolder, std::unique_ptr<Log> log = nullptr);
    ~Platform();

    Prompter& prompter() { return *prompter_; }
    const Clock& clock() const { return *clock_; }
    TimerFactory& timers() { return *timers_; }
    // The log (without one given, the Qt categories on stderr).
    Log& log() { return *log_; }
    // Folder that holds the per-user settings files (XDG config folder by default).
    const QString& configFolder() const { return configFolder_; }
    // The sound system (device enumeration, devices, buffers). The real
    // platform picks the backend at start; without one installed, an offline
    // system with one device serves.
    sound::SoundSystem& sound();
    void setSound(std::unique_ptr<sound::SoundSystem> sound);
    // MIDI output devices and the two output ports. The real platform picks
    // the backend at start; until one is set, a recording fake without
    // devices serves.
    midi::MidiSystem& midi();
    void setMidi(std::unique_ptr<midi::MidiSystem> midi);
    // The media controls. The real platform decodes with GStreamer into the
    // sound layer; until one is set, fake controls on the platform's clock serve.
    media::MediaSystem& media();
    void setMedia(std::unique_ptr<media::MediaSystem> media);
    // The CD drive. The real platform uses libcdio on the drive or image
    // ZEL_CD_DEVICE names (else the default drive); until one is set, a fake
    // drive on the platform's clock, without a disc, serves.
    cd::CdSystem& cd();
    void setCd(std::unique_ptr<cd::CdSystem> cd);
    // The network (discovery datagrams, the listener, links). The real
    // platform uses QtNetwork; until one is set, a fake network serves.
    net::NetSystem& net();
    void setNet(std::unique_ptr<net::NetSystem> net);
    // The serial ports. The real platform uses Qt SerialPort; until one is
    // set, a recording fake serves.
    comm::SerialSystem& serial();
    void setSerial(std::unique_ptr<comm::SerialSystem> serial);
    // The button box's controller. The real platform reads Linux input
    // devices; until one is set, a scripted fake without a controller serves.
    joy::Joystick& joystick();
    void setJoystick(std::unique_ptr<joy::Joystick> joystick);

    // Watches the program's JACK clients and servers from now on (JackWatch).
    void watchJackServers();

    // A real platform: Qt dialogs, the steady clock, Qt timers, the XDG config folder.
    // owner: the window message boxes are modal over (the main window once it exists).
    static std::unique_ptr<Platform> createReal(std::function<QWidget*()> owner = {});

    // The process-wide instance. install() takes no ownership; the caller
    // keeps the object alive while it is installed.
    static void install(Platform* platform);
    static bool installed();

private:
    std::unique_ptr<Prompter> prompter_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    QString configFolder_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<sound::SoundSystem> sound_;
    std::unique_ptr<midi::MidiSystem> midi_;
    std::unique_ptr<media::MediaSystem> media_;
    std::unique_ptr<cd::CdSystem> cd_;
    std::unique_ptr<net::NetSystem> net_;
    std::unique_ptr<comm::SerialSystem> serial_;
    std::unique_ptr<joy::Joystick> joystick_;
    // Last: it goes first, before the prompter and timers it uses.
    std::unique_ptr<JackWatch> jackWatch_;
};

// The installed platform; aborts with a message when none is installed,
// which is a wiring fault, never an operator's.
Platform& platform();

}  // namespace zel
