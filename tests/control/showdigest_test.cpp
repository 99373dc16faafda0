// The digest of a show's edited content: what tells the network link that
// this machine holds changes it has not saved.
#include "control/showdigest.h"
#include "core/show.h"

#include <gtest/gtest.h>
#include <functional>

namespace zel::test {
namespace {

// A show with a cue, a wave event, a media entry and a sequence row in use.
Show smallShow() {
    // Slot 0 is the header cue and slot 1 the only real one, so the chain runs 0, 1, kEndOfChain.
    // The edits below reuse these slots: cue 1, media entry 1 and the wave event of player 3 in
    // row 1. Changing the indexes here means changing them there too.
    Show s;
    s.cueList.resize(2);
    s.cueList[0].nextCue = 1;
    s.cueList[1].cueNumber = QStringLiteral("1.00");
    s.cueList[1].description = QStringLiteral("Thunder");
    s.cueList[1].nextCue = kEndOfChain;
    // The row is added before cue 1 refers to it and before player 3's event in it is filled in.
    s.wavEvents.addRow();
    s.cueList[1].wavRow = 1;
    s.wavEvents.edit(3, 1).title = QStringLiteral("thunder.wav");
    s.mediaEvents.resize(2);
    s.cueList[1].mediaEvent = 1;
    s.mediaEvents[1].path = QStringLiteral("/media/storm.mp4");
    return s;
}

// One labelled mutation of a show. The label is printed when the check on that entry fails, since
// all the entries run inside a single test.
struct Change {
    const char* what;
    std::function<void(Show&)> apply;
};

TEST(ShowDigest, EveryEditChangesItAndNothingARunningShowOrAWindowChanges) {
    const QByteArray base = editedContentDigest(smallShow());
    // Two shows built separately must agree, so the digest may depend on content alone. Without
    // this check, a digest that differed on every call would pass all the inequality checks below.
    EXPECT_EQ(editedContentDigest(smallShow()), base);
    EXPECT_EQ(base.size(), 32);
    const Change edits[] = {
        {"show path", [](Show& s) { s.showPath = QStringLiteral("/shows/other.zel"); }},
        {"list font size", [](Show& s) { s.listFontSize = 10.25f; }},
        {"cue description", [](Show& s) { s.cueList[1].description = QStringLiteral("Thunder!"); }},
        // Texts run on into each other unless each carries its length.
        {"text moved between fields",
         [](Show& s) {
             // Joined end to end, "1.00" and "Thunder" give "1.00Thunder", and so do "1.0" and
             // "0Thunder". Only the lengths differ, 4 and 7 against 3 and 8.
             s.cueList[1].cueNumber = QStringLiteral("1.0");
             s.cueList[1].description = QStringLiteral("0Thunder");
         }},
        {"reserved byte", [](Show& s) { s.cueList[1].reserved1[3] = 7; }},
        {"a cue added", [](Show& s) { s.cueList.emplace_back(); }},
        {"free-slot stack", [](Show& s) { s.freeCues.push_back(1); }},
        {"wave event", [](Show& s) { s.wavEvents.edit(3, 1).level = 40; }},
        {"media entry", [](Show& s) { s.mediaEvents[1].autoPlay = true; }},
        {"media entry's file", [](Show& s) { s.mediaEvents[1].path = QStringLiteral("/media/rain.mp4"); }},
        {"wave event of another player", [](Show& s) {
             // The same title moves from player 3 to player 4 within row 1. A digest of the
             // events' values without their positions would miss the move.
             s.wavEvents.set(3, 1, WavEvent{});
             s.wavEvents.edit(4, 1).title = QStringLiteral("thunder.wav");
         }},
        {"wave row added", [](Show& s) { s.wavEvents.addRow(); }},
        {"sequence assignment", [](Show& s) { s.cueSeqPlayers(1, 0).sequence = 2; }},
        {"hot button", [](Show& s) { s.hotButtons(1, 3).caption = QStringLiteral("Bell"); }},
        {"MIDI trigger map", [](Show& s) { s.midiTrigMap[5].noteCue = 1; }},
        {"trigger list 4", [](Show& s) { s.trigList(4).emplace_back(); }},
        {"snapshot", [](Show& s) { s.snapshots.emplace_back(); }},
        {"MIDI out port A", [](Show& s) { s.midiOutA = 2; }},
        {"keyzone name", [](Show& s) { s.keyzoneNamesB(2, 60) = QStringLiteral("Middle C"); }},
        {"serial port", [](Show& s) { s.commPorts[2].baud = 19200; }},
        {"serial flags", [](Show& s) {
             s.serialEvents.emplace_back().isAscii = {true, false};
         }},
        {"player name", [](Show& s) { s.playerNames[15] = QStringLiteral("Rain"); }},
        {"buss table", [](Show& s) { s.bussTable[0].bussName = QStringLiteral("Front"); }},
        {"buss table read", [](Show& s) { s.newBussTable.emplace_back(); }},
    };
    for (const Change& c : edits) {
        // Each entry starts from a fresh show, so one edit can't hide or undo the effect of
        // another.
        Show s = smallShow();
        c.apply(s);
        EXPECT_NE(editedContentDigest(s), base) << c.what;
    }
    // These entries touch state the digest has to leave out. If one of them counted, a show that
    // was merely played or displayed would look as if it held unsaved edits.
    const Change notEdits[] = {
        {"saved flag", [](Show& s) { s.showSaved = !s.showSaved; }},
        {"cue history", [](Show& s) { s.cueHistory = {1, 0}; }},
        {"trigger list position", [](Show& s) { s.trigListPos[2] = 5; }},
        {"timecode table", [](Show& s) { s.tcDict.add(QStringLiteral("01000000"), 1); }},
        {"act names", [](Show& s) { s.actNames.add(QStringLiteral("Act 2"), QStringLiteral("Act 2")); }},
        {"channel names", [](Show& s) { s.channelNamesA[3] = QStringLiteral("Piano"); }},
        {"audio outputs", [](Show& s) { s.audioOutputs.push_back(1); }},
        {"current hot cue", [](Show& s) { s.currentHotPage = 3, s.currentHotButton = 4; }},
        {"sequence players", [](Show& s) { s.seqPlayers.emplace_back(); }},
        {"free sequence rows", [](Show& s) { s.freeSeqRows.push_back(1); }},
        // What the windows write back as they are shown.
        {"cue's row in the list", [](Show& s) { s.cueList[1].listRow = 3; }},
        {"window layout", [](Show& s) { s.workspaceLayout.clistTop = 300; }},
        {"hot-cue layout", [](Show& s) {
             s.hotLayout.buttonWidth = 99;
             s.hotLayout.rowOffset2 = 180;
         }},
        // What playing writes back.
        {"wave event's measured length", [](Show& s) {
             // The level of this same event counts as an edit above, while its length does not.
             // The digest therefore has to choose fields within a record and can't take the record
             // whole.
             s.wavEvents.edit(3, 1).lengthMins = 2;
             s.wavEvents.edit(3, 1).lengthSecs = 41;
         }},
        {"media entry's preloaded control", [](Show& s) { s.mediaEvents[1].inControl1 = true; }},
        // An element edited back to what it was is no change.
        {"wave event set back", [](Show& s) {
             // smallShow() puts nothing at player 5. The level goes to 20 and back to 0, which
             // leaves an event equal to an untouched one, and the digest must not tell the two
             // apart.
             s.wavEvents.edit(5, 1).level = 20;
             s.wavEvents.edit(5, 1).level = 0;
         }},
    };
    for (const Change& c : notEdits) {
        Show s = smallShow();
        c.apply(s);
        EXPECT_EQ(editedContentDigest(s), base) << c.what;
    }
}

}  // namespace
}  // namespace zel::test
