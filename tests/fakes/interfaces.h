#pragma once
// Every interface of api/, for the fakes' stand-ins.
#include "fakes/all.h"

namespace zel::test {

template <class... I>
struct Interfaces {};

// Every interface of api/ with the window it is bound to. An interface
// missing here leaves its id a plain QuietWindow (or, without a tool window,
// unregistered), and win<I>() fails with WindowMismatch.
using AllInterfaces =
    Interfaces<IbussRemap, IButtonBox, Iclist, IclockTrigger, IComments, Idslist, IDSMixer, IDSplayer, IEdit,
               IExpandedView, IextTrig, Ihotscene, Imediafiles, IMIDIControl, Imidiin, IMIDIMapper, ImidiMonitor,
               Imidiout, ImidiSeq, IMSC, Inetwork, IoperationsLog, Iserial, ISettingsDialog, Isnapshot,
               ISoundEngine, Itimecode, ItoneGenerator, Ivalidatemedia, IwaveDisplay, IWavPlayer, IZel,
               ISeqEdit, IseqDiag, IzoneExplorer, IseqManager>;

}  // namespace zel::test
