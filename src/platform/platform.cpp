/*
 * Hands out the platform services by reference and holds the pointer to the one installed
 * Platform. A backend placed by a setter is used as it is; a getter that finds none builds a fake
 * or offline one on the spot and keeps it. Setters belong before the first use, because replacing
 * a backend destroys the old one and leaves references to it dangling. install() publishes a
 * platform together with its log, and platform() then reaches it from elsewhere.
 */
#include "platform/platform.h"
#include "platform/jackwatch.h"

#include "platform/cd/fakecd.h"
#include "platform/comm/fakeserial.h"
#include "platform/joystick/joystick.h"
#include "platform/media/fakemedia.h"
#include "platform/midi/fakemidi.h"
#include "platform/net/fakenet.h"
#include "platform/sound/offlinesound.h"

#include <cstdio>
#include <cstdlib>

namespace zel {

namespace {
Platform* g_platform = nullptr;
}

// A null log is replaced by a QtLog here, so log() can dereference log_ without a check.
Platform::Platform(std::unique_ptr<Prompter> prompter, std::shared_ptr<Clock> clock,
                   std::shared_ptr<TimerFactory> timers, QString configFolder, std::unique_ptr<Log> log)
    : prompter_(std::move(prompter)),
      clock_(std::move(clock)),
      timers_(std::move(timers)),
      configFolder_(std::move(configFolder)),
      log_(log ? std::move(log) : std::make_unique<QtLog>()) {}

// Calling this again keeps the watch that already runs. The watch is built on the prompter and
// timers owned here.
void Platform::watchJackServers() {
    if (!jackWatch_) jackWatch_ = std::make_unique<JackWatch>(*prompter_, *timers_);
}

// Uninstalls only itself: if another platform has been installed since, that one stays. The body
// runs before the members are destroyed, so the global pointer and the active log are reset while
// log_ still exists.
Platform::~Platform() {
    if (g_platform == this) install(nullptr);
}

sound::SoundSystem& Platform::sound() {
    if (!sound_) sound_ = std::make_unique<sound::OfflineSystem>();
    return *sound_;
}

void Platform::setSound(std::unique_ptr<sound::SoundSystem> sound) { sound_ = std::move(sound); }

midi::MidiSystem& Platform::midi() {
    if (!midi_) midi_ = std::make_unique<midi::FakeMidiSystem>(clock_);
    return *midi_;
}

void Platform::setMidi(std::unique_ptr<midi::MidiSystem> midi) { midi_ = std::move(midi); }

// The fake is built on the clock object itself. clock_ is declared before media_ and so outlives
// it during destruction; cd() relies on the same order.
media::MediaSystem& Platform::media() {
    if (!media_) media_ = std::make_unique<media::FakeMediaSystem>(*clock_);
    return *media_;
}

void Platform::setMedia(std::unique_ptr<media::MediaSystem> media) { media_ = std::move(media); }

cd::CdSystem& Platform::cd() {
    if (!cd_) cd_ = std::make_unique<cd::FakeCdSystem>(*clock_);
    return *cd_;
}

void Platform::setCd(std::unique_ptr<cd::CdSystem> cd) { cd_ = std::move(cd); }

net::NetSystem& Platform::net() {
    if (!net_) net_ = std::make_unique<net::FakeNetSystem>();
    return *net_;
}

void Platform::setNet(std::unique_ptr<net::NetSystem> net) { net_ = std::move(net); }
comm::SerialSystem& Platform::serial() {
    if (!serial_) serial_ = std::make_unique<comm::FakeSerialSystem>();
    return *serial_;
}

void Platform::setSerial(std::unique_ptr<comm::SerialSystem> serial) { serial_ = std::move(serial); }

joy::Joystick& Platform::joystick() {
    if (!joystick_) joystick_ = std::make_unique<joy::FakeJoystick>();
    return *joystick_;
}

void Platform::setJoystick(std::unique_ptr<joy::Joystick> joystick) { joystick_ = std::move(joystick); }

// Pointer and active log change together, so the log in use belongs to the installed platform.
// Null clears both.
void Platform::install(Platform* platform) {
    g_platform = platform;
    setActiveLog(platform ? &platform->log() : nullptr);
}
bool Platform::installed() { return g_platform != nullptr; }

// Code that may run without a platform has to ask installed() first, as this ends the process
// rather than returning something to test.
Platform& platform() {
    if (!g_platform) {
        std::fputs("zel: no platform installed\n", stderr);
        std::abort();
    }
    return *g_platform;
}

}  // namespace zel
