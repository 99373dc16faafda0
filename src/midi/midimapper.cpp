/*
 * Spreads the show's flat list of channel descriptions over two per-port arrays counted from 1,
 * and on a refresh does so before closing the setup window.
 */
#include "midi/midimapper.h"

#include "core/attempt.h"
#include "core/windowregistry.h"

namespace zel {

void copyChannelNames(Show& s) {
    // Channel 1 takes flat entries 0 and 16, channel 16 entries 15 and 31; slot 0 of both copies
    // is left alone.
    for (int n = 1; n <= kMidiChannelCount; ++n) {
        s.channelNamesA[static_cast<std::size_t>(n)] = s.midiChannelNames[static_cast<std::size_t>(n - 1)];
        s.channelNamesB[static_cast<std::size_t>(n)] =
            s.midiChannelNames[static_cast<std::size_t>(kMidiChannelCount + n - 1)];
    }
}

void MIDIMapperEngine::UpdateMIDINames() {
    attempt([] { copyChannelNames(show()); });
    // Unaccepted edits are lost; the window's unload unfreezes the others.
    attempt([] {
        if (registry().windowLoaded(WindowId::MIDIMapper)) registry().unloadWindow(WindowId::MIDIMapper);
    });
}

}  // namespace zel
