// Every input that runs the show reaches the cue list's engine through the
// operator's actions, and a GO from any of them makes no cue list window.
#include "api/ibuttonbox.h"
#include "api/iclocktrigger.h"
#include "api/iexttrig.h"
#include "api/imidiin.h"
#include "api/inetwork.h"
#include "control/clocktriggers.h"
#include "control/exttrig.h"
#include "control/network.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/comments.h"
#include "fakes/dsplayer.h"
#include "fakes/midicontrol.h"
#include "fakes/midiout.h"
#include "fakes/midiseq.h"
#include "fakes/msc.h"
#include "fakes/operationslog.h"
#include "fakes/serial.h"
#include "fakes/soundengine.h"
#include "fakes/wavplayer.h"
#include "platform/joystick/joystick.h"
#include "platform/net/fakenet.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <functional>

namespace zel::test {
namespace {

// Drives five real input modules from their own outer edge (a fired trigger entry, a MIDI note,
// the clock, a network message, a joystick state) and checks which cue becomes current. Each row
// of a table holds the steps for one input and the position it must leave. The fixture prepares
// fakes and a three-cue show before each row, so a row sets only what its own input needs.
constexpr uint16_t kPort = 6800;

class InputsTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The modules' fakes as useModuleFakes() takes them, but for the
        // trigger lists and the network: the inputs under test are real.
        fakes.use<ISoundEngine>();
        fakes.use<IDSplayer>();
        fakes.use<IWavPlayer>();
        fakes.use<IMIDIControl>();
        fakes.use<ImidiSeq>();
        fakes.use<IMSC>();
        fakes.use<Iserial>();
        fakes.use<IoperationsLog>();
        fakes.use<IComments>();
        fakes.use<Imidiout>();
        // Cues 1.00, 2.00 and 3.00 land at indexes 1 to 3, behind the header cue at 0, so a plain
        // GO from the header must end at 1.
        for (int i = 1; i <= 3; ++i) appendCue(show(), QStringLiteral("%1.00").arg(i));
        for (int n = 1; n <= 4; ++n) show().trigListPos[static_cast<std::size_t>(n)] = 1;
    }
public:
    // Public because the table's lambdas are not members of the fixture.
    VirtualTime& vtime() { return time(); }
    static void drain() {
        // No event loop runs in these tests, so work queued by a handler moves on only when it is
        // delivered here.
        for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents();
    }
};

struct Input {
    const char* name;
    std::function<void(InputsTest&)> go;
    // An index into the cue list, not a cue number.
    int16_t currentAfter;
};

const Input kInputs[] = {
    {"a trigger list's GO entry",
     [](InputsTest&) {
         TrigListEntry go;
         go.title = QStringLiteral("t");
         go.cue = exttrig::kGo;
         // The GO sits at entry 1, behind a blank entry 0, to match the list position of 1 given
         // in SetUp().
         show().trigList(1) = {TrigListEntry{}, go};
         win<IextTrig>().fireTrigger(1);
     },
     1},
    {"a MIDI system trigger",
     [](InputsTest&) {
         // The setting is one above the note it matches: 61 answers to note 60.
         settings().noteTrig1 = 61;  // note 60: GO
         win<Imidiin>().fireSystemTrigger(60, true);
     },
     1},
    {"a clock trigger",
     [](InputsTest& t) {
         t.vtime().setWallTime(QDateTime(QDate(2024, 1, 1), QTime(19, 59, 59), Qt::UTC));
         show().clockTriggers = {{"20:00:00", "GO", "x"}, {}};
         dynamic_cast<ClockTriggers&>(win<IclockTrigger>()).load();
         // 19:59:59 plus 1000 ms reaches the trigger's 20:00:00.
         t.vtime().advance(1000);
         InputsTest::drain();
     },
     1},
    {"the network master's GO to cue 2.00",
     [](InputsTest&) {
         settings().netport = kPort;
         auto& net = dynamic_cast<net::FakeNetSystem&>(platform().net());
         dynamic_cast<NetworkEngine&>(win<Inetwork>()).enableSlave();
         net.deliverDatagram(kPort, "ZELMLOC:10.0.0.5", QStringLiteral("10.0.0.5"));
         // The slave must handle the datagram before accept() can take its connection.
         InputsTest::drain();
         net::FakePeer master = net.accept();
         InputsTest::drain();
         master.send("ZELMASTERLINK");
         InputsTest::drain();
         // Naming cue 2.00 moves from the header straight to index 2, which a plain GO would not
         // do.
         master.send("ZEL11Q2.00");
         InputsTest::drain();
     },
     2},
    {"the button box's GO NEXT CUE",
     [](InputsTest& t) {
         // The box acts while the operator has the list on screen.
         registry().setWindowShown(WindowId::clist, true);
         settings().button1 = 0;
         auto& pad = dynamic_cast<joy::FakeJoystick&>(platform().joystick());
         pad.set({true, 65535, 65535, 0});
         win<IButtonBox>().joyEnable();
         // Only the last field changes, from 0 to 1, after joyEnable(), so the press arrives as a
         // change from the idle state.
         pad.set({true, 65535, 65535, 1});
         t.vtime().advance(50);
         InputsTest::drain();
     },
     1},
};

class EachInput : public InputsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachInput, AGoReachesTheEngineWithNoCueListWindow) {
    const Input& input = kInputs[GetParam()];
    input.go(*this);
    EXPECT_EQ(cuePositions().currentCue, input.currentAfter) << input.name;
    // Shown and loaded are separate states: the button box row marks the list as shown, yet no
    // window may have been created.
    EXPECT_FALSE(registry().windowLoaded(WindowId::clist)) << input.name;
}

// The range stops before the table's size, so five rows give 0 to 4 and an added row is run
// without a change here.
INSTANTIATE_TEST_SUITE_P(Inputs, EachInput, ::testing::Range<std::size_t>(0, std::size(kInputs)));

}  // namespace
}  // namespace zel::test
