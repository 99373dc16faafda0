// Linux input devices: the first joystick or gamepad (or the device named),
// opened non-blocking and read a bounded number of records per poll, so a
// device that floods events never holds the poll. A device that goes away
// reads as neutral and is looked for again every couple of seconds.
#include "platform/clock.h"
#include "platform/joystick/joystick.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zel::joy {

namespace {

void say(LogLevel level, const QString& text) { writeLog("zel.platform", level, text); }

constexpr int kRecordsPerRead = 64;
constexpr int kReadsPerPoll = 8;  // at most 512 records a poll; the rest waits for the next

// With 64-bit longs, code 0x120 (288) is bit 32 of word 4. n must lie below N times the bits of a
// long; it is not checked here.
template <std::size_t N>
bool testBit(const std::array<unsigned long, N>& bits, int n) {
    constexpr int w = 8 * sizeof(unsigned long);
    return (bits[n / w] >> (n % w)) & 1UL;
}

bool hasJoystickButtons(int fd) {
    // Rounded up to whole longs: KEY_MAX is 0x2ff, so 768 bits take 12 longs of 64 bits.
    std::array<unsigned long, (KEY_MAX + 1 + 8 * sizeof(unsigned long) - 1) / (8 * sizeof(unsigned long))> keys{};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys.data()) < 0) return false;
    // The range spans the joystick and gamepad buttons; mouse buttons (from 0x110) lie below it
    // and pen tools (from 0x140) above, so neither passes for a joystick.
    for (int code = BTN_JOYSTICK; code <= BTN_THUMBR; ++code)
        if (testBit(keys, code)) return true;
    return false;
}

// Either fd_ is open and state_ follows its events, or fd_ is -1 and state_ is neutral. read()
// drives everything: it looks for a device when there is none, and drops one that fails.
class EvdevJoystick final : public Joystick {
public:
    EvdevJoystick(const Clock& clock, EvdevOptions options) : clock_(clock), options_(std::move(options)) {}
    ~EvdevJoystick() override { close(); }

    JoyState read() override {
        if (fd_ < 0 && !look()) return kNeutral;
        std::uint32_t tapped = 0;  // pressed and released within this poll: still seen once
        for (int r = 0; r < kReadsPerPoll; ++r) {
            std::array<input_event, kRecordsPerRead> ev;
            const ssize_t n = ::read(fd_, ev.data(), sizeof(ev));
            if (n < 0) {
                // EAGAIN means the queue is empty, which is the normal end of a poll: what was
                // gathered so far is still returned.
                if (errno == EAGAIN || errno == EINTR) break;
                lose(QString::fromLocal8Bit(std::strerror(errno)));
                return kNeutral;
            }
            if (n == 0) {  // no writer (a FIFO): gone when its path no longer names it
                if (!stillThere()) {
                    lose(QStringLiteral("removed"));
                    return kNeutral;
                }
                break;
            }
            const int count = static_cast<int>(n / static_cast<ssize_t>(sizeof(input_event)));
            for (int i = 0; i < count; ++i) tapped |= apply(ev[i]);
            // A short batch means the queue was drained, so another read is spared; only a full
            // batch of 64 goes round again.
            if (count < kRecordsPerRead) break;
        }
        JoyState s = state_;
        // A button pressed and released in one batch is already clear in state_; its bit is added
        // to this result only, so the next poll reads it as up.
        s.buttons |= tapped;
        return s;
    }

private:
    // Brings state_ up to date with one record and returns the bit of a button it pressed, or 0
    // for anything else, releases included.
    std::uint32_t apply(const input_event& e) {
        if (e.type == EV_KEY) {
            const int bit = buttonBitOfCode(e.code);
            if (bit < 0) return 0;
            const std::uint32_t mask = 1U << bit;
            // Autorepeat records carry the value 2 and count as held, like a press (1).
            if (e.value) {
                state_.buttons |= mask;
                return mask;
            }
            state_.buttons &= ~mask;
        } else if (e.type == EV_ABS && (e.code == ABS_X || e.code == ABS_Y)) {
            const Range& r = e.code == ABS_X ? rangeX_ : rangeY_;
            (e.code == ABS_X ? state_.x : state_.y) = scaleAxis(e.value, r.min, r.max);
        } else if (e.type == EV_SYN && e.code == SYN_DROPPED) {
            // The kernel's queue overflowed and records were lost. Without asking the device anew,
            // a button whose release was among them would stay held.
            resync();
        }
        return 0;
    }

    struct Range {
        std::int64_t min, max;
    };

    // Gives the axis's range and writes its present position into value. When the device cannot
    // answer, value stays as it was and the range comes from the options.
    Range rangeOf(int axis, std::uint32_t& value) {
        input_absinfo info{};
        if (::ioctl(fd_, EVIOCGABS(axis), &info) < 0) return {options_.fallbackMin, options_.fallbackMax};
        value = scaleAxis(info.value, info.minimum, info.maximum);
        return {info.minimum, info.maximum};
    }

    // The device's present state, where it can say it (a real device can, a FIFO cannot).
    void resync() {
        // The axes come first because the button query may return early: a FIFO still gets its
        // fallback ranges, and keeps the buttons its events have set.
        rangeX_ = rangeOf(ABS_X, state_.x);
        rangeY_ = rangeOf(ABS_Y, state_.y);
        std::array<unsigned long, (KEY_MAX + 1 + 8 * sizeof(unsigned long) - 1) / (8 * sizeof(unsigned long))> keys{};
        if (::ioctl(fd_, EVIOCGKEY(sizeof(keys)), keys.data()) < 0) return;
        state_.buttons = 0;
        for (int code = BTN_JOYSTICK; code <= BTN_TRIGGER_HAPPY40; ++code) {
            const int bit = buttonBitOfCode(code);
            if (bit >= 0 && testBit(keys, code)) state_.buttons |= 1U << bit;
        }
    }

    QString findDevice() const {
        // A device that was named is never replaced by another: while its path is missing, nothing
        // is found.
        if (!options_.path.isEmpty()) return QFileInfo::exists(options_.path) ? options_.path : QString();
        QDir byId(options_.inputFolder + QStringLiteral("/by-id"));
        // QDir::System is needed for device nodes to be listed at all; sorting by name keeps the
        // choice the same from one look to the next.
        const QStringList named = byId.entryList({QStringLiteral("*-event-joystick")}, QDir::System | QDir::Files, QDir::Name);
        if (!named.isEmpty()) return byId.filePath(named.first());
        QDir input(options_.inputFolder);
        QStringList events = input.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files, QDir::NoSort);
        // Sorted by the number after "event": by name, event10 would come before event2.
        std::sort(events.begin(), events.end(), [](const QString& a, const QString& b) {
            return a.mid(5).toInt() < b.mid(5).toInt();
        });
        for (const QString& e : events) {
            const QString path = input.filePath(e);
            // Opened only to ask for its buttons, and closed again before the path is returned;
            // one that cannot be opened is passed over.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            const bool joystick = hasJoystickButtons(fd);
            ::close(fd);
            if (joystick) return path;
        }
        return {};
    }

    bool look() {
        const auto now = clock_.now();
        // looked_ lets the first look through whatever the clock reads, since lastLook_ starts at
        // zero.
        if (looked_ && now - lastLook_ < options_.relook) return false;
        looked_ = true;
        lastLook_ = now;
        const QString path = findDevice();
        if (!path.isEmpty()) {
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0 && !reportedMissing_)
                say(LogLevel::Warning, QStringLiteral("Button box: cannot open %1: %2")
                                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (fd_ < 0) {
            // Logged once for each absence, not at every look; reportedMissing_ is cleared when a
            // device is found.
            if (!reportedMissing_)
                say(LogLevel::Info, QStringLiteral("Button box: no joystick found%1; looking again every %2 s")
                                        .arg(options_.path.isEmpty() ? QString() : QStringLiteral(" at ") + options_.path)
                                        .arg(options_.relook.count() / 1000.0));
            reportedMissing_ = true;
            return false;
        }
        // Identity is taken from the open descriptor, not the path, so stillThere() notices when
        // the path has come to name another file.
        struct stat st{};
        ::fstat(fd_, &st);
        inode_ = st.st_ino;
        device_ = st.st_dev;
        path_ = path;
        // Reset before resync(), which then fills in whatever the device can tell.
        state_ = JoyState{true};
        resync();
        reportedMissing_ = false;
        say(LogLevel::Info, QStringLiteral("Button box: joystick %1 found").arg(path));
        return true;
    }

    bool stillThere() const {
        struct stat st{};
        if (::stat(QFile::encodeName(path_).constData(), &st) < 0) return false;
        return st.st_ino == inode_ && st.st_dev == device_;
    }

    void lose(const QString& why) {
        say(LogLevel::Warning, QStringLiteral("Button box: joystick %1 lost (%2)").arg(path_, why));
        close();
        reportedMissing_ = true;  // the loss was the one line; the next is when it comes back
        // The wait starts at the loss: with a relook of 2 s, a device lost at 10 s is looked for
        // from 12 s on.
        lastLook_ = clock_.now();
    }

    // May be called again at no cost, as the destructor does after a loss: fd_ is -1 by then.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        state_ = kNeutral;
    }

    // Held by reference, so the clock must outlive the joystick.
    const Clock& clock_;
    EvdevOptions options_;
    int fd_ = -1;
    QString path_;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    JoyState state_{};
    Range rangeX_{-32768, 32767}, rangeY_{-32768, 32767};
    bool looked_ = false;
    bool reportedMissing_ = false;
    std::chrono::nanoseconds lastLook_{};
};

}  // namespace

// Opens nothing yet: the first read() looks for the device.
std::unique_ptr<Joystick> createEvdevJoystick(const Clock& clock, EvdevOptions options) {
    return std::make_unique<EvdevJoystick>(clock, std::move(options));
}

}  // namespace zel::joy
