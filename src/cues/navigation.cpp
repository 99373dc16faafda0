// The cue list's operations that fire a cue without the full GO (send only,
// send current), step back (previous cue) and steer the running position
// (standby, next act, restart).
#include "api/comments.h"
#include "api/dsplayer.h"
#include "api/midicontrol.h"
#include "api/msc.h"
#include "api/wavplayer.h"
#include "api/exttrig.h"
#include "api/midiseq.h"
#include "api/network.h"
#include "api/serial.h"
#include "api/soundengine.h"
#include "core/win.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/clist.h"
#include "cues/clistdisplay.h"
#include "cues/cueops.h"
#include "cues/goengine.h"
#include "cues/linkcountdown.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

namespace zel {

using cueops::cueLine;
using cueops::opLog;

namespace {

// The key of a cue's row ("Q" and its number), which the slaves know it by.
QString cueRowKey(const clist& list, int16_t rowNumber) {
    const QTreeWidgetItem* item = list.row(rowNumber);
    // A missing row throws instead of giving an empty key: fireOnly then ends its firing, and
    // backStep shows its error message.
    if (!item) throw std::out_of_range("no such row in the cue list");
    return list.rowKey(item);
}

}  // namespace

void clist::sendOnly(int16_t cue) {
    goEngine().pass([&] { fireOnly(cue); });
}

void clist::SendCurrent() {
    goEngine().pass([&] { fireCurrent(); });
}

void clist::cueback() {
    goEngine().pass([&] { backStep(); });
}

// The modules are called without a cue, so the one to fire is handed to them through selectedCue.
// The old selection is put back after the catch block, so a failed firing restores it too.
void clist::fireOnly(int16_t cue) {
    CuePositions& p = cuePositions();
    const int16_t saved = p.selectedCue;
    p.selectedCue = cue;
    try {
        if (win<ISoundEngine>().dsAvailable() && cueAt(cue).wavRow != 0) {
            win<IDSplayer>().cuePlay();
            cueops::refreshOverview();
            cueops::refreshMixer();
        }
        if (cueAt(cue).mediaEvent != 0) win<IWavPlayer>().CueWave();
        if (cueAt(cue).midiEvent != 0) win<IMIDIControl>().CueMIDI();
        if (cueAt(cue).seqRow != 0) win<ImidiSeq>().cuePlay();
        if (cueAt(cue).mscEvent != 0) win<IMSC>().CueMSC();
        if (cueAt(cue).serialEvent != 0) win<Iserial>().cueSerial();
        // The slaves are told last, so a failure in an earlier module means they hear nothing of
        // this cue.
        if (settings().netmaster)
            win<Inetwork>().advanceDataOnly(cueRowKey(*this, cueAt(cue).listRow));
    } catch (...) {
        logSkipped();
        // The first failure ends the firing, silently.
    }
    p.selectedCue = saved;
    // Comes after the selection is restored, so the overview and mixer are refreshed for the
    // operator's own selection again.
    attempt([] { cueops::refreshOverview(); });
    attempt([] { cueops::refreshMixer(); });
}

// Fires the selected cue, which need not be currentCue, and moves no position. Unlike in fireOnly,
// each module has its own attempt, so a failing MIDI event does not hold back the serial one.
// Nothing is sent to the slaves here.
void clist::fireCurrent() {
    const CuePositions& p = cuePositions();
    attempt([&] {
        if (win<ISoundEngine>().dsAvailable() && cueAt(p.selectedCue).wavRow != 0)
            win<IDSplayer>().cuePlay();
    });
    attempt([&] {
        if (cueAt(p.selectedCue).mediaEvent != 0) win<IWavPlayer>().CueWave();
    });
    attempt([&] {
        if (cueAt(p.selectedCue).midiEvent != 0) win<IMIDIControl>().CueMIDI();
    });
    attempt([&] {
        if (cueAt(p.selectedCue).seqRow != 0) win<ImidiSeq>().cuePlay();
    });
    attempt([&] {
        if (cueAt(p.selectedCue).mscEvent != 0) win<IMSC>().CueMSC();
    });
    attempt([&] {
        if (cueAt(p.selectedCue).serialEvent != 0) win<Iserial>().cueSerial();
    });
    attempt([] { win<IComments>().UpdateComments(); });
    attempt([] { win<IWavPlayer>().Preload(); });
    attempt([] {
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().updatedsplayer();
    });
    attempt([] { cueops::refreshMixer(); });
    attempt([&] { opLog(cueLine("<SEND> ", p.selectedCue)); });
}

void clist::backStep() {
    CuePositions& p = cuePositions();
    ClistDisplay display(*this);
    // Whatever way back ends, the row click works again afterwards: a back
    // that failed half-way must not leave the list deaf to row clicks.
    struct NotBusy {
        // Declared before the try, it is destroyed after the catch block as well. A local struct
        // cannot use the function's variable p, hence the fresh call.
        ~NotBusy() { cuePositions().goBusy = false; }
    } notBusy;
    try {
        goEngine().countdown().cancel();
        p.goBusy = true;
        // Kept because currentCue moves on below, while backcue at the end still needs the cue
        // that was left.
        const int16_t leaving = p.currentCue;

        // On the header, numbered 0.00, there is nothing to step back to: the history stays
        // untouched, but the events and displays below still run for it.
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
        // Must come before CueMIDI and CueMSC, which get no cue passed to them.
        p.selectedCue = p.currentCue;

        // The MIDI and show control events of the cue now current go out
        // again; its players, media, sequences and serial do not fire.
        win<IMIDIControl>().CueMIDI();
        win<IMSC>().CueMSC();
        if (settings().netmaster) win<Inetwork>().advance(cueRowKey(*this, p.currentRow));

        const float seconds = cueAt(p.currentCue).linkTime;
        linktime->setText(seconds != 0 ? LinkCountdown::linkTimeText(seconds) : QStringLiteral("0"));
        updatecuestatus();
        p.selectedCue = p.currentCue;
        display.setLinkProgress(linkprog->maximum(), 0);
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
        // NotBusy would lower the flag only after showError has returned, so it is lowered here
        // first.
        p.goBusy = false;
        attempt([] {
            declarations::showError(QStringLiteral("clist cueback"), QStringLiteral("Return to Previous cue Failed"),
                                    QStringLiteral("Cue Return"));
        });
    }
}

// Works as a toggle on the selected cue. With the standby on cue 5 and cue 5 selected, it is only
// cleared; with cue 8 selected, cue 5 loses its mark and cue 8 gets it. A cleared row that is also
// the current one gets its ">" back.
void clist::Standbycue() {
    CuePositions& p = cuePositions();
    ClistDisplay display(*this);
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
    attempt([&] { updatecuestatus(); });
}

// Fires the first later cue whose act differs from the current one's: if the current act is 1 and
// the cues after it have acts 1, 1, 2, the third is fired. The search follows nextCue, not links,
// and without another act nothing happens.
void clist::nextAct() {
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

// Nearly every step has its own attempt, so one module that fails does not keep the rest from
// being reset.
void clist::RestartShow() {
    CuePositions& p = cuePositions();
    ClistDisplay display(*this);
    attempt([&] { goEngine().countdown().stop(); });
    // The position goes back to the header, cue 0 in row 1, before UpdateCuelist rebuilds the
    // rows.
    p.standbySet = false;
    p.currentCue = 0;
    p.currentRow = 1;
    attempt([] { resetCueHistory(); });
    attempt([&] { UpdateCuelist(); });
    p.selectedCue = 0;
    attempt([] {
        // Counting starts at 1, so slot 0 is left as it is.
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
        // If cues 3 and 4 are jump-over and 5 is not, a start at 3 ends at 5. If 5 is jump-over
        // too and the last cue, the loop stops on it and the next line turns it into kEndOfChain,
        // which selects the header's row.
        if (cand != kEndOfChain && cueAt(cand).jumpOver) {
            while (cueAt(cand).jumpOver && cueAt(cand).nextCue != kEndOfChain) cand = cueAt(cand).nextCue;
            if (cueAt(cand).jumpOver) cand = kEndOfChain;
        }
        display.selectRow(cand == kEndOfChain ? p.currentRow : cueAt(cand).listRow);
        p.goBusy = true;
        // The inner attempt lets the line below lower goBusy even when the click fails.
        attempt([&] { cuelistlv_ItemClick(cuelistlv->currentItem()); });
        p.goBusy = false;
    });
    // Comes after the simulated click, so any text the click put in these fields is overwritten.
    attempt([&] {
        currentcue->setText(QStringLiteral("0.00"));
        SelectedCue->setText(QStringLiteral("0.00"));
        linktime->setText(QStringLiteral("0"));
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
    attempt([] { win<IComments>().UpdateComments(); });
    attempt([] { win<IWavPlayer>().SelWave(); });
    attempt([] { win<IMIDIControl>().UpdateMIDI(); });
    attempt([] { win<IWavPlayer>().Preload(); });
    attempt([] {
        if (win<ISoundEngine>().dsAvailable()) win<IDSplayer>().updatedsplayer();
    });
    attempt([] { win<IMSC>().updatemsc(); });
    attempt([] { win<ImidiSeq>().updateSeqView(); });
    attempt([] { win<Iserial>().updateSerial(); });
    attempt([&] { updatecuestatus(); });
    attempt([] {
        // This return leaves only the lambda; the restart goes on.
        if (registry().windowShown(WindowId::clist)) return;
        showCueList();
    });
    attempt([&] {
        // With a modal dialog open, the focus stays where it is.
        if (!registry().modalOpen) cuelistlv->setFocus();
    });
    attempt([] {
        if (settings().netmaster) win<Inetwork>().restartcue();
    });
    attempt([] { opLog(QStringLiteral("<RESTART>")); });
}

}  // namespace zel
