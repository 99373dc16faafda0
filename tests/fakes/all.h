#pragma once
// Every recording fake, for fixtures that watch many windows.
#include "fakes/fakes.h"
#include "fakes/bussremap.h"
#include "fakes/buttonbox.h"
#include "fakes/clist.h"
#include "fakes/clocktrigger.h"
#include "fakes/comments.h"
#include "fakes/dslist.h"
#include "fakes/dsmixer.h"
#include "fakes/dsplayer.h"
#include "fakes/edit.h"
#include "fakes/expandedview.h"
#include "fakes/exttrig.h"
#include "fakes/hotscene.h"
#include "fakes/midicontrol.h"
#include "fakes/midiin.h"
#include "fakes/midimonitor.h"
#include "fakes/midimapper.h"
#include "fakes/midiout.h"
#include "fakes/midiseq.h"
#include "fakes/msc.h"
#include "fakes/network.h"
#include "fakes/seqdiag.h"
#include "fakes/seqedit.h"
#include "fakes/seqmanager.h"
#include "fakes/operationslog.h"
#include "fakes/serial.h"
#include "fakes/settingsdialog.h"
#include "fakes/snapshot.h"
#include "fakes/soundengine.h"
#include "fakes/timecode.h"
#include "fakes/tonegenerator.h"
#include "fakes/validatemedia.h"
#include "fakes/wavedisplay.h"
#include "fakes/wavplayer.h"
#include "fakes/zel.h"
#include "fakes/zoneexplorer.h"

namespace zel::test {

// The module windows the cue list and the GO engine call (sound engine,
// players, MIDI, show control, serial, network, trigger lists, notepad, hot
// cues, log), as recording fakes. The sound engine answers that it has no
// device until the test says otherwise (of<ISoundEngine>().available).
// realNotepad: the notepad is the real window, not its fake.
inline void useModuleFakes(Fakes& fakes, bool realNotepad = false) {
    fakes.use<ISoundEngine>();
    fakes.use<IDSplayer>();
    fakes.use<IWavPlayer>();
    fakes.use<IMIDIControl>();
    fakes.use<ImidiSeq>();
    fakes.use<IMSC>();
    fakes.use<Iserial>();
    fakes.use<IextTrig>();
    fakes.use<Inetwork>();
    fakes.use<IoperationsLog>();
    if (!realNotepad) fakes.use<IComments>();
    fakes.use<Imidiout>();
    fakes.use<Ihotscene>();
}

}  // namespace zel::test
