/*
 * Registers the engine as a shared component under WindowId::WavPlayer, not as a window factory.
 */
#include "media/mediaengineregister.h"

#include "core/windowregistry.h"
#include "media/mediaplayer.h"

namespace zel {

void registerMediaEngine(WindowRegistry& reg) {
    reg.setComponent(WindowId::WavPlayer, [] { return std::make_shared<MediaPlayer>(); });
}

}  // namespace zel
