#include "cues/engine/goengine.h"
#include "core/attempt.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imsc.h"
#include "api/iwavplayer.h"
#include "api/iexttrig.h"
#include "api/imidiseq.h"
#include "api/inetwork.h"
#include "api/ioperationslog.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cuemodules.h"
#include "cues/engine/cueops.h"
#include "platform/log.h"

#include <cmath>
#include <stdexcept>

namespace zel {

namespace {

using FailureBox = GoFailureBox;
constexpr FailureBox kGoFailed{"Send Next Cue: Module Failed. ", "Cuelist"};
constexpr FailureBox kSnapshotFailed{"Snapshot: Update Failed. ", "Snapshot List"};

// One step: when it fails, the operator is told and the next step runs.
template <class F>
void attempt(const FailureBox& box, F&& f, std::source_location where = std::source_location::current()) {
    cueops::attemptOrTell(std::forward<F>(f), box.text, box.title, where);
}

bool pendingJump(const CuePositions& p) { return p.standbySet || p.gotoPending || p.triggerCue != 0; }

int roundMs(double ms) { return static_cast<int>(std::lround(ms)); }

}  // namespace

GoEngine::GoEngine(CueListDisplay& display)
    : display_(display), countdown_(display, [this](int16_t target) { trigger(target); }) {}

GoEngine::GoEngine(CueListDisplay& display, Countdown& countdown1)
    : display_(display), countdown_(display, [this](int16_t target) { trigger(target); }, countdown1) {}

GoEngine::Unit::Unit(GoEngine& e) : e_(e) { e_.running_ = true; }

GoEngine::Unit::~Unit() {
    e_.running_ = false;
    e_.queued_ = 0;
}

void GoEngine::runQueued() {
    while (queued_ > 0 && !cuePositions().showOpening) {
        --queued_;
        runGo();
    }
}

bool GoEngine::dropWhileOpening() {
    if (!cuePositions().showOpening) return false;
    writeLog("zel.cues", LogLevel::Info, QStringLiteral("GO dropped: a show is being opened"));
    return true;
}

void GoEngine::cueadvance() {
    if (dropWhileOpening()) return;
    if (running_) {
        ++queued_;
        return;
    }
    const Unit unit(*this);
    runGo();
    runQueued();
}

// The jump is written only when its GO will run or wait: a GO dropped while
// a show opens must not leave it for the first GO of the new show.
void GoEngine::goTo(int16_t cue) {
    if (dropWhileOpening()) return;
    CuePositions& p = cuePositions();
    p.gotoCueIndex = cue;
    p.gotoPending = true;
    cueadvance();
}

void GoEngine::trigger(int16_t cue) {
    if (dropWhileOpening()) return;
    cuePositions().triggerCue = cue;
    cueadvance();
}

void GoEngine::abandonShow() {
    ++showEpoch_;
    queued_ = 0;
    countdown_.abandon();
    attempt([&] { display_.setLinkTimeText(QStringLiteral("0")); });
    CuePositions& p = cuePositions();
    p.standbySet = false;
    p.gotoPending = false;
    p.triggerCue = 0;
}

void GoEngine::runGo() {
    CuePositions& p = cuePositions();
    const RegistrySettings& s = settings();
    const FailureBox& box = kGoFailed;

    p.goBusy = true;
    int16_t cur = p.currentCue;

    // End of the show: nothing moves and nothing fires, but the log line of
    // the current cue is still written.
    bool endOfShow = false;
    attempt(box, [&] {
        const CueRecord& c = cueAt(cur);
        endOfShow = c.nextCue == kEndOfChain && c.linkTo == 0 && !pendingJump(p);
    });

    if (!endOfShow) {
        const int16_t old = cur;

        // The natural choice, from the current cue's link.
        attempt(box, [&] {
            const CueRecord& c = cueAt(cur);
            if (c.linkTo == 0) cur = c.nextCue;
            else if (c.linkTime != 0 && s.fireNext) cur = c.nextCue;
            else cur = c.linkTo;
        });
        // The last cue with a timed link and fireNext on has no next cue:
        // that is the end of the show too, not a GO to position 999.
        if (cur == kEndOfChain && !pendingJump(p)) {
            cur = old;
            endOfShow = true;
        }

        if (!endOfShow) {
            // Jump Over: walk on to a cue that plays, or to the last cue.
            attempt(box, [&] {
                if (cur == kEndOfChain || !cueAt(cur).jumpOver || cueAt(cur).nextCue == kEndOfChain) return;
                do cur = cueAt(cur).nextCue;
                while (cueAt(cur).jumpOver && cueAt(cur).nextCue != kEndOfChain);
            });
            // Only jump-over cues left: without a pending jump, nothing at all.
            bool nothing = false;
            attempt(box, [&] {
                if (cur == kEndOfChain) return;
                const CueRecord& c = cueAt(cur);
                if (c.nextCue == kEndOfChain && c.jumpOver) {
                    cur = old;
                    p.goBusy = false;
                    nothing = !pendingJump(p);
                }
            });
            if (nothing) return;

            attempt(box, [&] {
                if (s.cancelGo) countdown_.cancel();
            });
            attempt(box, [&] {
                if (s.cancelAuto) win<IDSplayer>().killauto();
            });
            attempt(box, [&] { pushCueHistory(old); });

            // Overrides: the last one set wins, fired unchanged.
            if (p.standbySet) {
                cur = p.standbyCue;
                p.standbySet = false;
            }
            if (p.gotoPending) {
                cur = p.gotoCueIndex;
                p.gotoPending = false;
            }
            if (p.triggerCue != 0) {
                cur = p.triggerCue;
                p.triggerCue = 0;
            }
            p.currentCue = cur;

            // Landing on the cue the countdown was going to fire ends it.
            attempt(box, [&] {
                if (cur == countdown_.linkTarget()) countdown_.cancel();
            });

            moveMarker(cur, box);
            attempt(box, [&] { highlight(cur); });
            attempt(box, [&] { display_.showCueNumber(cueAt(cur).cueNumber); });

            // The modules, in their fixed order, each firing the cue.
            // A module's box runs events: a show opened, created or closed
            // meanwhile ends this GO there, since every later step would
            // fire or book a cue of the new show from the old one's choice.
            const std::uint64_t epoch = showEpoch_;
            const auto module = [&](auto&& fire) {
                if (epoch == showEpoch_) attempt(box, fire);
            };
            cuemodules::forEachFiring([&](const cuemodules::Row& m) {
                module([&] {
                    if (cuemodules::firesFor(m, cur)) m.fire(cur);
                });
            });
            if (epoch != showEpoch_) {
                writeLog("zel.cues", LogLevel::Warning,
                         QStringLiteral("GO ended early: the show was replaced while its events fired"));
                p.goBusy = false;
                return;
            }

            // The cue's own link countdown.
            attempt(box, [&] {
                const CueRecord& c = cueAt(cur);
                if (c.linkTime != 0) {
                    const int16_t target = c.linkTo != 0 ? c.linkTo : c.nextCue;
                    if (target == kEndOfChain) {
                        countdown_.dropTarget();
                        return;
                    }
                    countdown_.start(target, cur, std::llround(static_cast<double>(c.linkTime) * 1000.0),
                                     roundMs(static_cast<double>(c.linkTime) * 10.0));
                    display_.setLinkTimeText(LinkCountdown::linkTimeText(c.linkTime));
                } else if (countdown_.linkTarget() == 0) {
                    display_.setLinkTimeText(QStringLiteral("0"));
                }
            });

            attempt(box, [&] { display_.keepInSight(p.currentRow); });
            bookkeeping(box);
        }
    }

    attempt(box, [&] {
        if (processValues().opLogOn) cueops::opLog(cueops::cueLine("<GO> ", cur));
    });
    p.goBusy = false;
}

void GoEngine::moveMarker(int16_t cur, const FailureBox& box) {
    CuePositions& p = cuePositions();
    attempt(box, [&] { display_.setListRedraw(false); });
    attempt(box, [&] {
        display_.deselectRow(p.currentRow);
        display_.setMarker(p.currentRow, QString());
    });
    attempt(box, [&] { p.currentRow = cueAt(cur).listRow; });
    p.selectedCue = cur;
    attempt(box, [&] { display_.setMarker(p.currentRow, QStringLiteral(">")); });
}

// With showNextCue, the cue that comes after `cur` (its link, else its next
// cue, over jump-over cues); `cur` itself when only jump-over cues follow.
int16_t GoEngine::highlightedCue(int16_t cur) const {
    const CueRecord& c = cueAt(cur);
    int16_t cand = c.linkTo != 0 ? c.linkTo : c.nextCue;
    if (cand != kEndOfChain && cueAt(cand).jumpOver) {
        while (cueAt(cand).jumpOver && cueAt(cand).nextCue != kEndOfChain) cand = cueAt(cand).nextCue;
        if (cueAt(cand).jumpOver) cand = kEndOfChain;
    }
    return cand == kEndOfChain ? cur : cand;
}

// Highlights the cue that comes next (showNextCue), else the current row;
// selectedCue is left alone.
void GoEngine::highlight(int16_t cur) {
    const CuePositions& p = cuePositions();
    if (!settings().showNextCue) {
        display_.selectRow(p.currentRow);
        return;
    }
    const int16_t shown = highlightedCue(cur);
    display_.selectRow(shown == cur ? p.currentRow : cueAt(shown).listRow);
}

// The highlighted cue becomes the selected one, as a click on its row makes
// it: its number and (while no link counts down) its link time in the
// boxes, every module window showing it. Each step that fails tells the
// operator, as the click's steps do, and the next one runs.
void GoEngine::selectHighlighted() {
    CuePositions& p = cuePositions();
    const auto step = [](auto&& f, std::source_location where = std::source_location::current()) {
        cueops::attemptOrTell(f, cueops::kRowClickFailed, "Cuelist", where);
    };
    const int16_t cue = highlightedCue(p.currentCue);
    p.selectedCue = cue;
    step([&] {
        if (countdown_.linkTarget() != 0) return;
        const float seconds = cueAt(cue).linkTime;
        display_.setLinkTimeText(seconds != 0 ? LinkCountdown::linkTimeText(seconds) : QStringLiteral("0"));
    });
    step([&] { display_.showSelected(cue); });
    step([] { cuemodules::showSelected(); });
    step([&] { display_.updatecuestatus(); });
}

void GoEngine::bookkeeping(const FailureBox& box) {
    CuePositions& p = cuePositions();
    attempt(box, [&] { display_.updatecuestatus(); });
    attempt(box, [&] { display_.setListRedraw(true); });
    attempt(box, [&] { win<IextTrig>().updateTriglist(); });
    attempt(box, [&] { win<IWavPlayer>().Preload(); });
    attempt(box, [&] {
        if (settings().netmaster)
            win<Inetwork>().advance(QStringLiteral("Q") + cueAt(p.currentCue).cueNumber);
    });
    attempt(box, [&] {
        if (settings().showNextCue) {
            p.goBusy = false;
            selectHighlighted();
        } else {
            cuemodules::showSelected();
        }
    });
}

void GoEngine::snapshotCuePosition(int16_t n) {
    CuePositions& p = cuePositions();
    const FailureBox& box = kSnapshotFailed;

    p.goBusy = true;
    const int16_t old = p.currentCue;
    float leftMs = 0;
    attempt(box, [&] {
        const Snapshot& snap = show().snapshots.at(static_cast<std::size_t>(static_cast<uint16_t>(n)));
        p.currentCue = snap.cue;
        leftMs = snap.linkTime;
    });
    const int16_t cur = p.currentCue;
    attempt(box, [&] { countdown_.cancel(); });
    attempt(box, [&] { pushCueHistory(old); });
    p.standbySet = false;
    p.gotoPending = false;
    p.triggerCue = 0;

    moveMarker(cur, box);
    attempt(box, [&] { highlight(cur); });
    attempt(box, [&] { display_.showCueNumber(cueAt(cur).cueNumber); });

    // The count resumes with the time that was left when the snapshot was taken.
    attempt(box, [&] {
        if (leftMs == 0) {
            display_.setLinkTimeText(QStringLiteral("0"));
            return;
        }
        const CueRecord& c = cueAt(cur);
        const int16_t target = c.linkTo != 0 ? c.linkTo : c.nextCue;
        if (target == kEndOfChain) {
            countdown_.dropTarget();
            return;
        }
        display_.setLinkTimeText(LinkCountdown::linkTimeText(c.linkTime));
        countdown_.start(target, cur, std::llround(static_cast<double>(leftMs)),
                         roundMs(static_cast<double>(c.linkTime) * 10.0));
    });

    attempt(box, [&] { display_.keepInSight(p.currentRow); });
    bookkeeping(box);
    attempt(box, [&] {
        if (processValues().opLogOn) cueops::opLog(cueops::cueLine("<SNAPSHOT> ", cur));
    });
    p.goBusy = false;
}

void GoEngine::snapshotCueData(int16_t cue) {
    pass([&] { fireCueData(cue); });
}

void GoEngine::fireCueData(int16_t cue) {
    try {
        // Every module but the wave players.
        cuemodules::forEachFiring([&](const cuemodules::Row& m) {
            if (m.module != cuemodules::Module::wavePlayers && cuemodules::firesFor(m, cue)) m.fire(cue);
        });
    } catch (...) {
        logSkipped();
        // The first failure ends the firing, silently.
    }
}

}  // namespace zel
