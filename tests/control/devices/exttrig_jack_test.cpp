// A note from a keyboard on the JACK test server (a test client with a MIDI
// output) is the system trigger of trigger list 1: each Note On fires the
// list's entry at its position and steps the list; a Note On of velocity 0
// is a release and fires nothing.

#include "api/iclist.h"
#include "api/iexttrig.h"
#include "api/imidiin.h"
#include "api/inetwork.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "fakes/clist.h"
#include "fakes/network.h"
#include "midi/midimonitor.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "midi/showdevices.h"
#include "support/zeltest.h"
#include "control/testshow.h"

#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

using ::testing::ElementsAre;
using sound::test::waitFor;

class ExtTrigDevices : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(ExtTrigDevices, ANoteOnSystemTriggerFiveFiresTriggerListOne) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    midi::test::MidiSource keys(midi::test::uniqueName("trigkeys"));
    ASSERT_TRUE(keys.ok());
    fakes.use<Iclist>();
    fakes.use<Inetwork>();

    buildNumberedCues(4);
    Show& s = show();
    TrigListEntry e;
    e.title = QStringLiteral("entry");
    s.trigList(1) = {TrigListEntry{}, e, e, e};
    for (int i = 1; i <= 3; ++i) s.trigList(1)[static_cast<std::size_t>(i)].cue = static_cast<int16_t>(i);
    s.trigListPos[1] = 1;
    // Trigger list 1 on note 61 (the setting is the note plus one).
    settings().noteTrig5 = 62;

    ASSERT_NO_FATAL_FAILURE(midi::test::openShowInput(ports, keys, prompter()));
    registry().showWindow(WindowId::midiMonitor);
    auto* monitor = registry().get<midiMonitor>(WindowId::midiMonitor);

    ASSERT_TRUE(keys.send({0x90, 61, 100}));
    ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }, 5000));
    EXPECT_EQ(s.trigListPos[1], 2);

    // A release, then the next press: only the press steps the list.
    ASSERT_TRUE(keys.send({0x90, 61, 0}));
    ASSERT_TRUE(keys.send({0x90, 61, 90}));
    ASSERT_TRUE(waitFor([&] { return monitor->ListView1->topLevelItemCount() == 3 && calls().size() >= 2; }, 5000));
    // What the last message posted has run by now.
    QCoreApplication::processEvents();
    EXPECT_THAT(calls(), ElementsAre("clist.fireCue(1,goTo)", "clist.fireCue(2,goTo)"));
    EXPECT_EQ(s.trigListPos[1], 3);
}

}  // namespace
}  // namespace zel::test
