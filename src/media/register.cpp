#include "media/register.h"

#include "core/windowregistry.h"
#include "media/mediaplayer.h"
#include "media/mediafilesview.h"
#include "media/validateview.h"
#include "media/wavplayerview.h"

namespace zel {

void registerMedia(WindowRegistry& reg) {
    reg.setComponent(WindowId::WavPlayer, [] { return std::make_shared<MediaPlayer>(); });
    reg.setFactory(WindowId::WavPlayer, [] {
        return std::make_unique<WavPlayer>(dynamic_cast<MediaPlayer*>(registry().component(WindowId::WavPlayer)));
    });
    reg.setFactory(WindowId::validatemedia, [] { return std::make_unique<validatemedia>(); });
    reg.setFactory(WindowId::mediafiles, [] { return std::make_unique<mediafiles>(); });
}

}  // namespace zel
