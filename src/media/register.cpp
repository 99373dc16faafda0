#include "media/register.h"

#include "core/windowregistry.h"
#include "media/mediaplayer.h"
#include "media/wavplayerview.h"

namespace zel {

void registerMedia(WindowRegistry& reg) {
    reg.setComponent(WindowId::WavPlayer, [] { return std::make_shared<MediaPlayer>(); });
    reg.setFactory(WindowId::WavPlayer, [] {
        return std::make_unique<WavPlayer>(dynamic_cast<MediaPlayer*>(registry().component(WindowId::WavPlayer)));
    });
}

}  // namespace zel
