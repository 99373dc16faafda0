#pragma once
// Fixture for the media player: a show of cues in running order, fake media
// controls on virtual time, and the GO engine's calls as it makes them.

#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "fakes/expandedview.h"
#include "media/mediaplayer.h"
#include "platform/media/fakemedia.h"
#include "support/zeltest.h"

#include "support/qstringprint.h"

namespace zel::test {

class MediaTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<IExpandedView>();
        files = dynamic_cast<media::FakeMediaSystem*>(&platform().media());
        ASSERT_NE(files, nullptr);
        // A synchronous Open runs events while time passes, as its wait does.
        files->setWaitHandler([this](int64_t ms) { time().advance(ms); });
        player = dynamic_cast<MediaPlayer*>(reg().component(WindowId::WavPlayer));
        ASSERT_NE(player, nullptr);
    }

    // Appends a cue in running order; with a path it carries an entry of
    // that file (declared to the fake with the length).
    int16_t addCue(const QString& number, const QString& path = QString(), int64_t lengthMs = 0,
                   bool autoPlay = true) {
        Show& s = show();
        const int16_t slot = takeCueSlot(s);
        int16_t last = 0;
        while (cueAt(s, last).nextCue != kEndOfChain) last = cueAt(s, last).nextCue;
        CueRecord& c = cueAt(s, slot);
        c = CueRecord{};
        c.cueNumber = number;
        c.prevCue = last;
        c.nextCue = kEndOfChain;
        cueAt(s, last).nextCue = slot;
        if (!path.isEmpty()) {
            files->addFile(path, lengthMs);
            c.mediaEvent = takeMediaEventSlot(s);
            MediaEvent& e = entry(slot);
            e.title = path.section(u'/', -1);
            e.path = path;
            e.lengthMs = double(lengthMs);
            e.autoPlay = autoPlay;
        }
        return slot;
    }
    MediaEvent& entry(int16_t cue) {
        return show().mediaEvents.at(static_cast<std::size_t>(cueAt(show(), cue).mediaEvent));
    }
    // What GO does for the media player: the fired cue becomes current and
    // selected, its entry is fired, then the next cue's file is preloaded.
    void go(int16_t cue) {
        cuePositions().currentCue = cue;
        cuePositions().selectedCue = cue;
        if (cueAt(show(), cue).mediaEvent != 0) player->CueWave(cue);
        player->Preload();
    }
    // The show restart: stop, both controls closed and emptied, then the
    // header cue shown and the first cue preloaded.
    void restart() {
        player->stopwave();
        player->MMControl(1, QStringLiteral("Close"), QString());
        player->MMControl(2, QStringLiteral("Close"), QString());
        cuePositions().currentCue = 0;
        cuePositions().selectedCue = 0;
        player->SelWave();
        player->Preload();
    }
    // The commands since the last call, then forgotten.
    QStringList commands() {
        QStringList c = files->commands();
        files->commands().clear();
        return c;
    }

    media::FakeMediaSystem* files = nullptr;
    MediaPlayer* player = nullptr;
};

}  // namespace zel::test
