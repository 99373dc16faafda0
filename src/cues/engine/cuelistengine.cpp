#include "cues/engine/cuelistengine.h"

#include "api/icomments.h"
#include "api/idsplayer.h"
#include "api/iexttrig.h"
#include "api/ihotscene.h"
#include "api/imidicontrol.h"
#include "api/imidiout.h"
#include "api/imidiseq.h"
#include "api/imsc.h"
#include "api/inetwork.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "api/iwavplayer.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cuemodules.h"
#include "cues/engine/cueops.h"
#include "cues/engine/linkcountdown.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <stdexcept>

namespace zel {

using cueops::cueLine;
using cueops::opLog;

namespace {

constexpr auto kDebounce = std::chrono::milliseconds(100);

}  // namespace

// The display the GO engine draws on: the window while one is attached,
// else the windowless one.
class CueListEngine::Route : public CueListDisplay {
public:
    explicit Route(CueListEngine& engine) : engine_(engine) {}
    void setListRedraw(bool on) override { d().setListRedraw(on); }
    void deselectRow(int row) override { d().deselectRow(row); }
    void selectRow(int row) override { d().selectRow(row); }
    void setMarker(int row, const QString& text) override { d().setMarker(row, text); }
    int rowCount() const override { return d().rowCount(); }
    void ensureRowVisible(int row) override { d().ensureRowVisible(row); }
    void keepInSight(int row) override { d().keepInSight(row); }
    void setTimeCell(int row, const QString& text) override { d().setTimeCell(row, text); }
    void showCueNumber(const QString& number) override { d().showCueNumber(number); }
    void setLinkTimeText(const QString& text) override { d().setLinkTimeText(text); }
    void setLinkProgress(int maximum, int value) override { d().setLinkProgress(maximum, value); }
    void setLinkButtonsEnabled(bool on) override { d().setLinkButtonsEnabled(on); }
    void showSelected(int16_t cue) override { d().showSelected(cue); }
    void updatecuestatus() override { d().updatecuestatus(); }
    void UpdateCuelist() override { d().UpdateCuelist(); }
    QString rowKeyAt(int row) const override { return d().rowKeyAt(row); }
    void highlightPrev(bool standby) override { d().highlightPrev(standby); }
    void highlightNext(bool standby) override { d().highlightNext(standby); }
    void focusList() override { d().focusList(); }
    void latchesChanged() override { d().latchesChanged(); }

private:
    CueListDisplay& d() const { return engine_.display(); }
    CueListEngine& engine_;
};

CueListEngine::CueListEngine()
    : windowless_(
          std::make_unique<WindowlessDisplay>([this](bool standby, bool forward) { stepSelection(standby, forward); })),
      route_(std::make_unique<Route>(*this)),
      go_(std::make_unique<GoEngine>(*route_)),
      debouncetmr_(platform().timers().createPeriodic()) {
    debouncetmr_->setInterval(100);
    debouncetmr_->setHandler([this] { debounceTick(); });
    // The list starts on its header cue.
    resetPositionsOnLoad(cuePositions());
}

CueListEngine::~CueListEngine() = default;

CueListDisplay& CueListEngine::display() const {
    if (view_) return *view_;
    return *windowless_;
}

// ---- GO, link countdown and snapshot positioning -----------------------------

void CueListEngine::cueadvance() { go_->cueadvance(); }

void CueListEngine::fireCue(int16_t cue, FireHow how) {
    switch (how) {
    case FireHow::goTo: go_->goTo(cue); return;
    case FireHow::trigger: go_->trigger(cue); return;
    case FireHow::dataOnly: sendOnly(cue); return;
    }
    throw std::invalid_argument("no such way of firing a cue");
}

void CueListEngine::snapshotCuePosition(int16_t n) { go_->snapshotCuePosition(n); }

void CueListEngine::snapshotCueData(int16_t cue) { go_->snapshotCueData(cue); }

int32_t CueListEngine::getLinkTime() const { return go_->countdown().getLinkTime(); }

// Has every module window show the selected cue; the first failure ends it
// and goes to the caller.
void CueListEngine::updateModules() { cuemodules::showSelected(); }

// ---- Selection steps -------------------------------------------------------------

// The window steps its own rows (over the event rows of the expanded view);
// without one the engine steps the selection on the running order, and the
// window shows it once made.
void CueListEngine::highlightPrev(bool standby) {
    attempt([&] { display().highlightPrev(standby); });
}

void CueListEngine::highlightNext(bool standby) {
    attempt([&] { display().highlightNext(standby); });
}

// The selection one cue on or back (never before the header cue), as a
// click on that cue's row does: unless goBusy, the module windows show it.
void CueListEngine::stepSelection(bool standby, bool forward) {
    CuePositions& p = cuePositions();
    const CueRecord& selected = cueAt(p.selectedCue);
    int16_t to = 0;
    if (forward) {
        to = selected.nextCue;
        if (to == kEndOfChain) return;
    } else {
        if (selected.cueNumber == QLatin1String("0.00")) return;
        to = selected.prevCue;
    }
    cueAt(to);
    p.selectedCue = to;
    if (!p.goBusy) attempt([&] { updateModules(); });
    if (standby) attempt([&] { Standbycue(); });
}

QString CueListEngine::rowKeyOf(int16_t row) const { return display().rowKeyAt(row); }

// ---- Presses -------------------------------------------------------------------

bool CueListEngine::debounceOpen(std::optional<std::uint32_t> keyTime) const {
    // The stamps wrap with their 32 bits; a stamp before the GO's is no bounce.
    if (keyTime && goKeyTime_) return static_cast<std::uint32_t>(*keyTime - *goKeyTime_) < kDebounce.count();
    return debounceArmed_ && platform().clock().now() - goAt_ < kDebounce;
}

void CueListEngine::debounceTick() {
    attempt([&] {
        if (!debounceOpen({})) debounceArmed_ = false;
        debouncetmr_->setEnabled(false);
    });
}

bool CueListEngine::pressDown(Press p, std::optional<std::uint32_t> keyTime) {
    if (latched(p)) return false;
    switch (p) {
    case Press::go:
        if (debounceOpen(keyTime)) return false;
        writeLog("zel.cues", LogLevel::Debug, QStringLiteral("press: GO"));
        setLatched(p, true);
        attempt([&] { cueadvance(); });
        goAt_ = platform().clock().now();
        goKeyTime_ = keyTime;
        debounceArmed_ = true;
        attempt([&] { debouncetmr_->setEnabled(true); });
        return true;
    case Press::back:
        writeLog("zel.cues", LogLevel::Debug, QStringLiteral("press: back"));
        setLatched(p, true);
        attempt([&] { cueback(); });
        return true;
    case Press::stop:
        writeLog("zel.cues", LogLevel::Debug, QStringLiteral("press: stop"));
        setLatched(p, true);
        stagedStop();
        return true;
    }
    return false;
}

void CueListEngine::pressUp(Press p) { setLatched(p, false); }

void CueListEngine::setLatched(Press p, bool on) {
    latches_[static_cast<int>(p)] = on;
    display().latchesChanged();
}

void CueListEngine::releaseLatches() {
    latches_[0] = latches_[1] = latches_[2] = false;
    display().latchesChanged();
}

void CueListEngine::press(Press p) {
    // The key codes of GO, back and stop: Space, Backspace, Escape.
    static constexpr int16_t kCodes[] = {32, 8, 27};
    if (!pressDown(p)) hotKey(kCodes[static_cast<int>(p)]);
    pressUp(p);
}

void CueListEngine::hotKey(int16_t keyCode) {
    if (!registry().windowLoaded(WindowId::hotscene)) return;
    attempt([&] {
        const int16_t key = keyCode >= 96 && keyCode <= 105 ? static_cast<int16_t>(keyCode - 48) : keyCode;
        // Codes from 97 up (F1 is 112, the keypad's operators 106..111)
        // are no characters: read as such they are lower-case letters,
        // and F1 would fire the button whose shortcut is P.
        if (key >= 97) return;
        win<Ihotscene>().HotKeyPress(key);
    });
}

// Each press does one stage, the first that applies: a running link
// countdown stops; else running fades freeze; else everything stops. The
// smooth stop's own fade-outs are not fades to freeze: a press during them
// cuts every player.
void CueListEngine::stagedStop() {
    attempt([] {
        if (settings().netmaster) win<Inetwork>().stopcue();
    });

    LinkCountdown& countdown = go_->countdown();
    if (countdown.running()) {
        attempt([&] { countdown.stop(); });
        attempt([&] {
            const float seconds = cueAt(cuePositions().selectedCue).linkTime;
            display().setLinkTimeText(LinkCountdown::linkTimeText(seconds));
        });
        attempt([] { opLog(QStringLiteral("<STOP AUTOLINK>")); });
        return;
    }
    // The wave player freezes the fades that run and says whether there were any.
    bool stopped = false;
    attempt([&] { stopped = win<IDSplayer>().stopcurrentfade(); });
    if (stopped) {
        attempt([] { opLog(QStringLiteral("<CANCEL FADE>")); });
        return;
    }
    attempt([] { win<IWavPlayer>().stopwave(); });
    attempt([] {
        if (settings().smoothStop) win<IDSplayer>().smoothStop(0.4);
        else win<IDSplayer>().stopallplayers();
    });
    attempt([] { win<ImidiSeq>().stopAllSeq(); });
    attempt([] { win<Imidiout>().ALLNOTESOFF(); });
    attempt([] { win<Imidiout>().MIDISendMMC(1); });
    attempt([] { opLog(QStringLiteral("<STOP PLAYBACK/ALL NOTES OFF>")); });
}

// ---- Send, back, standby, next act, restart -----------------------------------
// Send only, send current and back are each one cue pass: a GO asked for
// inside one (an auto-follow, MIDI input) runs once it has ended.

void CueListEngine::sendOnly(int16_t cue) {
    go_->pass([&] { fireOnly(cue); });
}

void CueListEngine::SendCurrent() {
    go_->pass([&] { fireCurrent(); });
}

void CueListEngine::cueback() {
    go_->pass([&] { backStep(); });
}

void CueListEngine::fireOnly(int16_t cue) {
    try {
        cuemodules::forEachFiring([&](const cuemodules::Row& m) {
            if (!cuemodules::firesFor(m, cue)) return;
            m.fire(cue);
            if (m.module == cuemodules::Module::wavePlayers) {
                cueops::refreshOverview();
                cueops::refreshMixer();
            }
        });
        if (settings().netmaster) win<Inetwork>().advanceDataOnly(rowKeyOf(cueAt(cue).listRow));
    } catch (...) {
        logSkipped();
        // The first failure ends the firing, silently.
    }
    attempt([] { cueops::refreshOverview(); });
    attempt([] { cueops::refreshMixer(); });
}

void CueListEngine::fireCurrent() {
    const CuePositions& p = cuePositions();
    cuemodules::forEachFiring([&](const cuemodules::Row& m) {
        attempt([&] {
            if (cuemodules::firesFor(m, p.selectedCue)) m.fire(p.selectedCue);
        });
    });
    attempt([] { win<IComments>().UpdateComments(); });
    attempt([] { win<IWavPlayer>().Preload(); });
    attempt([] {
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().updatedsplayer();
    });
    attempt([] { cueops::refreshMixer(); });
    attempt([&] { opLog(cueLine("<SEND> ", p.selectedCue)); });
}

void CueListEngine::backStep() {
    CuePositions& p = cuePositions();
    CueListDisplay& display = this->display();
    // Whatever way back ends, the row click works again afterwards: a back
    // that failed half-way must not leave the list deaf to row clicks.
    struct NotBusy {
        ~NotBusy() { cuePositions().goBusy = false; }
    } notBusy;
    try {
        go_->countdown().cancel();
        p.goBusy = true;
        const int16_t leaving = p.currentCue;

        if (cueAt(p.currentCue).cueNumber != QLatin1String("0.00")) {
            display.deselectRow(p.currentRow);
            display.setMarker(p.currentRow, QStringLiteral(" "));
            p.currentCue = popCueHistory();
            p.currentRow = cueAt(p.currentCue).listRow;
            display.selectRow(p.currentRow);
            display.setMarker(p.currentRow, QStringLiteral(">"));
            display.showCueNumber(cueAt(p.currentCue).cueNumber);
            display.ensureRowVisible(p.currentRow);
        }
        p.selectedCue = p.currentCue;

        // The MIDI and show control events of the cue now current go out
        // again; its players, media, sequences and serial do not fire.
        win<IMIDIControl>().CueMIDI(p.currentCue);
        win<IMSC>().CueMSC(p.currentCue);
        if (settings().netmaster) win<Inetwork>().advance(rowKeyOf(p.currentRow));

        const float seconds = cueAt(p.currentCue).linkTime;
        display.setLinkTimeText(seconds != 0 ? LinkCountdown::linkTimeText(seconds) : QStringLiteral("0"));
        display.updatecuestatus();
        p.selectedCue = p.currentCue;
        display.setLinkProgress(go_->countdown().barMaximum(), 0);
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().updatedsplayer();
        if (cueAt(p.currentCue).mediaEvent != 0) win<IWavPlayer>().stopwave();
        win<IWavPlayer>().SelWave();
        win<IWavPlayer>().Preload();
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().backcue(leaving);
        updateModules();
        p.goBusy = false;
        opLog(cueLine("<PREV> ", p.currentCue));
    } catch (...) {
        logSkipped();
        p.goBusy = false;
        attempt([] {
            declarations::showError(QStringLiteral("clist cueback"), QStringLiteral("Return to Previous cue Failed"),
                                    QStringLiteral("Cue Return"));
        });
    }
}

void CueListEngine::Standbycue() {
    CuePositions& p = cuePositions();
    CueListDisplay& display = this->display();
    bool clearOnly = false;
    attempt([&] {
        if (!p.standbySet) return;
        const bool current = p.standbyCue == p.currentCue;
        display.setMarker(cueAt(p.standbyCue).listRow, current ? QStringLiteral(">") : QStringLiteral(" "));
        clearOnly = p.standbyCue == p.selectedCue;
        p.standbySet = false;
    });
    if (!clearOnly) {
        attempt([&] {
            p.standbyCue = p.selectedCue;
            display.setMarker(cueAt(p.standbyCue).listRow, QStringLiteral("!"));
            p.standbySet = true;
        });
        attempt([] { win<IWavPlayer>().Preload(); });
    }
    attempt([&] { display.updatecuestatus(); });
}

void CueListEngine::nextAct() {
    CuePositions& p = cuePositions();
    if (p.currentCue == kEndOfChain || cueAt(p.currentCue).nextCue == kEndOfChain) return;
    const QString act = cueAt(p.currentCue).act;
    int16_t target = kEndOfChain;
    for (int16_t c = cueAt(p.currentCue).nextCue; c != kEndOfChain; c = cueAt(c).nextCue) {
        if (cueAt(c).act != act) {
            target = c;
            break;
        }
    }
    if (target == kEndOfChain) return;
    fireCue(target, FireHow::goTo);
}

void CueListEngine::RestartShow() {
    CuePositions& p = cuePositions();
    attempt([&] { go_->countdown().stop(); });
    p.standbySet = false;
    p.currentCue = 0;
    p.currentRow = 1;
    attempt([] { resetCueHistory(); });
    // A window not made yet builds its rows from the positions when it is.
    attempt([&] { display().UpdateCuelist(); });
    p.selectedCue = 0;
    attempt([] {
        auto& positions = zel::show().trigListPos;
        for (std::size_t list = 1; list < positions.size(); ++list) positions[list] = 1;
    });
    attempt([] { win<IextTrig>().refreshTrigList(); });
    attempt([&] {
        const CueRecord& header = cueAt(0);
        if (!settings().showNextCue || header.nextCue == kEndOfChain) return;
        // The cue the first GO plays: the header's link or its next cue,
        // over jump-over cues; the header itself when only those follow.
        int16_t cand = header.linkTo != 0 ? header.linkTo : header.nextCue;
        if (cand != kEndOfChain && cueAt(cand).jumpOver) {
            while (cueAt(cand).jumpOver && cueAt(cand).nextCue != kEndOfChain) cand = cueAt(cand).nextCue;
            if (cueAt(cand).jumpOver) cand = kEndOfChain;
        }
        // Highlighted and selected; the module windows are shown it below.
        display().selectRow(cand == kEndOfChain ? p.currentRow : cueAt(cand).listRow);
        p.selectedCue = cand == kEndOfChain ? p.currentCue : cand;
    });
    attempt([&] {
        display().showCueNumber(QStringLiteral("0.00"));
        display().setLinkTimeText(QStringLiteral("0"));
    });
    attempt([] { win<IWavPlayer>().stopwave(); });
    attempt([] {
        IWavPlayer& media = win<IWavPlayer>();
        media.MMControl(1, QStringLiteral("Close"), QString());
        media.MMControl(2, QStringLiteral("Close"), QString());
    });
    attempt([] {
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().stopallplayers();
    });
    cuemodules::forEachShowing(cuemodules::ShowOrder::refresh, [&](const cuemodules::Row& m) {
        // The media player preloads the selected cue's file before the
        // wave players show it.
        if (m.module == cuemodules::Module::wavePlayers) attempt([] { win<IWavPlayer>().Preload(); });
        attempt([&] {
            if (!m.needsSound || cuemodules::soundAvailable()) m.show();
        });
    });
    attempt([&] { display().updatecuestatus(); });
    attempt([&] {
        if (registry().windowShown(WindowId::clist) || !showView_) return;
        showView_();
    });
    attempt([&] { focusView(); });
    attempt([] {
        if (settings().netmaster) win<Inetwork>().restartcue();
    });
    attempt([] { opLog(QStringLiteral("<RESTART>")); });
}

}  // namespace zel
