/*
 * Keeps one table of how each module detects its event in a cue record, fires it and shows the
 * selected cue. Firing code asks firesFor before calling a row's fire, while showSelected walks
 * the same rows to redraw the modules. Both consult the sound engine only for rows marked as
 * needing it.
 */
#include "cues/engine/cuemodules.h"

#include "api/icomments.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imidiseq.h"
#include "api/imsc.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "api/iwavplayer.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cueops.h"

namespace zel::cuemodules {

// Built on the first call and shared afterwards. The two number columns each use 0 to 6 once and
// are independent of row order: wave players come first here but hold 3 and 4. The comments row
// has no event test and no fire function, so it must not reach firesFor.
const std::array<Row, kModules>& rows() {
    // clang-format off
    static const std::array<Row, kModules> table{{
        //  module            has an event                                           fires                                                  shows the selected cue                     sound  show delete
        {Module::wavePlayers, [](const CueRecord& c) { return c.wavRow != 0; },      [](int16_t cue) { win<IDSplayer>().cuePlay(cue); },    [] { win<IDSplayer>().updatedsplayer(); }, true,  3,   4},
        {Module::media,       [](const CueRecord& c) { return c.mediaEvent != 0; },  [](int16_t cue) { win<IWavPlayer>().CueWave(cue); },   [] { win<IWavPlayer>().SelWave(); },       false, 1,   1},
        {Module::midi,        [](const CueRecord& c) { return c.midiEvent != 0; },   [](int16_t cue) { win<IMIDIControl>().CueMIDI(cue); }, [] { win<IMIDIControl>().UpdateMIDI(); },  false, 2,   0},
        {Module::sequences,   [](const CueRecord& c) { return c.seqRow != 0; },      [](int16_t cue) { win<ImidiSeq>().cuePlay(cue); },     [] { win<ImidiSeq>().updateSeqView(); },   false, 5,   5},
        {Module::showControl, [](const CueRecord& c) { return c.mscEvent != 0; },    [](int16_t cue) { win<IMSC>().CueMSC(cue); },          [] { win<IMSC>().updatemsc(); },           false, 4,   3},
        {Module::serial,      [](const CueRecord& c) { return c.serialEvent != 0; }, [](int16_t cue) { win<Iserial>().cueSerial(cue); },    [] { win<Iserial>().updateSerial(); },     false, 6,   6},
        {Module::comments,    nullptr,                                               nullptr,                                               [] { win<IComments>().UpdateComments(); }, false, 0,   2},
    }};
    // clang-format on
    return table;
}

bool soundAvailable() { return win<ISoundEngine>().dsAvailable(); }

void showSelected() {
    forEachShowing(ShowOrder::refresh, [](const Row& m) {
        const bool shown = !m.needsSound || soundAvailable();
        if (shown) m.show();
        // Without sound the wave players and the overview are skipped, but the mixer is still
        // refreshed.
        if (m.module == Module::wavePlayers) {
            if (shown) cueops::refreshOverview();
            cueops::refreshMixer();
        }
    });
}

// With no sound, a cue whose wavRow is 5 gives false for the wave players, while its midiEvent of
// 5 still gives true for MIDI.
bool firesFor(const Row& row, int16_t cue) {
    if (row.needsSound && !soundAvailable()) return false;
    return row.hasEvent(cueAt(cue));
}

}  // namespace zel::cuemodules
