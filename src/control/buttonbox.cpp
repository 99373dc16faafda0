#include "control/buttonbox.h"

#include "api/clist.h"
#include "api/dsplayer.h"
#include "api/exttrig.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/timecritical.h"
#include "platform/timers.h"

namespace zel {

namespace buttonbox {
const std::array<const char*, kActionCount> kActionNames = {
    "GO NEXT CUE",     "STOP",           "STANDBY -",       "STANDBY +",         "RESTART SHOW",
    "CUE BACK",        "SEND CUE",       "PREVIEW -",       "PREVIEW +",         "GO NEXT ACT",
    "PAUSE ALL AUDIO", "RESUME ALL AUDIO", "RWD ALL PLAYERS", "FWD ALL PLAYERS", "FADE ALL AUDIO",
    "GO TRIGLIST 1",   "GO TRIGLIST 2",  "GO TRIGLIST 3",   "GO TRIGLIST 4",
};
}  // namespace buttonbox

using namespace buttonbox;

namespace {

int actionOf(int button) {
    return *RegistrySettings::buttonFields(settings())[static_cast<std::size_t>(button - 1)];
}

bool isGuarded(int action) { return action == goNextCue || action == sendCue || action == goNextAct; }

}  // namespace

ButtonBox::ButtonBox()
    : timer1_(platform().timers().createPeriodic()), dTmr_(platform().timers().createPeriodic()) {
    timer1_->setInterval(kPollMs);
    timer1_->setHandler([this] { poll(); });
    dTmr_->setHandler([this] { debounceTick(); });
    reset();
}

ButtonBox::~ButtonBox() = default;

void ButtonBox::reset() {
    timer1_->setEnabled(false);
    dTmr_->setEnabled(false);
    dTmr_->setInterval(std::max<int>(1, settings().goDebounce));
    goDebounceActive_ = false;
    buttonLatched_ = {};
    searchHeld_ = axisXLatched_ = axisYLatched_ = false;
    lamps_ = nullptr;
}

void ButtonBox::joyEnable() { timer1_->setEnabled(true); }

void ButtonBox::joyDisable() {
    timer1_->setEnabled(false);
    dTmr_->setEnabled(false);
    goDebounceActive_ = false;  // the guard ends with its timer
}

bool ButtonBox::polling() const { return timer1_->enabled(); }

void ButtonBox::updateDebounceTime() {
    dTmr_->setInterval(std::max<int>(1, settings().goDebounce));
    dTmr_->setEnabled(false);
    goDebounceActive_ = false;
}

void ButtonBox::debounceTick() {
    goDebounceActive_ = false;
    dTmr_->setEnabled(false);
}

void ButtonBox::calibrateEx() {
    const joy::JoyState s = platform().joystick().read();
    RegistrySettings& st = settings();
    if (!s.ok) {
        st.joyAxisThreshold = kDefaultThreshold;
        declarations::msgBox(QStringLiteral("Unable to calibrate Extended buttons. Setting to default."), MsgIcon::Critical,
               MsgButtons::OK, QStringLiteral("Gameport Axis Calibration"));
    } else if (s.x < 30001) {
        st.joyAxisThreshold = static_cast<std::int32_t>(s.x) + 3000;
        declarations::msgBox(QStringLiteral("New threshold: %1").arg(st.joyAxisThreshold), MsgIcon::Information, MsgButtons::OK,
               QStringLiteral("Gameport"));
    } else {
        declarations::msgBox(QStringLiteral("Press and Hold Button 5!"), MsgIcon::Critical, MsgButtons::OK,
               QStringLiteral("Gameport"));
    }
}

void ButtonBox::poll() {
    const TimeCriticalScope scope("button box poll");
    attempt([&] {
        const joy::JoyState s = platform().joystick().read();
        // A failed read is neutral: no button held on either side, whatever
        // the threshold (a missing controller must not hold buttons down).
        readButtons(s);
        if (!settings().joyControlEx) return;
        readAxis(s.ok ? s.x : 65535, 5, axisXLatched_);
        readAxis(s.ok ? s.y : 65535, 7, axisYLatched_);
    });
}

void ButtonBox::readButtons(const joy::JoyState& s) {
    for (int n = 1; n <= 4; ++n) {
        if (s.ok && (s.buttons & (1U << (n - 1)))) buttonDown(n);
        else buttonUp(n);
    }
}

void ButtonBox::readAxis(std::uint32_t position, int first, bool& latch) {
    if (std::int64_t{position} < settings().joyAxisThreshold) {
        if (latch) return;  // one press per pull, even when it moves to the other level
        latch = true;
        buttonDown(position <= 3000 ? first + 1 : first);
        return;
    }
    buttonUp(first);
    buttonUp(first + 1);
    latch = false;
}

void ButtonBox::buttonDown(int n) {
    if (searchHeld_) return;  // nothing else while the box winds the players
    if (buttonLatched_[n]) return;
    buttonLatched_[n] = true;
    if (lamps_) {
        attempt([&] { lamps_(n, true); });
        return;
    }
    joyAction(actionOf(n));
}

void ButtonBox::buttonUp(int n) {
    if (!buttonLatched_[n]) return;
    buttonLatched_[n] = false;
    if (lamps_) attempt([&] { lamps_(n, false); });
    if (searchHeld_) endSearch();
}

void ButtonBox::endSearch() {
    searchHeld_ = false;
    post([] { win<IDSplayer>().StopSearch(); });
}

void ButtonBox::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, [call = std::move(call)] { attempt(call); }, Qt::QueuedConnection);
}

void ButtonBox::joyAction(int action) {
    if (registry().modalOpen || !registry().windowShown(WindowId::clist)) return;
    if (action < 0 || action >= kActionCount) return;
    if (isGuarded(action)) {
        if (goDebounceActive_) return;
        goDebounceActive_ = true;
        dTmr_->setInterval(std::max<int>(1, settings().goDebounce));
        dTmr_->setEnabled(true);
    }
    // The standby and preview steps look at the selection now, as the
    // operator pressing the button sees it.
    const std::int16_t selected = cuePositions().selectedCue;
    const bool atHeader = selected == 0;
    const bool atEnd = [&] {
        try {
            return cueAt(show(), selected).nextCue == kEndOfChain;
        } catch (const std::out_of_range&) {
            return true;
        }
    }();
    // In the expanded view the preview steps set the standby too, as the
    // standby steps do; in the list view they only move the selection.
    const bool standbyOnPreview = settings().expandedView;
    switch (action) {
    case goNextCue: post([] { win<Iclist>().cueadvance(); }); break;
    case stop: post([] { win<Iclist>().pressStop(); }); break;
    case standbyPrev:
        if (!atHeader) post([] { win<Iclist>().highlightPrev(true); });
        break;
    case standbyNext:
        if (!atEnd) post([] { win<Iclist>().highlightNext(true); });
        break;
    case restartShow: post([] { win<Iclist>().RestartShow(); }); break;
    case cueBack: post([] { win<Iclist>().pressBack(); }); break;
    case sendCue: post([] { win<Iclist>().SendCurrent(); }); break;
    case previewPrev:
        if (!atHeader) post([standbyOnPreview] { win<Iclist>().highlightPrev(standbyOnPreview); });
        break;
    case previewNext:
        if (!atEnd) post([standbyOnPreview] { win<Iclist>().highlightNext(standbyOnPreview); });
        break;
    case goNextAct: post([] { win<Iclist>().nextAct(); }); break;
    case pauseAll: post([] { win<IDSplayer>().pauseAll(); }); break;
    case resumeAll: post([] { win<IDSplayer>().resumeAll(); }); break;
    case rewindAll:
        post([] { win<IDSplayer>().searchBack(); });
        searchHeld_ = true;
        break;
    case forwardAll:
        post([] { win<IDSplayer>().searchforward(); });
        searchHeld_ = true;
        break;
    case fadeAll: post([] { win<IDSplayer>().fadeAllAudio(5); }); break;
    default: {
        const auto list = static_cast<std::int16_t>(action - trigList1 + 1);
        post([list] { win<IextTrig>().fireTrigger(list); });
    }
    }
}

}  // namespace zel
