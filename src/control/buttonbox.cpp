/*
 * Turns presses on a game controller into operator actions. Each poll reads the controller, and
 * buttonDown and buttonUp compare it with the latches, so a held button acts once. joyAction then
 * decides whether the press counts and posts the action to the event loop. Rewind and forward last
 * as long as the button is held: searchHeld_ blocks new presses until a release posts the stop.
 * Polling starts with joyEnable, not with construction.
 */
#include "control/buttonbox.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/operatoractions.h"
#include "platform/platform.h"
#include "platform/timecritical.h"
#include "platform/timers.h"

namespace zel {

namespace buttonbox {
// The index is the action number stored in the settings, so the order must match Action and
// kPerformed; inserting an entry in the middle would change what stored buttons do.
const std::array<const char*, kActionCount> kActionNames = {
    "GO NEXT CUE",     "STOP",           "STANDBY -",       "STANDBY +",         "RESTART SHOW",
    "CUE BACK",        "SEND CUE",       "PREVIEW -",       "PREVIEW +",         "GO NEXT ACT",
    "PAUSE ALL AUDIO", "RESUME ALL AUDIO", "RWD ALL PLAYERS", "FWD ALL PLAYERS", "FADE ALL AUDIO",
    "GO TRIGLIST 1",   "GO TRIGLIST 2",  "GO TRIGLIST 3",   "GO TRIGLIST 4",
};
}  // namespace buttonbox

using namespace buttonbox;

namespace {

// What each button action performs, in action order.
constexpr std::array<OperatorAction, kActionCount> kPerformed = {
    OperatorAction::go,          OperatorAction::stop,        OperatorAction::standbyPrev, OperatorAction::standbyNext,
    OperatorAction::restart,     OperatorAction::back,        OperatorAction::sendCurrent, OperatorAction::previewPrev,
    OperatorAction::previewNext, OperatorAction::nextAct,     OperatorAction::pauseAll,    OperatorAction::resumeAll,
    OperatorAction::rewindAll,   OperatorAction::forwardAll,  OperatorAction::fadeAll,     OperatorAction::triggerList,
    OperatorAction::triggerList, OperatorAction::triggerList, OperatorAction::triggerList,
};

// Buttons count from 1 and the fields from 0, so button 5 reads field 4. The caller must pass 1 to
// 8.
int actionOf(int button) {
    return *RegistrySettings::buttonFields(settings())[static_cast<std::size_t>(button - 1)];
}

// These three share one guard: a GO also holds off a send or a next act until the guard ends.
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
    // At least 1 ms, so a setting of 0 or less still gives a valid interval.
    dTmr_->setInterval(std::max<int>(1, settings().goDebounce));
    goDebounceActive_ = false;
    buttonLatched_ = {};
    searchHeld_ = axisXLatched_ = axisYLatched_ = false;
    lamps_ = nullptr;
}

void ButtonBox::joyEnable() { timer1_->setEnabled(true); }

// The latches stay as they are, so a button held through disabling and enabling does not act a
// second time.
void ButtonBox::joyDisable() {
    timer1_->setEnabled(false);
    dTmr_->setEnabled(false);
    goDebounceActive_ = false;  // the guard ends with its timer
}

bool ButtonBox::polling() const { return timer1_->enabled(); }

// Ends a guard that is running, so the new time counts from the next guarded press.
void ButtonBox::updateDebounceTime() {
    dTmr_->setInterval(std::max<int>(1, settings().goDebounce));
    dTmr_->setEnabled(false);
    goDebounceActive_ = false;
}

// The timer is periodic, so it is switched off on its first tick to act as a single delay.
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
        // The X position read now, plus a margin of 3000, becomes the threshold for both axes:
        // 12000 gives 15000, and a pull to 14999 or less is then a press. From 30001 up the axis
        // counts as not pulled, and the old threshold stays.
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
        // A failed read is replaced by the far end of the range, so the axis counts as released.
        readAxis(s.ok ? s.x : 65535, 5, axisXLatched_);
        readAxis(s.ok ? s.y : 65535, 7, axisYLatched_);
    });
}

void ButtonBox::readButtons(const joy::JoyState& s) {
    for (int n = 1; n <= 4; ++n) {
        // Button n is bit n - 1: button 3 tests 1 << 2, which is 4.
        if (s.ok && (s.buttons & (1U << (n - 1)))) buttonDown(n);
        else buttonUp(n);
    }
}

void ButtonBox::readAxis(std::uint32_t position, int first, bool& latch) {
    // With first 5 and a threshold of 17000, position 10000 presses button 5, 2000 presses button
    // 6, and 17000 releases both. The 64-bit comparison keeps a negative threshold negative
    // instead of turning it into a huge unsigned number.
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
    // During a lamp test presses and releases go to the lamps and no action is performed.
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
    // Reached only by a latched button, so the calls for buttons that were already up cannot end a
    // wind.
    if (searchHeld_) endSearch();
}

void ButtonBox::endSearch() {
    searchHeld_ = false;
    post([] { perform(OperatorAction::stopSearch); });
}

// Runs the call later, from the event loop, in the order posted, so a stop follows the wind it
// belongs to. With this as context, calls still waiting are dropped if the engine is destroyed.
void ButtonBox::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, [call = std::move(call)] { attempt(call); }, Qt::QueuedConnection);
}

// A press refused here is used up: its latch is already set, so closing a dialog with the button
// still held performs nothing.
void ButtonBox::joyAction(int action) {
    if (registry().modalOpen || !registry().windowShown(WindowId::clist)) return;
    if (action < 0 || action >= kActionCount) return;
    if (isGuarded(action)) {
        // Refused presses do not extend the guard: with 500 ms, a press at 0 acts, one at 300 is
        // dropped and one at 600 acts again.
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
            // A selection without a cue counts as the end, so stepping down from it does nothing.
            return true;
        }
    }();
    // In the expanded view the preview steps set the standby too, as the
    // standby steps do; in the list view they only move the selection.
    const bool standbyOnPreview = settings().expandedView;
    const OperatorAction performed = kPerformed[static_cast<std::size_t>(action)];
    const bool up = performed == OperatorAction::standbyPrev || performed == OperatorAction::previewPrev;
    const bool down = performed == OperatorAction::standbyNext || performed == OperatorAction::previewNext;
    if ((up && atHeader) || (down && atEnd)) return;
    // Its meaning depends on the action: whether a preview step also sets the standby, the value 5
    // for the fade, or the trigger list number, where trigList3 gives 17 - 15 + 1 = 3.
    int argument = 0;
    if (performed == OperatorAction::previewPrev || performed == OperatorAction::previewNext)
        argument = standbyOnPreview ? 1 : 0;
    else if (performed == OperatorAction::fadeAll) argument = 5;
    else if (performed == OperatorAction::triggerList) argument = action - trigList1 + 1;
    post([performed, argument] { perform(performed, argument); });
    // Set only once the wind is posted, so a refused press blocks no other button.
    if (performed == OperatorAction::rewindAll || performed == OperatorAction::forwardAll) searchHeld_ = true;
}

}  // namespace zel
