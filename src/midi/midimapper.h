#pragma once
// The channel descriptions' operations that run whether or not the MIDI
// Channel Setup window is open: the indexed copies of the descriptions, and
// the refresh after a show was opened, which closes the window (its edits
// belong to the show that was replaced).

#include "api/component.h"
#include "api/imidimapper.h"
#include "core/show.h"

#include <QObject>

namespace zel {

// channelNamesA(n) and channelNamesB(n), n = 1..16, from midiChannelNames.
void copyChannelNames(Show& s);

class MIDIMapperEngine : public QObject, public Component, public IMIDIMapper {
    Q_OBJECT
public:
    void UpdateMIDINames() override;
};

}  // namespace zel
