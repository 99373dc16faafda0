#include "cues/engine/cuedelete.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imsc.h"
#include "api/iwavplayer.h"
#include "api/iexttrig.h"
#include "api/ihotscene.h"
#include "api/imidiseq.h"
#include "api/iserial.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/linkcountdown.h"

#include <algorithm>
#include <stdexcept>

namespace zel::cues {

void deleteStep(const std::function<void()>& step, std::source_location where) {
    attempt(step,
            [] {
                declarations::showError(QStringLiteral("clist Delete"), QStringLiteral("Failure in Cue delete"),
                                        QStringLiteral("Delete Cue"));
            },
            where);
}

void deleteCueData(int16_t cue, int16_t cueBefore, int16_t cueAfter, LinkCountdown* countdown) {
    Show& s = show();
    CuePositions& p = cuePositions();

    // Unlink; the cue keeps its own neighbours until its fields are cleared,
    // so the trigger lists can still move region bounds to them.
    deleteStep([&] {
        cueAt(s, cueBefore).nextCue = cueAt(s, cue).nextCue;
        if (cueAfter != kEndOfChain) cueAt(s, cueAfter).prevCue = cueBefore;
    });

    // Events, module by module.
    deleteStep([&] {
        if (cueAt(s, cue).mediaEvent != 0) win<IWavPlayer>().Clear_click();
    });
    deleteStep([&] {
        if (cueAt(s, cue).midiEvent != 0) win<IMIDIControl>().DeleteAll();
    });
    deleteStep([&] {
        int16_t row = cueAt(s, cue).wavRow;
        if (row != 0) win<IDSplayer>().killcue(row);
    });
    deleteStep([&] {
        if (cueAt(s, cue).mscEvent != 0) win<IMSC>().DeleteAll();
    });
    deleteStep([&] {
        int16_t row = cueAt(s, cue).seqRow;
        if (row != 0) win<ImidiSeq>().killcue(row);
    });
    deleteStep([&] {
        int16_t group = cueAt(s, cue).serialEvent;
        if (group != 0) win<Iserial>().killcue(group);
    });

    // References elsewhere: the show's tables let go of the cue here, so a
    // hot button or trigger-list entry cannot fire whatever reuses the slot
    // even when its window was never opened; the windows then redraw.
    deleteStep([&] { unassignHotButtonsOf(s, cue); });
    deleteStep([&] {
        int16_t c = cue;
        win<Ihotscene>().deletecueassign(c);
    });
    deleteStep([&] {
        const CueRecord& c = cueAt(s, cue);
        dropTrigListReferences(s, cue, c.prevCue, c.nextCue == kEndOfChain ? c.prevCue : c.nextCue);
    });
    deleteStep([&] {
        int16_t c = cue;
        win<IextTrig>().deletecueassign(c);
    });

    deleteStep([&] {
        CueRecord& c = cueAt(s, cue);
        c.cueNumber = QString::fromLatin1(kDeletedCueNumber);
        c.description.clear();
        c.linkTo = 0;
        c.linkTime = 0;
        c.nextCue = kDeletedNextCue;
        c.prevCue = 0;
        c.notes.clear();
        c.mediaEvent = 0;
        c.midiEvent = 0;
        c.wavRow = 0;
        c.mscEvent = 0;
        c.seqRow = 0;
        c.colour = 0;
        c.serialEvent = 0;
    });

    // Timecode trigger. A key another cue holds (a show may carry two cues
    // on one timecode, of which the table keeps the first) stays that cue's.
    deleteStep([&] {
        const CueRecord& c = cueAt(s, cue);
        if (c.trigType != 3) return;
        const QString key = timecodeKey(c);
        const int16_t* owner = s.tcDict.find(key);
        if (owner && *owner == cue) s.tcDict.remove(key);
    });

    deleteStep([&] {
        for (MidiTrigEntry& e : s.midiTrigMap) {
            if (e.pcCue == cue) e.pcCue = 0;
            if (e.noteCue == cue) e.noteCue = 0;
        }
    });

    // The act goes when no cue of the running order uses it any more.
    deleteStep([&] {
        const QString act = cueAt(s, cue).act;
        if (act == QLatin1String(kFirstAct)) return;
        ChainWalker walker(s);
        for (int16_t c = walker.next(0); c != kEndOfChain; c = walker.next(c))
            if (cueAt(s, c).act == act) return;
        if (s.actNames.exists(act)) s.actNames.remove(act);
    });

    deleteStep([&] {
        CueRecord& c = cueAt(s, cue);
        c.mtcHours = c.mtcMins = c.mtcSecs = c.mtcFrames = 0;
        c.trigNote = 0;
        c.trigPC = 0;
        c.act = QStringLiteral("0");
        c.page.clear();
        c.dataOnly = false;
    });

    deleteStep([&] {
        for (CueRecord& c : s.cueList) {
            if (c.linkTo == cue) {
                c.linkTo = 0;
                c.linkTime = 0;
            }
        }
    });

    // History: every entry of the cue goes; the spare stays last.
    deleteStep([&] {
        std::vector<int16_t>& h = s.cueHistory;
        if (h.empty()) return;
        h.erase(std::remove(h.begin(), h.end() - 1, cue), h.end() - 1);
    });

    // The current cue is known by its slot: the row can be stale after a
    // drag, and a slot left current would be the start of the next GO.
    deleteStep([&] {
        if (p.currentCue != cue) return;
        p.currentCue = cueBefore;
        popCueHistory(s);
    });

    // Nothing may fire the freed slot later: a link countdown counting
    // towards it stops, snapshots taken on it lose their cue.
    deleteStep([&] {
        if (countdown && countdown->linkTarget() == cue) countdown->cancel();
    });
    deleteStep([&] {
        for (Snapshot& snap : s.snapshots) {
            if (snap.cue == cue) {
                snap.cue = 0;
                snap.linkTime = 0;
            }
        }
    });

    deleteStep([&] { freeSlot(s.freeCues, cue); });
}

void deleteEvent(int16_t cue, EventKind kind, int number) {
    attempt([&] {
        int16_t c = cue;
        switch (kind) {
        case EventKind::Midi: win<IMIDIControl>().DeleteMIDIEvent(number, c); break;
        case EventKind::ShowControl: win<IMSC>().DeleteMSCEvent(number, c); break;
        case EventKind::Media: win<IWavPlayer>().Clear_click(); break;
        case EventKind::Wave:
            // The player the row shows becomes the window's player, whose event goes.
            win<IDSplayer>().dslistselect(static_cast<int16_t>(number));
            win<IDSplayer>().Clear_click();
            break;
        case EventKind::Trigger:
            declarations::msgBox(QStringLiteral("To remove trigger, double click on cue and select 'Manual'"),
                                 MsgIcon::Information, MsgButtons::OK, QStringLiteral("Remove Trigger"));
            break;
        case EventKind::Sequence: win<ImidiSeq>().cueDelete(QString::number(number)); break;
        case EventKind::Serial: win<Iserial>().deleteQEvent(number, c); break;
        case EventKind::None: break;
        }
    });
}

}  // namespace zel::cues
