/*
 * Turns an action and its one integer into a single call on the cue list, the player or the
 * external trigger. What the integer means depends on the action: a cue slot, a trigger list,
 * seconds, a flag, or nothing where the action ignores it.
 */
#include "core/operatoractions.h"

#include "api/iclist.h"
#include "api/idsplayer.h"
#include "api/iexttrig.h"
#include "core/positions.h"
#include "core/win.h"

#include <stdexcept>

namespace zel {

void perform(OperatorAction action, int argument) {
    // Narrowed once for the actions that take a slot or a list number, which must therefore fit 16
    // bits: 65537 would arrive as 1. The fade and the previews read the full argument.
    const auto cue = static_cast<int16_t>(argument);
    switch (action) {
    case OperatorAction::go: win<Iclist>().cueadvance(); return;
    case OperatorAction::stop: win<Iclist>().pressStop(); return;
    case OperatorAction::back: win<Iclist>().pressBack(); return;
    case OperatorAction::previousCue: win<Iclist>().cueback(); return;
    case OperatorAction::standbyPrev: win<Iclist>().highlightPrev(true); return;
    case OperatorAction::standbyNext: win<Iclist>().highlightNext(true); return;
    case OperatorAction::previewPrev: win<Iclist>().highlightPrev(argument != 0); return;
    case OperatorAction::previewNext: win<Iclist>().highlightNext(argument != 0); return;
    case OperatorAction::restart: win<Iclist>().RestartShow(); return;
    case OperatorAction::sendCurrent: win<Iclist>().SendCurrent(); return;
    case OperatorAction::nextAct: win<Iclist>().nextAct(); return;
    case OperatorAction::goToCue: win<Iclist>().fireCue(cue, FireHow::goTo); return;
    case OperatorAction::triggerCue: win<Iclist>().fireCue(cue, FireHow::trigger); return;
    case OperatorAction::sendCue: win<Iclist>().fireCue(cue, FireHow::dataOnly); return;
    case OperatorAction::pauseAll: win<IDSplayer>().pauseAll(); return;
    case OperatorAction::resumeAll: win<IDSplayer>().resumeAll(); return;
    case OperatorAction::rewindAll: win<IDSplayer>().searchBack(); return;
    case OperatorAction::forwardAll: win<IDSplayer>().searchforward(); return;
    case OperatorAction::stopSearch: win<IDSplayer>().StopSearch(); return;
    case OperatorAction::fadeAll: win<IDSplayer>().fadeAllAudio(argument); return;
    case OperatorAction::triggerList: win<IextTrig>().fireTrigger(cue); return;
    // The slot is read when the action runs, so the argument plays no part.
    case OperatorAction::goSelected: win<Iclist>().fireCue(cuePositions().selectedCue, FireHow::goTo); return;
    }
    // Each case returns, so only a value outside the enumerators gets here.
    throw std::invalid_argument("no such operator action");
}

}  // namespace zel
