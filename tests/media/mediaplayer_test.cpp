// The media player engine on fake media controls: the pair of controls and
// their alternation, what GO plays, and the calls that wait behind a box.

#include "media/mediatest.h"

#include <QCoreApplication>
#include <functional>

namespace zel::test {
namespace {

using Engine = MediaTest;

TEST_F(Engine, ThreeAutoplayCuesAlternateBetweenTheControls) {
    const int16_t c1 = addCue("1", "/show/a.wav", 3000), c2 = addCue("2", "/show/b.wav", 4000);
    addCue("3", "/show/c.wav", 5000);
    restart();
    EXPECT_EQ(commands(), (QStringList{"1:Close", "2:Close", "1:Close", "1:Open /show/a.wav"}));
    go(c1);
    EXPECT_EQ(commands(), (QStringList{"1:Play", "2:Close", "2:Open /show/b.wav"}));
    EXPECT_TRUE(player->playflag1);
    go(c2);
    EXPECT_EQ(commands(), (QStringList{"1:Stop", "2:Play", "1:Close", "1:Open /show/c.wav"}));
    EXPECT_FALSE(player->playflag1);
    EXPECT_TRUE(player->playflag2);
    EXPECT_EQ(player->display().playingBox, "b.wav");
    EXPECT_TRUE(player->displayTickRunning());
}

TEST_F(Engine, TheSameFileTwiceRewindsWithoutReopening) {
    const int16_t c1 = addCue("1", "/show/a.wav", 3000), c2 = addCue("2", "/show/a.wav", 3000);
    restart();
    go(c1);
    time().advance(1200);
    commands();
    go(c2);
    EXPECT_EQ(commands(), (QStringList{"1:Stop", "1:Prev", "1:Play"}));
    EXPECT_EQ(player->control(1).position(), 0);
}

// Which cue's file the preload opens, and in which control.
TEST_F(Engine, PreloadChoosesLinkTargetStandbyOrNothing) {
    struct Case {
        const char* name;
        std::function<void(int16_t c[5])> setup;
        QStringList expected;
    };
    const Case cases[] = {
        {"next cue", [](int16_t*) {}, {"1:Close", "1:Open /b.wav"}},
        {"link target", [](int16_t* c) { cueAt(show(), c[1]).linkTo = c[3]; }, {"1:Close", "1:Open /c.wav"}},
        {"standby over link, beside the current file",
         [](int16_t* c) {
             cueAt(show(), c[1]).linkTo = c[3];
             cuePositions().standbySet = true;
             cuePositions().standbyCue = c[4];
         },
         {"2:Close", "2:Open /d.wav"}},
        {"end of the list", [](int16_t* c) { cuePositions().currentCue = c[4]; }, {}},
        {"next cue without an entry",
         [](int16_t* c) { show().cueList.at(static_cast<std::size_t>(c[2])).mediaEvent = 0; }, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        show() = Show{};
        cuePositions() = CuePositions{};
        player->buff1filled = false;
        player->MMControl(1, "Close", "");
        player->MMControl(2, "Close", "");
        int16_t c[5] = {0, addCue("1", "/a.wav", 1000), addCue("2", "/b.wav", 1000), addCue("3", "/c.wav", 1000),
                        addCue("4", "/d.wav", 1000)};
        entry(c[1]).inControl1 = true;
        cuePositions().currentCue = c[1];
        k.setup(c);
        commands();
        player->Preload();
        EXPECT_EQ(commands(), k.expected);
        cuePositions().standbySet = false;
    }
}

TEST_F(Engine, AnEntryItsControlDoesNotHoldIsReopenedBeforeItPlays) {
    const int16_t c1 = addCue("1", "/a.wav", 3000);
    addCue("2", "/b.wav", 3000);
    const int16_t c3 = addCue("3", "/c.wav", 3000);
    restart();
    go(c1);
    commands();
    go(c3);  // a goto past cue 2, whose file the second control holds
    EXPECT_EQ(commands(), (QStringList{"1:Stop", "2:Close", "2:Open /c.wav", "2:Play"}));
    EXPECT_FALSE(player->control(2).wait());
}

TEST_F(Engine, AnEntryWithoutAutoplayStopsPlaybackOnlyWithCancelOnNextCue) {
    for (bool cueStop : {false, true}) {
        SCOPED_TRACE(cueStop);
        show() = Show{};
        player->stopwave();
        settings().optionsCueStop = cueStop;
        const int16_t c1 = addCue("1", "/a.wav", 3000), c2 = addCue("2", "/b.wav", 4000, false);
        restart();
        go(c1);
        go(c2);
        EXPECT_EQ(player->playflag1 || player->playflag2, !cueStop);
        EXPECT_FALSE(player->display().autoplay);
        EXPECT_EQ(player->display().fileBox, "b.wav");
        EXPECT_EQ(player->display().playingBox, cueStop ? "<No File Playing>" : "b.wav");
        EXPECT_TRUE(entry(c1).autoPlay);  // unchecking the box wrote only the fired cue's entry
    }
}

// A cue's data sent while another cue is selected: the sent entry plays as
// its own autoplay says, and the file and autoplay boxes, which belong to
// the selected cue, neither change nor write into the selected cue's entry.
TEST_F(Engine, ACueSentWhileAnotherIsSelectedLeavesTheSelectedCuesBoxesAndEntry) {
    for (bool sentPlays : {false, true}) {
        SCOPED_TRACE(sentPlays);
        show() = Show{};
        player->stopwave();
        const int16_t selected = addCue("1", "/a.wav", 3000, !sentPlays);
        const int16_t sent = addCue("2", "/b.wav", 4000, sentPlays);
        restart();
        cuePositions().selectedCue = selected;
        player->SelWave();

        player->CueWave(sent);

        EXPECT_EQ(player->playflag1 || player->playflag2, sentPlays);
        EXPECT_EQ(player->display().fileBox, "a.wav");
        EXPECT_EQ(player->display().autoplay, !sentPlays);
        EXPECT_EQ(entry(selected).autoPlay, !sentPlays);
        EXPECT_EQ(entry(sent).autoPlay, sentPlays);
        EXPECT_EQ(cuePositions().selectedCue, selected);
    }
}

TEST_F(Engine, AnEntryOfLengthZeroIsRefusedAndLeavesThePlayerStopped) {
    const int16_t c1 = addCue("1", "/broken.mp3", 0), c2 = addCue("2");
    files->addFile("/broken.mp3", 4000);  // it plays, but its entry has no length
    entry(c1).lengthMs = 0;
    restart();
    commands();
    go(c1);
    // Stopped at once; the box comes after the GO, which has gone on meanwhile.
    EXPECT_EQ(prompter().lastBox(), nullptr);
    const QStringList played = commands();
    EXPECT_GT(played.lastIndexOf("1:Stop"), played.lastIndexOf("1:Play"));
    EXPECT_TRUE(played.contains("1:Play"));
    go(c2);
    EXPECT_EQ(cuePositions().currentCue, c2);
    QCoreApplication::processEvents();
    time().advance(1000);
    EXPECT_EQ(player->control(1).position(), 0);
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->text, "Unable to Play File");
    EXPECT_EQ(prompter().lastBox()->title, "Media Player");
    EXPECT_EQ(prompter().lastBox()->icon, MsgIcon::Critical);
    EXPECT_FALSE(player->playflag1 || player->playflag2);
    EXPECT_FALSE(player->displayTickRunning());
}

TEST_F(Engine, StopwaveWhileIdleChangesNothing) {
    cuePositions().selectedCue = addCue("1", "/a.wav", 65000);
    player->SelWave();
    const MediaPlayer::Display before = player->display();
    commands();
    player->stopwave();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(player->display().positionBox, before.positionBox);
    EXPECT_EQ(player->display().positionBox, "00:00 / 01:05");
}

TEST_F(Engine, AFreedSlotKeepsItsOldControlUntilAPreloadTouchesIt) {
    const int16_t c1 = addCue("1", "/a.wav", 3000), c2 = addCue("2");
    const int16_t slot = cueAt(show(), c1).mediaEvent;
    entry(c1).inControl1 = true;
    player->control(2).setFileName("/a.wav");
    player->control(2).open();
    cuePositions().selectedCue = c1;
    commands();
    player->Clear_click();
    EXPECT_EQ(commands(), (QStringList{"2:Close"}));
    EXPECT_EQ(cueAt(show(), c1).mediaEvent, 0);
    EXPECT_EQ(show().freeMediaEvents.back(), slot);

    files->addFile("/new.mid", 8000);
    cuePositions().selectedCue = c2;
    player->ProcessOpen("new.mid", "/new.mid");
    EXPECT_EQ(cueAt(show(), c2).mediaEvent, slot);
    EXPECT_EQ(entry(c2).lengthMs, 8000);
    EXPECT_TRUE(entry(c2).inControl1);
}

TEST_F(Engine, TheDisplayTickEndsAtTheStoredLengthOrAtTheFilesOwnEnd) {
    struct Case {
        int64_t realLength;
        int64_t storedLength;
    };
    for (Case k : {Case{3000, 3000}, Case{2500, 3000}, Case{3500, 3000}}) {
        SCOPED_TRACE(k.realLength);
        show() = Show{};
        const int16_t c1 = addCue("1", "/a.wav", k.realLength);
        entry(c1).lengthMs = double(k.storedLength);
        restart();
        go(c1);
        time().advance(std::min(k.realLength, k.storedLength) - 100);
        EXPECT_TRUE(player->playflag1 || player->playflag2);
        time().advance(200);
        EXPECT_FALSE(player->playflag1 || player->playflag2);
        EXPECT_EQ(player->display().playingBox, "<No File Playing>");
    }
}

// A file that takes 1.5 s to load: GO does not wait for it (the GO after it
// would wait too); its file starts once loaded, and the next GO fires at once.
TEST_F(Engine, GoNeverWaitsForAFileToLoad) {
    const int16_t c1 = addCue("1", "/show/slow.wav", 3000), c2 = addCue("2", "/show/b.wav", 4000);
    files->addFile("/show/slow.wav", 3000, 1500);
    restart();  // the first cue's file begins to load
    const int64_t pressed = platform().clock().nowMs();
    go(c1);  // its length is not known yet: reopened, and Play waits for the load
    EXPECT_EQ(platform().clock().nowMs(), pressed);
    EXPECT_TRUE(player->playflag1);
    EXPECT_FALSE(player->control(1).wait());
    time().advance(1000);
    EXPECT_EQ(player->control(1).position(), 0);
    EXPECT_TRUE(player->playflag1);  // loading is not the end of the file
    time().advance(1000);
    EXPECT_EQ(player->control(1).position(), 500);

    commands();
    const int64_t second = platform().clock().nowMs();
    go(c2);
    EXPECT_EQ(platform().clock().nowMs(), second);
    EXPECT_EQ(commands().mid(0, 2), (QStringList{"1:Stop", "2:Play"}));
    time().advance(300);
    EXPECT_EQ(player->control(2).position(), 300);
    EXPECT_EQ(player->display().playingBox, "b.wav");
}

// Open... waits for the chosen file's length; a cue fired meanwhile plays
// after the open, and the entry goes to the cue the file was chosen for.
TEST_F(Engine, ACueFiredWhileOpenWaitsPlaysAfterItWithoutTakingTheFile) {
    fakes.use<IExpandedView>();
    settings().expandedView = true;
    const int16_t c1 = addCue("1"), c2 = addCue("2", "/show/b.wav", 4000);
    files->addFile("/show/slow.wav", 3000, 1500);
    cuePositions().selectedCue = c1;
    bool cueWaited = false;
    files->setWaitHandler([&](int64_t ms) {
        time().advance(ms / 2);
        cuePositions().currentCue = cuePositions().selectedCue = c2;
        player->CueWave(c2);
        cueWaited = !player->playflag1 && !player->playflag2;
        time().advance(ms - ms / 2);
    });
    calls().clear();
    player->ProcessOpen("slow.wav", "/show/slow.wav");
    EXPECT_TRUE(cueWaited);
    EXPECT_EQ(entry(c1).path, "/show/slow.wav");
    EXPECT_EQ(entry(c1).lengthMs, 3000);
    EXPECT_EQ(entry(c2).path, "/show/b.wav");
    EXPECT_EQ(calls().filter("expanded"), (QStringList{"clist.addexpanded"}));
    EXPECT_EQ(cuePositions().selectedCue, c2);
    EXPECT_TRUE(player->playflag1 || player->playflag2);  // cue 2, after the open
    EXPECT_EQ(player->display().playingBox, "b.wav");
}

// An attached file that takes longer to decode than the open waits (an MP3
// measured on a busy machine): its entry gets its true length once known,
// and GO plays it with no box. A file that never gets a length is logged.
TEST_F(Engine, AnAttachedFileGetsItsLengthHoweverLongItsMeasuringTakes) {
    const int16_t c1 = addCue("1"), c2 = addCue("2");
    files->addFile("/show/slow.mp3", 4000, media::kWaitForLoadMs + 3000);
    cuePositions().selectedCue = c1;
    player->ProcessOpen("slow.mp3", "/show/slow.mp3");
    EXPECT_EQ(entry(c1).path, "/show/slow.mp3");
    time().advance(3100);
    EXPECT_EQ(entry(c1).lengthMs, 4000);
    EXPECT_EQ(player->display().positionBox, "00:00 / 00:04");
    EXPECT_TRUE(log().lines().empty());

    restart();
    go(c1);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter().lastBox(), nullptr);
    EXPECT_TRUE(player->playflag1 || player->playflag2);
    player->stopwave();

    cuePositions().selectedCue = c2;
    player->ProcessOpen("nothing.mp3", "/show/nothing.mp3");
    time().advance(media::kWaitForLoadMs);
    EXPECT_EQ(entry(c2).lengthMs, 0);
    ASSERT_EQ(log().lines().size(), 1u);
    EXPECT_TRUE(log().lines()[0].text.contains("/show/nothing.mp3")) << log().lines()[0].text.toStdString();
    EXPECT_TRUE(log().lines()[0].text.contains("no such file")) << log().lines()[0].text.toStdString();
}

TEST_F(Engine, CallsArrivingBehindABoxRunAfterIt) {
    const int16_t c1 = addCue("1", "/silent.wav", 0), c2 = addCue("2", "/b.wav", 2000);
    QString fileBoxWhileOpen;
    prompter().whileOpen = [&](const PromptRecord&) {
        cuePositions().selectedCue = c2;
        player->SelWave();
        player->CueWave(c2);
        fileBoxWhileOpen = player->display().fileBox;
    };
    go(c1);
    QCoreApplication::processEvents();  // the box was posted
    EXPECT_EQ(fileBoxWhileOpen, "silent.wav");
    EXPECT_EQ(player->display().fileBox, "b.wav");
    EXPECT_TRUE(player->playflag1 || player->playflag2);  // the queued CueWave played cue 2
}

}  // namespace
}  // namespace zel::test
