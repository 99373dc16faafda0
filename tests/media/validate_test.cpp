// Show validation over a show whose files lie in a temporary tree: the walk
// and its log, the three prompts and what each button does, the use-path
// folder, the manual and the folder-tree search, the end states.

#include "media/foldersearch.h"
#include "media/showtree.h"
#include "media/validateview.h"

#include "fakes/dsplayer.h"
#include "support/qstringprint.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zel::test {
namespace {

class ValidateTest : public ShowTreeTest {
protected:
    void SetUp() override {
        ShowTreeTest::SetUp();
        fakes.use<IDSplayer>();
    }
    // Loads the window, shows it and lets the walk start.
    validatemedia* run() {
        w = reg().get<validatemedia>(WindowId::validatemedia);
        w->open();
        time().advance(200);
        return w;
    }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < w->checkedlist->count(); ++i) out << w->checkedlist->item(i)->text();
        return out;
    }
    // The window closes by itself two seconds after a clean end.
    bool closesAfterTwoSeconds() {
        time().advance(1900);
        if (w->closedForGood()) return false;
        time().advance(100);
        return w->closedForGood();
    }
    validatemedia* w = nullptr;
};

TEST_F(ValidateTest, WalksTheRunningOrderLoggingEachFileAndEndsClean) {
    const QString a = wave("a.wav"), b = wave("b.wav"), m = file("m.mp3", 10), h = wave("h.wav");
    const int16_t c1 = addCue("1"), c2 = addCue("2"), c3 = addCue("3");
    // Running order 0 -> 1 -> 3 -> 2; cue 3 jumps over, the header is never visited.
    cueAt(0).nextCue = c1;
    cueAt(c1).nextCue = c3;
    cueAt(c3).nextCue = c2;
    cueAt(c2).nextCue = kEndOfChain;
    cueAt(c3).jumpOver = true;
    addWave(0, 1, h);
    addWave(c1, 5, b);
    addWave(c1, 2, a);
    addMedia(c1, m);
    addWave(c2, 1, "/nowhere/x.wav", "");  // no title: not checked
    addWave(c3, 16, a);
    run();
    EXPECT_EQ(lines(), (QStringList{a + "[OK]", b + "[OK]", m + " [OK]", a + "[OK]"}));
    EXPECT_EQ(w->Label3->text(), "All Wave File entries present and seem valid!");
    EXPECT_FALSE(w->Ignore->isEnabled() || w->Folder->isEnabled() || w->Search->isEnabled());
    EXPECT_TRUE(w->Cancel->isEnabled());
    EXPECT_TRUE(closesAfterTwoSeconds());
    EXPECT_TRUE(prompter().records.empty());
}

TEST_F(ValidateTest, TheEmptyShowEndsAtOnceAndCloses) {
    run();
    EXPECT_EQ(w->Label3->text(), "Show Contains no searchable media or an error has occurred!");
    EXPECT_TRUE(closesAfterTwoSeconds());
}

// Each prompt, and what Ignore logs for it and where the walk goes on.
TEST_F(ValidateTest, EachPromptAndItsIgnore) {
    struct Case {
        const char* name;
        int player;  // 0: the media-player entry
        int bits;    // 0: the file is missing
        int kind;
        const char* label2;
        const char* label4;
        const char* ignored;  // between the path and the end of the line
    };
    const Case cases[] = {
        {"missing media", 0, 0, validatemedia::MissingMedia, "WARNING!! Zel cannot find the following files:",
         "required by: Cue 1 [Media Player]", " [MISSING]"},
        {"missing wave", 3, 0, validatemedia::MissingWave, "WARNING!! Zel cannot find the following files:",
         "required by: Cue 1 [WavPlayer]", "[MISSING]"},
        {"24-bit wave at player 16", 16, 24, validatemedia::CorruptWave,
         "WARNING!! The following file appears to be corrupt:", "required by: Cue 1 [WavPlayer]", "[MISSING]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        zel::show() = Show{};
        const QString bad = k.bits ? wave(QString("bad%1.wav").arg(k.bits), k.bits) : tree.filePath("gone.wav");
        const QString later = wave("later.wav");
        const int16_t c1 = addCue("1"), c2 = addCue("2");
        if (k.player) addWave(c1, k.player, bad);
        else addMedia(c1, bad);
        if (k.player) addMedia(c1, later);  // the cue's media entry comes after its players
        addWave(c2, 1, later);
        run();
        EXPECT_EQ(w->promptKind(), k.kind);
        EXPECT_EQ(w->Label2->text(), k.label2);
        EXPECT_EQ(w->Label3->text(), bad);
        EXPECT_EQ(w->Label4->text(), k.label4);
        EXPECT_TRUE(w->Label5->isVisible() && w->Remove->isEnabled() && w->Search->isEnabled());
        w->Ignore->click();
        QStringList want{"!! Cue 1: " + bad + k.ignored};
        if (k.player) want << later + " [OK]";
        want << later + "[OK]";
        EXPECT_EQ(lines(), want);
        // A prompt was shown: the end waits for OK.
        EXPECT_EQ(w->Search->text(), "OK");
        EXPECT_EQ(w->Label2->text(), "WARNING!! Zel has detected file errors in this show.");
        EXPECT_TRUE(w->Cancel->isHidden() && w->Ignore->isHidden());
        w->Search->click();
        EXPECT_TRUE(w->closedForGood());
        reg().unloadWindow(WindowId::validatemedia);
    }
}

TEST_F(ValidateTest, RemoveClearsTheWaveThroughTheEngineAndFreesTheMediaSlot) {
    const int16_t c1 = addCue("1"), c2 = addCue("2");
    addWave(c1, 4, tree.filePath("gone.wav"));
    addMedia(c1, tree.filePath("gone.mp3"));
    const int16_t slot = cueAt(c1).mediaEvent;
    addWave(c2, 1, wave("ok.wav"));
    run();
    w->Remove->click();
    EXPECT_EQ(fakes.callsTo("DSplayer"), QStringList{QString("DSplayer.ClearDS(4,%1,0)").arg(c1)});
    EXPECT_EQ(w->promptKind(), validatemedia::MissingMedia);
    w->Remove->click();
    EXPECT_EQ(cueAt(c1).mediaEvent, 0);
    EXPECT_EQ(zel::show().freeMediaEvents.back(), slot);
    EXPECT_TRUE(zel::show().mediaEvents[std::size_t(slot)].path.isEmpty());
    EXPECT_EQ(boxTexts(), (QStringList{"File removed from Show!", "File removed from Show!"}));
    EXPECT_EQ(lines(), (QStringList{"!! Cue 1: " + tree.filePath("gone.wav") + "[REMOVED]",
                                    "!! Cue 1: " + tree.filePath("gone.mp3") + " [REMOVED]",
                                    tree.filePath("ok.wav") + "[OK]"}));
    EXPECT_EQ(w->Search->text(), "OK");
}

TEST_F(ValidateTest, ManualSearchRefusesWrongFilesThenFixesAndOffersItsFolder) {
    const QString moved = wave("new/a.wav"), other = wave("new/b.wav"), upper = wave("new/A.WAV");
    const QString corrupt = wave("bad/a.wav", 24);
    const int16_t c1 = addCue("1"), c2 = addCue("2"), c3 = addCue("3");
    addWave(c1, 1, "/old/a.wav");
    addWave(c2, 1, "/old/b.wav");
    addMedia(c2, "/old/m.mp3");
    const QString m = file("new/m.mp3", 10);
    addWave(c3, 1, "/old/c.wav");
    run();
    // Cancelled at once: the same prompt returns.
    prompter().textAnswers = {std::nullopt};
    w->Search->click();
    EXPECT_EQ(w->promptKind(), validatemedia::MissingWave);
    EXPECT_EQ(w->Label3->text(), "/old/a.wav");
    prompter().clear();
    prompter().textAnswers = {other, upper, tree.filePath("new/zz.wav"), corrupt, moved};
    prompter().msgAnswers = {MsgAnswer::OK, MsgAnswer::OK, MsgAnswer::OK, MsgAnswer::OK, MsgAnswer::Yes};
    w->Search->click();
    const QString notIt = "This is not the missing File! Search again or Cancel.";
    EXPECT_EQ(boxTexts(), (QStringList{notIt, notIt, notIt,
                                       "This file is either corrupt or not in the original format. Search again or "
                                       "Cancel.",
                                       "Use path " + tree.filePath("new") + " for all following missing files?"}));
    EXPECT_EQ(prompter().records[0].title, "Find: a.wav");
    EXPECT_EQ(prompter().records[0].text, "Wave Files (*.wav)");
    EXPECT_EQ(waveAt(c1, 1).path, moved);
    // b.wav and m.mp3 are found in the remembered folder (the media entry
    // without a log line); c.wav is not there.
    EXPECT_EQ(waveAt(c2, 1).path, other);
    EXPECT_EQ(mediaAt(c2).path, m);
    EXPECT_EQ(lines(), (QStringList{moved + " [FIXED]", other + "[FIXED]"}));
    EXPECT_EQ(w->Label3->text(), "/old/c.wav");
    // No to the question forgets the folder.
    prompter().clear();
    prompter().textAnswers = {wave("else/c.wav")};
    prompter().msgAnswers = {MsgAnswer::No};
    w->Search->click();
    EXPECT_EQ(w->usePathFolder(), "");
    EXPECT_EQ(w->Search->text(), "OK");
}

TEST_F(ValidateTest, FolderSearchFindsAndKeepsSearchingTheTreeOrForgetsIt) {
    const QString a = wave("disk/show/sfx/A.wav"), b = wave("disk/show/music/b.wav");
    const int16_t c1 = addCue("1"), c2 = addCue("2"), c3 = addCue("3");
    addWave(c1, 1, "/old/a.wav");  // on disk as A.wav
    addWave(c2, 2, "/old/b.wav");  // another folder: found by the tree search, not the use path
    addWave(c3, 3, "/old/none.wav");
    run();
    prompter().textAnswers = {tree.filePath("disk")};
    w->Folder->click();
    EXPECT_EQ(waveAt(c1, 1).path, a);
    EXPECT_EQ(waveAt(c2, 2).path, b);
    EXPECT_EQ(lines(), (QStringList{a + " [FIXED]", b + " [FIXED]"}));
    // Nothing found for none.wav: the folder is forgotten and the prompt shows.
    EXPECT_EQ(w->searchFolder(), "");
    EXPECT_EQ(w->promptKind(), validatemedia::MissingWave);
    EXPECT_EQ(w->Label3->text(), "/old/none.wav");
    EXPECT_EQ(prompter().records[0].title, "Choose Folder to Auto-Search including Subdirectories...");
}

// The tree search alone: which file wins, what is passed over, what never matches.
TEST_F(ValidateTest, TreeSearchOrderAndWhatItPassesOver) {
    file("t/1/x.wav", 1);
    file("t/2/x.wav", 1);
    file("t/.hidden/only.wav", 1);
    file("t/deep/sub/Mixed.Wav", 1);
    file("t/own.wav", 1);
    file("t/b/own.wav", 1);
    file("t/a/named.wav/inside.wav", 1);
    file("outside/linked.wav", 1);
    QFile::link(tree.filePath("outside"), tree.filePath("t/link"));
    QFile::link(tree.filePath("t"), tree.filePath("t/loop"));
    struct Case {
        const char* title;
        QString found;
    };
    const Case cases[] = {
        {"x.wav", tree.filePath("t/1/x.wav")},              // subfolders in name order
        {"own.wav", tree.filePath("t/own.wav")},            // the folder's own file first
        {"only.wav", ""},                                   // dot folders are passed over
        {"mixed.wav", tree.filePath("t/deep/sub/Mixed.Wav")},  // case does not count; spelled as on disk
        {"named.wav", ""},                                  // a folder is no hit
        {"inside.wav", tree.filePath("t/a/named.wav/inside.wav")},
        {"linked.wav", ""},                                 // linked folders are not entered
        {"*.wav", ""},                                      // the title is no pattern
        {"../outside/linked.wav", ""},
        {"1/x.wav", ""},
        {"1\\x.wav", ""},
    };
    for (const Case& k : cases) {
        const media::TreeSearchResult r = media::searchFolderTree(tree.filePath("t"), k.title);
        EXPECT_EQ(r.found, k.found) << k.title;
    }
    // The pump runs between entries and can stop the search.
    int pumped = 0;
    const media::TreeSearchResult stopped =
        media::searchFolderTree(tree.filePath("t"), "none.wav", [&](const QString&) { return ++pumped < 3; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(pumped, 3);
}

TEST_F(ValidateTest, CancelAskedNoGoesOnYesClosesKeepingFixes) {
    const QString a = wave("a.wav");
    const int16_t c1 = addCue("1"), c2 = addCue("2");
    addWave(c1, 1, "/old/a.wav");
    addWave(c2, 1, "/old/b.wav");
    run();
    prompter().textAnswers = {a};
    prompter().msgAnswers = {MsgAnswer::No};
    w->Search->click();
    prompter().clear();
    prompter().msgAnswers = {MsgAnswer::No};
    w->Cancel->click();
    EXPECT_EQ(boxTexts(), QStringList{"Quit searching for Files? (not recommended)"});
    EXPECT_FALSE(w->closedForGood());
    EXPECT_EQ(w->promptKind(), validatemedia::MissingWave);
    prompter().clear();
    prompter().msgAnswers = {MsgAnswer::Yes};
    w->Cancel->click();
    EXPECT_EQ(boxTexts(),
              (QStringList{"Quit searching for Files? (not recommended)", "The show may still contain errors!"}));
    EXPECT_TRUE(w->closedForGood());
    EXPECT_EQ(waveAt(c1, 1).path, a);
}

// Ignore and Folder act on a pending prompt only: pressed while the walk
// runs (inside its event pump) they start no second walk.
TEST_F(ValidateTest, IgnoreAndFolderDuringTheWalkDoNothing) {
    const QString a = wave("a.wav"), b = wave("b.wav");
    const int16_t c1 = addCue("1"), c2 = addCue("2"), c3 = addCue("3");
    addWave(c1, 1, "/old/gone.wav");
    addWave(c2, 1, a);
    addWave(c3, 1, b);
    w = reg().get<validatemedia>(WindowId::validatemedia);
    w->open();
    // Pressed before the walk's first pump: no prompt yet.
    QMetaObject::invokeMethod(w->Ignore, "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(w->Folder, "click", Qt::QueuedConnection);
    time().advance(200);
    EXPECT_EQ(w->promptKind(), validatemedia::MissingWave);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(prompter().records.empty());
    // Ignore resumes the walk; a second Ignore queued meanwhile runs inside it.
    QMetaObject::invokeMethod(w->Ignore, "click", Qt::QueuedConnection);
    w->Ignore->click();
    EXPECT_EQ(lines(), (QStringList{"!! Cue 1: /old/gone.wav[MISSING]", a + "[OK]", b + "[OK]"}));
    EXPECT_EQ(w->Search->text(), "OK");
}

}  // namespace
}  // namespace zel::test
