/*
 * Resets by assigning default-constructed values through the accessors, so references already held
 * to those process-wide objects stay valid.
 */
#include "cues/cuesreset.h"

#include "core/processstate.h"
#include "cues/clisthooks.h"
#include "cues/cuemove.h"
#include "cues/editstate.h"

namespace zel::cues {

void registerProcessReset() {
    addProcessReset("cues", [] {
        dragState() = DragState{};
        editState() = EditState{};
        clistHooks() = ClistHooks{};
    });
}

}  // namespace zel::cues
