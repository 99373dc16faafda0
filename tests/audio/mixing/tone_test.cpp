// The line-up tone generator on the offline sound system: the sine table,
// what is heard on which device, and the window's states.

#include "audio/engine/enginetest.h"
#include "audio/mixing/tone.h"
#include "audio/mixing/tonegeneratorview.h"
#include "core/refusedstarts.h"
#include "core/show.h"
#include "support/qstringprint.h"
#include "fakes/all.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace zel::test {
namespace {

class ToneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Buss 1 on Booth (44.1 kHz, no resampling), buss 2 a virtual port
        // playing through buss 1, buss 3 on Desk Left.
        BussEntry booth = device("Booth", 3), left = device("Desk Left", 1), vpp = virtualPort(1);
        booth.bussName = "Buss 1", vpp.bussName = "Prog", left.bussName = "Buss 3";
        vpp.deviceName = "{Virtual Programming Port}";
        show().newBussTable = bussTable({booth, vpp, left});
        ASSERT_EQ(ZelDSound::reInitSoundDevices(), -1);
        show().bussTable = show().newBussTable;
    }
    toneGenerator& open() {
        reg().showWindow(WindowId::toneGenerator);
        return *dynamic_cast<toneGenerator*>(reg().window(WindowId::toneGenerator));
    }
    sound::OfflineDevice& dev(int buss) {
        return *dynamic_cast<sound::OfflineDevice*>(ZelDSound::state().dsDevices.at(static_cast<std::size_t>(buss)).get());
    }
    // Left channel of the next frames of a buss's device.
    std::vector<float> left(int buss, int frames) {
        const std::vector<float> st = dev(buss).render(frames);
        std::vector<float> l;
        for (std::size_t i = 0; i < st.size(); i += 2) l.push_back(st[i]);
        return l;
    }
    static float peak(const std::vector<float>& s) {
        float p = 0;
        for (float v : s) p = std::max(p, std::fabs(v));
        return p;
    }
    // ACTIVATE answered Yes.
    void activateYes(toneGenerator& w) {
        prompter().msgAnswers.push_back(MsgAnswer::Yes);
        w.activate_Click();
    }
};

TEST(SineTable, EveryFrequencyIsFullScaleAndLoopsSeamlesslyInHalfASecond) {
    const std::vector<int16_t> k1 = tone::sineTable(1000);
    EXPECT_EQ(std::vector<int16_t>(k1.begin(), k1.begin() + 4), (std::vector<int16_t>{0, 4653, 9211, 13583}));
    for (int f : tone::kFrequencies) {
        SCOPED_TRACE(f);
        const std::vector<int16_t> t = tone::sineTable(f);
        ASSERT_EQ(t.size(), 44101u);
        EXPECT_EQ(t[44100], 0);
        EXPECT_GE(*std::min_element(t.begin(), t.end()), -32767);
        EXPECT_LE(*std::max_element(t.begin(), t.end()), 32767);
        EXPECT_GE(*std::max_element(t.begin(), t.end()), 32700);
        // The buffer's half second holds whole periods: the second half
        // repeats the first sample for sample.
        EXPECT_TRUE(std::equal(t.begin(), t.begin() + 22050, t.begin() + 22050));
    }
}

TEST_F(ToneTest, TheToneSoundsOnTheChosenBussWithoutAStepAtTheLoop) {
    toneGenerator& w = open();
    EXPECT_EQ(w.engine().toneFrequency, 500);
    EXPECT_EQ(w.engine().toneAtten, -1500);
    EXPECT_EQ(w.engine().outputs, (std::vector<QString>{"Buss 1 - Booth", "Prog - {Virtual Programming Port}",
                                                        "Buss 3 - Desk Left"}));
    EXPECT_EQ(w.outputCombo->currentIndex(), -1);  // no output chosen
    EXPECT_EQ(w.outputCombo->currentText(), "");
    w.freq_Click(2);
    w.atten_Click(0);
    w.outputCombo_Click(0);
    activateYes(w);
    ASSERT_TRUE(w.activeON());
    EXPECT_TRUE(w.activate->styleSheet().contains("#80ff80"));
    const sound::SoundBuffer& b = *w.engine().toneBuffers[0];
    EXPECT_EQ(b.size(), 44100u);
    EXPECT_EQ(b.format().channels, 1);
    EXPECT_EQ(b.status(), sound::kStatusPlaying | sound::kStatusLooping);

    const std::vector<float> s = left(1, 3 * 22050);
    const float full = peak(s);
    EXPECT_GT(full, 0.3f);
    float steepest = 0;
    for (int i = 1; i < 22050; ++i) steepest = std::max(steepest, std::fabs(s[i] - s[i - 1]));
    for (int seam : {22050, 44100}) {
        EXPECT_LE(std::fabs(s[seam] - s[seam - 1]), steepest * 1.01f) << seam;
        for (int j = 0; j < 64; ++j) EXPECT_FLOAT_EQ(s[seam + j], s[j]);
    }
    EXPECT_EQ(peak(left(3, 1024)), 0.0f);

    // -15 dB at once, on the same buffer.
    w.atten_Click(2);
    EXPECT_EQ(&b, w.engine().toneBuffers[0].get());
    EXPECT_EQ(b.volume(), -1500);
    left(1, 128);  // the level glides to its new value
    const float quieter = peak(left(1, 22050));
    EXPECT_NEAR(20 * std::log10(quieter / full), -15.0, 0.1);
}

TEST_F(ToneTest, SlateSoundsOnPhysicalBussesAndAVirtualBussOnItsDevice) {
    toneGenerator& w = open();
    w.slate_Click();
    EXPECT_FALSE(w.outputCombo->isEnabled());
    EXPECT_TRUE(w.slate->styleSheet().contains("#ffffc0"));
    activateYes(w);
    ASSERT_TRUE(w.activeON());
    auto& buffers = w.engine().toneBuffers;
    ASSERT_EQ(buffers.size(), 4u);
    EXPECT_TRUE(buffers[0] && !buffers[1] && buffers[2]);
    EXPECT_GT(peak(left(1, 4096)), 0.01f);
    EXPECT_GT(peak(left(3, 4096)), 0.01f);
    w.atten_Click(3);
    EXPECT_EQ(buffers[0]->volume(), -2000);
    EXPECT_EQ(buffers[2]->volume(), -2000);

    // Back to one output: the virtual buss plays through buss 1's device.
    w.outputCombo_Click(1);
    w.slate_Click();
    EXPECT_TRUE(w.activeON());
    ASSERT_EQ(w.engine().toneBuffers.size(), 2u);
    left(3, 4096);  // what was queued before the move
    EXPECT_GT(peak(left(1, 4096)), 0.01f);
    EXPECT_EQ(peak(left(3, 4096)), 0.0f);

    // SLATE off with no output chosen ends the tone.
    w.slate_Click();
    w.outputCombo_Click(-1);
    w.slate_Click();
    EXPECT_FALSE(w.activeON());
    EXPECT_EQ(w.activate->styleSheet(), "");
}

TEST_F(ToneTest, IdleSoundingAndSilenced) {
    FakeDSplayer& players = fakes.use<IDSplayer>();
    (void)players;
    toneGenerator& w = open();
    // Opened with no output chosen, ACTIVATE asks nothing and sounds
    // nothing: it says why.
    QTest::mouseClick(w.activate, Qt::LeftButton);
    EXPECT_FALSE(w.activeON());
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "Please choose an output for the tone first.");
    EXPECT_EQ(prompter().boxes()[0].title, "Tone Generator");
    EXPECT_FALSE(calls().contains("DSplayer.stopallplayers"));

    // Idle with an output; No changes nothing.
    w.outputCombo_Click(0);
    prompter().msgAnswers.push_back(MsgAnswer::No);
    w.activate_Click();
    ASSERT_EQ(prompter().boxes().size(), 2u);
    const PromptRecord q = prompter().boxes()[1];
    EXPECT_EQ(q.title, "Tone Generator");
    EXPECT_EQ(q.text, "Be aware this action can cause extremely high output levels from the system. Ensure all speakers "
                      "and amplifiers are prepared accordingly. Also be aware this action stops any currently playing "
                      "files.\r\n\nAre you sure you want to continue?");
    EXPECT_EQ(q.icon, MsgIcon::None);
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_FALSE(w.activeON());
    EXPECT_FALSE(calls().contains("DSplayer.stopallplayers"));

    // Attenuation while idle is kept for the next start.
    w.atten_Click(4);
    w.outputCombo_Click(2);
    activateYes(w);
    ASSERT_TRUE(w.activeON());
    EXPECT_EQ(w.engine().toneBuffers[0]->volume(), -3000);

    // Silenced: the mute stops a sounding tone; activeON stays.
    ZelDSound::muteOutputs();
    EXPECT_TRUE(w.activeON());
    EXPECT_EQ(w.engine().toneBuffers[0]->status(), 0);
    EXPECT_EQ(w.activate->styleSheet(), "");
    ZelDSound::unmuteOutputs();
    // From silenced ACTIVATE goes idle without a question; the next asks.
    const std::size_t asked = prompter().boxes().size();
    w.activate_Click();
    EXPECT_FALSE(w.activeON());
    EXPECT_EQ(prompter().boxes().size(), asked);
    activateYes(w);
    EXPECT_EQ(prompter().boxes().size(), asked + 1);
    ASSERT_TRUE(w.activeON());

    EXPECT_TRUE(calls().contains("DSplayer.stopallplayers"));

    // A new list leaves no output chosen: a frequency change silences the
    // tone rather than moving it to an output nobody chose.
    w.reEnumGen();
    EXPECT_EQ(w.outputCombo->currentIndex(), -1);
    w.freq_Click(4);
    EXPECT_TRUE(w.activeON());
    EXPECT_FALSE(w.engine().toneBuffers[0]);
    left(3, 4096);
    EXPECT_EQ(peak(left(3, 4096)), 0.0f);
}

// The tone's start held back past the late-start limit (nothing renders:
// the server stands still), on one output and with SLATE: ACTIVATE goes
// out, the tone never sounds late once the server runs, and a log line and
// the one notice name the line-up tone. An ACTIVATE carried out in time
// sounds and stays lit.
TEST_F(ToneTest, AStartTheServerHeldBackTooLongPutsActivateOutAndIsNamed) {
    fakes.use<IDSplayer>();
    dev(1).setClock(&time());
    dev(3).setClock(&time());
    left(1, 480);  // the devices have been running
    left(3, 480);
    toneGenerator& w = open();
    w.outputCombo_Click(0);
    for (const bool slate : {false, true}) {
        SCOPED_TRACE(slate ? "SLATE" : "one output");
        if (slate) w.slate_Click();
        activateYes(w);
        ASSERT_TRUE(w.activeON());
        QCoreApplication::processEvents();  // the event loop's turn hands the start to the devices
        time().advance(1900);
        EXPECT_NE(w.activate->styleSheet(), "");  // within the limit the start may still come

        time().advance(200);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.activeON());
        EXPECT_EQ(w.activate->styleSheet(), "");
        expectStartRefusedAndNamed(QStringLiteral("the line-up tone"), QStringLiteral("The line-up tone (500 Hz on "));
        // The server runs again: nothing comes late.
        EXPECT_EQ(peak(left(1, 4096)), 0.0f);
        EXPECT_EQ(peak(left(3, 4096)), 0.0f);

        // Carried out in time: it sounds and stays lit.
        activateYes(w);
        EXPECT_GT(peak(left(1, 4096)), 0.1f);
        EXPECT_EQ(peak(left(3, 4096)) > 0.1f, slate);
        time().advance(3000);
        EXPECT_TRUE(w.activeON());
        EXPECT_NE(w.activate->styleSheet(), "");
        w.activate_Click();
        prompter().noticeSeen(QString::fromLatin1(refusedStarts::kNoticeKey));
    }
}

// A device may carry a start out and take it back later: PulseAudio writes
// a start to a stream that ran dry at once, and takes the write back when
// its server then shows nothing for the limit. The tone is watched until
// such a refusal can no longer come, not only until its start is carried out.
TEST_F(ToneTest, AStartCarriedOutAndThenTakenBackPutsActivateOutAndIsNamed) {
    fakes.use<IDSplayer>();
    dev(1).setClock(&time());
    sound::Mixer& mixer = dev(1).core().lock()->mixer();
    mixer.enableHistory(4800);  // as a PulseAudio device keeps it
    left(1, 480);  // the device has been running
    toneGenerator& w = open();
    w.outputCombo_Click(0);
    activateYes(w);
    QCoreApplication::processEvents();  // the event loop's turn hands the start to the device
    // As PulseAudio writes a start to a stream that ran dry: the state
    // before the commands kept, a lead of silence, then the commands.
    dev(1).core().lock()->commit();
    mixer.heard(mixer.head());
    const std::int64_t from = mixer.head();
    mixer.holdFrame(from);
    std::vector<float> lead(2 * 64);
    mixer.renderInterleaved(lead.data(), 64, false);
    EXPECT_GT(peak(left(1, 480)), 0.1f);  // written to the server, which then stands still
    ASSERT_TRUE(w.engine().toneBuffers[0]->startCarriedOut());
    time().advance(200);
    QCoreApplication::processEvents();
    EXPECT_NE(w.activate->styleSheet(), "");

    ASSERT_TRUE(mixer.takeBack(from, mixer.drained()));
    mixer.holdFrame(-1);
    time().advance(200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.activeON());
    EXPECT_EQ(w.activate->styleSheet(), "");
    expectStartRefusedAndNamed(QStringLiteral("the line-up tone"), QStringLiteral("The line-up tone (500 Hz on "));
    EXPECT_EQ(peak(left(1, 4096)), 0.0f);
}

TEST_F(ToneTest, ClosingStopsTheToneAndReopeningStartsAfresh) {
    toneGenerator& w = open();
    w.outputCombo_Click(0);
    w.freq_Click(0);
    w.slate_Click();
    activateYes(w);
    ASSERT_TRUE(w.activeON());
    w.close();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::toneGenerator));
    left(1, 4096);
    EXPECT_EQ(peak(left(1, 4096)), 0.0f);

    toneGenerator& again = open();
    EXPECT_EQ(again.engine().toneFrequency, 500);
    EXPECT_EQ(again.engine().toneAtten, -1500);
    EXPECT_FALSE(again.engine().slateMode);
    EXPECT_FALSE(again.activeON());
    EXPECT_EQ(again.outputCombo->currentIndex(), -1);
}

TEST_F(ToneTest, WithoutASoundEngineTheWindowClosesWithABox) {
    ZelDSound::releaseSoundRoot();
    open();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "No audio stream available!");
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(prompter().boxes()[0].title, "Tone Generator");
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::toneGenerator));

    // No busses: the list says so and a start does nothing.
    show().newBussTable.assign(1, BussEntry{});
    show().bussTable.assign(1, BussEntry{});
    ZelDSound::state().available = true;
    toneGenerator& w = open();
    EXPECT_EQ(w.engine().outputs, std::vector<QString>{tone::kNoDevices});
    w.outputCombo_Click(0);
    activateYes(w);
    EXPECT_FALSE(w.activeON());
    ZelDSound::state().available = false;
}

}  // namespace
}  // namespace zel::test
