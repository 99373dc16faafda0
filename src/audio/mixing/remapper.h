#pragma once
// The Device & Buss Remapper's operations without its widgets: preparing the
// lists for the show just read, mapping, unmapping, renaming and Done!.

#include "audio/mixing/remap.h"

namespace zel {

class BussRemapper {
public:
    remap::Lists lists;
    // Done! has completed; false at every preparation.
    bool doneAccepted = false;

    // Fills, greys, numbers and colours the lists from newBussTable; each
    // step runs even when the one before it failed.
    void mapTest();
    // "<<" or a double-click on a target (positions from 0; -1 for none).
    void addDevice(int row, int target);
    // ">>".
    void remDevice(int row);
    // Done!: true when the mapping was accepted and the window may close.
    // Without a sound device on this machine it keeps the show's busses.
    bool done();
};

}  // namespace zel
