#include "cues/cuedelete.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/dsplayer.h"
#include "api/midicontrol.h"
#include "api/msc.h"
#include "api/wavplayer.h"
#include "api/exttrig.h"
#include "api/hotscene.h"
#include "api/midiseq.h"
#include "api/serial.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuerows.h"
#include "cues/linkcountdown.h"

#include <algorithm>
#include <stdexcept>

namespace zel::cues {

namespace {

// One step of the delete: a failure is reported and the delete goes on.
template <class F>
void step(F&& f) {
    try {
        f();
    } catch (...) {
        declarations::showError(QStringLiteral("clist Delete"), QStringLiteral("Failure in Cue delete"),
                                QStringLiteral("Delete Cue"));
    }
}

CueRecord& at(Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }

}  // namespace

QString timecodeKey(int16_t hours, int16_t mins, int16_t secs, int16_t frames) {
    QString key;
    for (int16_t v : {hours, mins, secs, frames}) key += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    return key;
}

void deleteCueData(int16_t cue, int16_t cueBefore, int16_t cueAfter, LinkCountdown* countdown) {
    Show& s = show();
    CuePositions& p = cuePositions();

    // Unlink; the cue keeps its own neighbours until its fields are cleared,
    // so the trigger lists can still move region bounds to them.
    step([&] {
        at(s, cueBefore).nextCue = at(s, cue).nextCue;
        if (cueAfter != kEndOfChain) at(s, cueAfter).prevCue = cueBefore;
    });

    // Events, module by module.
    step([&] {
        if (at(s, cue).mediaEvent != 0) win<IWavPlayer>().Clear_click();
    });
    step([&] {
        if (at(s, cue).midiEvent != 0) win<IMIDIControl>().DeleteAll();
    });
    step([&] {
        int16_t row = at(s, cue).wavRow;
        if (row != 0) win<IDSplayer>().killcue(row);
    });
    step([&] {
        if (at(s, cue).mscEvent != 0) win<IMSC>().DeleteAll();
    });
    step([&] {
        int16_t row = at(s, cue).seqRow;
        if (row != 0) win<ImidiSeq>().killcue(row);
    });
    step([&] {
        int16_t group = at(s, cue).serialEvent;
        if (group != 0) win<Iserial>().killcue(group);
    });

    // References elsewhere.
    step([&] {
        int16_t c = cue;
        win<Ihotscene>().deletecueassign(c);
    });
    step([&] {
        int16_t c = cue;
        win<IextTrig>().deletecueassign(c);
    });

    step([&] {
        CueRecord& c = at(s, cue);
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
    step([&] {
        const CueRecord& c = at(s, cue);
        if (c.trigType != 3) return;
        const QString key = timecodeKey(c.mtcHours, c.mtcMins, c.mtcSecs, c.mtcFrames);
        const int16_t* owner = s.tcDict.find(key);
        if (owner && *owner == cue) s.tcDict.remove(key);
    });

    step([&] {
        for (MidiTrigEntry& e : s.midiTrigMap) {
            if (e.pcCue == cue) e.pcCue = 0;
            if (e.noteCue == cue) e.noteCue = 0;
        }
    });

    // The act goes when no cue of the running order uses it any more.
    step([&] {
        const QString act = at(s, cue).act;
        if (act == QLatin1String(kFirstAct)) return;
        ChainWalker walker(s);
        for (int16_t c = walker.next(0); c != kEndOfChain; c = walker.next(c))
            if (at(s, c).act == act) return;
        if (s.actNames.exists(act)) s.actNames.remove(act);
    });

    step([&] {
        CueRecord& c = at(s, cue);
        c.mtcHours = c.mtcMins = c.mtcSecs = c.mtcFrames = 0;
        c.trigNote = 0;
        c.trigPC = 0;
        c.act = QStringLiteral("0");
        c.page.clear();
        c.dataOnly = false;
    });

    step([&] {
        for (CueRecord& c : s.cueList) {
            if (c.linkTo == cue) {
                c.linkTo = 0;
                c.linkTime = 0;
            }
        }
    });

    // History: every entry of the cue goes; the spare stays last.
    step([&] {
        std::vector<int16_t>& h = s.cueHistory;
        if (h.empty()) return;
        h.erase(std::remove(h.begin(), h.end() - 1, cue), h.end() - 1);
    });

    // The current cue is known by its slot: the row can be stale after a
    // drag, and a slot left current would be the start of the next GO.
    step([&] {
        if (p.currentCue != cue) return;
        p.currentCue = cueBefore;
        popCueHistory(s);
    });

    // Nothing may fire the freed slot later: a link countdown counting
    // towards it stops, snapshots taken on it lose their cue.
    step([&] {
        if (countdown && countdown->linkTarget() == cue) countdown->cancel();
    });
    step([&] {
        for (Snapshot& snap : s.snapshots) {
            if (snap.cue == cue) {
                snap.cue = 0;
                snap.linkTime = 0;
            }
        }
    });

    step([&] { freeSlot(s.freeCues, cue); });
}

void deleteEvent(int row, int16_t cue, const QString& description, bool waveRowBlue) {
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    const QString prefix = description.left(4);
    attempt([&] {
        int16_t c = cue;
        if (prefix == QLatin1String("-MID")) {
            win<IMIDIControl>().DeleteMIDIEvent(row, c);
        } else if (prefix == QLatin1String("-MSC")) {
            win<IMSC>().DeleteMSCEvent(row, c);
        } else if (prefix == QLatin1String("-MP:")) {
            win<IWavPlayer>().Clear_click();
        } else if (prefix == QLatin1String("-WAV")) {
            win<IDSplayer>().Clear_click();
        } else if (prefix == QLatin1String("Trig")) {
            declarations::msgBox(QStringLiteral("To remove trigger, double click on cue and select 'Manual'"),
                                 MsgIcon::Information, MsgButtons::OK, QStringLiteral("Remove Trigger"));
        } else if (prefix == QLatin1String("-SEQ")) {
            win<ImidiSeq>().cueDelete(description.mid(4, 1));
        } else if (prefix == QLatin1String("-SER")) {
            win<Iserial>().deleteQEvent(row, c);
        }
    });
    // With player names, a wave row reads "-" and the player's name.
    attempt([&] {
        if (!settings().useWaveNames || !waveRowBlue) return;
        const int colon = description.indexOf(QLatin1Char(':'));
        const QString name = description.mid(1, colon < 0 ? -1 : colon - 1);
        for (const QString& player : show().playerNames)
            if (player == name) win<IDSplayer>().Clear_click();
    });
}

}  // namespace zel::cues
