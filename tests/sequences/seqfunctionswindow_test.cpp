// The functions window's rules and its order of steps, and both dialogs
// driven as an operator drives them, over the list editor.
#include "core/win.h"
#include "core/windowregistry.h"
#include "sequences/seqedit.h"
#include "sequences/seqfunctionsform.h"
#include "sequences/seqfunctionswindow.h"
#include "sequences/seqgenerator.h"
#include "sequences/seqgeneratorwindow.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

SeqRow row(int64_t t, int chan, const QString& event, int d1, int d2, int status) {
    SeqRow r;
    setRowTime(r, t);
    r[colChan] = QString::number(chan);
    r[colEvent] = event;
    r[colData1] = QString::number(d1);
    r[colData2] = QString::number(d2);
    r[colMsg] = QString::number(status);
    return r;
}

QStringList describe(const SeqEditState& s) {
    QStringList out;
    for (const SeqRow& r : s.rows)
        out << QStringLiteral("%1 c%2 %3 %4/%5 m%6").arg(r[colTimeFromZero].toInt()).arg(r[colChan], r[colEvent],
                                                                                         r[colData1], r[colData2], r[colMsg]);
    return out;
}

TEST(SeqFunctionsForm, FieldRulesSliderAndFilterNames) {
    struct Leave {
        QString text;
        int part;
        QString left;
    };
    for (const Leave& c : {Leave{"30", 0, "23"}, Leave{"75", 1, "59"}, Leave{"", 2, "00"}, Leave{"7", 3, "007"},
                           Leave{"-4", 0, "00"}, Leave{"5x", 1, "05"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fx::leaveTimeField(c.text, c.part), c.left);
    }
    EXPECT_EQ(fx::leaveNumberField("0", 1, 16), "1");
    EXPECT_EQ(fx::leaveNumberField("17", 1, 16), "16");
    EXPECT_EQ(fx::leaveNumberField("05", 1, 16), "05");  // within range: as typed
    EXPECT_EQ(fx::leaveNumberField("-200", -127, 127), "-127");
    // The slider: 300 % held to 200; 50 % of 10,001 ms rounds half to even.
    EXPECT_EQ(fx::sliderFor(30000, 10000), 200);
    EXPECT_EQ(fx::sliderFor(10000, 10000), 100);
    EXPECT_EQ(fx::sliderFor(5, 0), std::nullopt);
    EXPECT_EQ(fx::endTimeFor(50, 10000), 5000);
    EXPECT_EQ(fx::endTimeFor(50, 10001), 5000);
    EXPECT_EQ(fx::groupTime(fx::timeTexts(3723004)), 3723004);
    EXPECT_EQ(fx::filterEventName("Key Pressure"), "Polyphonic Aftertouch");
    EXPECT_EQ(fx::filterEventName("Channel Pressure"), "Channel Aftertouch");
    EXPECT_EQ(fx::filterEventName("Pitch Bend"), "Pitch Bend");
}

// Channels 1, 2 and 5, rows 1 s apart.
SeqEditState threeChannels() {
    SeqEditState s;
    s.rows = {row(1000, 1, "Note On", 60, 90, 144), row(2000, 2, "Note On", 62, 90, 145),
              row(3000, 5, "Note On", 64, 90, 148), row(4000, 1, "Polyphonic Aftertouch", 60, 20, 160),
              row(5000, 2, "Control Change", 7, 100, 177)};
    return s;
}

TEST(SeqFunctionsForm, ProcessRunsTheTimeOptionThenEachTickedChannelsStepsInOrder) {
    struct Case {
        const char* name;
        std::function<void(fx::Options&)> choose;
        QStringList rows;
        int selected = -1;
    };
    const auto base = [](fx::Options& o) {
        o.firstEventTime = 1000;
        o.lastEventTime = 5000;
        o.locatorMs = 1000;
        o.endMs = 5000;
    };
    const std::vector<Case> cases = {
        {"nothing chosen changes no row",
         [](fx::Options&) {},
         {"1000 c1 Note On 60/90 m144", "2000 c2 Note On 62/90 m145", "3000 c5 Note On 64/90 m148",
          "4000 c1 Polyphonic Aftertouch 60/20 m160", "5000 c2 Control Change 7/100 m177"}},
        // Channel 1's rows move to 5 and get no fixed velocity in its pass;
        // channel 5's pass then sets every channel-5 Note On, theirs included.
        {"shift 1 to 5, fixed velocity, channels 1 and 5",
         [](fx::Options& o) {
             o.channels[0] = o.channels[4] = true;
             o.shiftChan = true;
             o.finalChan = "5";
             o.fixedVelocity = true;
             o.fixedAmount = 100;
         },
         {"1000 c5 Note On 60/100 m148", "2000 c2 Note On 62/90 m145", "3000 c5 Note On 64/100 m148",
          "4000 c5 Polyphonic Aftertouch 60/20 m164", "5000 c2 Control Change 7/100 m177"}},
        // Shift comes before remove: channels 1 and 2 move to 3, nothing goes.
        {"shift 1 and 2 to 3 then remove all",
         [](fx::Options& o) {
             o.channels[0] = o.channels[1] = true;
             o.shiftChan = true;
             o.finalChan = "3";
             o.removeEvents = true;
         },
         {"1000 c3 Note On 60/90 m146", "2000 c3 Note On 62/90 m146", "3000 c5 Note On 64/90 m148",
          "4000 c3 Polyphonic Aftertouch 60/20 m162", "5000 c3 Control Change 7/100 m178"}},
        // Key pressure selects the recorded aftertouch row; transpose and
        // compress run after the filter, add velocity after compress.
        {"filter, transpose, compress, add on channel 1; start at zero",
         [](fx::Options& o) {
             o.time = fx::TimeOption::StartZero;
             o.channels[0] = true;
             o.filter = true;
             o.filterEntry = "Key Pressure";
             o.transpose = true;
             o.transposeAmount = 12;
             o.compress = true;
             o.compressAmount = 50;
             o.addVelocity = true;
             o.addAmount = 100;
         },
         {"0 c1 Note On 72/127 m144", "1000 c2 Note On 62/90 m145", "2000 c5 Note On 64/90 m148",
          "4000 c2 Control Change 7/100 m177"}},
        {"stretch to 150 % and replace controller 7 on channel 2",
         [](fx::Options& o) {
             o.time = fx::TimeOption::Stretch;
             o.endMs = 7500;
             o.channels[1] = true;
             o.findReplace = true;
             o.findCC = 7;
             o.replaceCC = 11;
             o.filter = true;
             o.keep = true;
             o.filterEntry = "Control Change";
         },
         {"1500 c1 Note On 60/90 m144", "4500 c5 Note On 64/90 m148", "6000 c1 Polyphonic Aftertouch 60/20 m160",
          "7500 c2 Control Change 11/100 m177"}},
        {"locator moves the whole list",
         [](fx::Options& o) { o.locatorMs = 1500; },
         {"1500 c1 Note On 60/90 m144", "2500 c2 Note On 62/90 m145", "3500 c5 Note On 64/90 m148",
          "4500 c1 Polyphonic Aftertouch 60/20 m160", "5500 c2 Control Change 7/100 m177"}},
        // From the selected row: it lands on the locator, later rows keep
        // their distance to it, earlier ones stay, and the list is sorted.
        {"locator from the selected row",
         [](fx::Options& o) {
             o.locatorMs = 500;
             o.fromSelected = true;
         },
         {"500 c2 Note On 62/90 m145", "1000 c1 Note On 60/90 m144", "1500 c5 Note On 64/90 m148",
          "2500 c1 Polyphonic Aftertouch 60/20 m160", "3500 c2 Control Change 7/100 m177"},
         1},
        // With no row selected (after opening or a Delete) it acts from the
        // first row: that row lands on the locator, as for the whole list.
        {"locator from the selected row with none selected",
         [](fx::Options& o) {
             o.locatorMs = 1500;
             o.fromSelected = true;
         },
         {"1500 c1 Note On 60/90 m144", "2500 c2 Note On 62/90 m145", "3500 c5 Note On 64/90 m148",
          "4500 c1 Polyphonic Aftertouch 60/20 m160", "5500 c2 Control Change 7/100 m177"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeqEditState s = threeChannels();
        s.selected = c.selected;
        fx::Options o;
        base(o);
        c.choose(o);
        fx::processEvents(s, o);
        EXPECT_EQ(describe(s), c.rows);
        EXPECT_TRUE(s.seqChanged);
    }
}

TEST(SeqGeneratorForm, EntriesAndTimeFields) {
    EXPECT_EQ(gen::controllerEntry(7), "007  Channel Volume");
    EXPECT_EQ(gen::controllerEntry(3), "003  Controller 3");
    EXPECT_EQ(gen::secondsAfterChange("1234"), "999");
    EXPECT_EQ(gen::secondsAfterChange("12"), "12");
    EXPECT_EQ(gen::msAfterChange("007"), "7");
    EXPECT_EQ(gen::msAfterChange(""), "0");
    EXPECT_TRUE(gen::keyPasses(QChar(), true, 4, 0));   // Backspace always
    EXPECT_FALSE(gen::keyPasses(u'5', false, 4, 0));    // a fourth digit already there
    EXPECT_TRUE(gen::keyPasses(u'5', false, 3, 0));     // ... but it can be typed
    EXPECT_FALSE(gen::keyPasses(u'x', false, 1, 0));
    const gen::Params p = gen::params(0, 127, 10, "12", "345");
    EXPECT_EQ(p.numSteps, 12);
    EXPECT_EQ(p.sweepMs, 12345);
}

// The two dialogs opened from the editor, filled and pressed as the operator does.
class SeqEditDialogs : public test::ZelTest {
protected:
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    void SetUp() override {
        ZelTest::SetUp();
        ed().loadWindow();
    }
};

TEST_F(SeqEditDialogs, FunctionsWindowFillsFromTheRowsAndProcessAppliesIt) {
    ed().openFunctions();  // an empty list opens nothing
    EXPECT_FALSE(registry().windowLoaded(WindowId::midiFx));
    ed().state().rows = threeChannels().rows;
    ed().openFunctions();
    auto* w = registry().get<midiFx>(WindowId::midiFx);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->left[2]->text(), "01");
    EXPECT_EQ(w->end[2]->text(), "05");
    EXPECT_EQ(w->Slider1->value(), 100);
    EXPECT_EQ(w->filterType->count(), 7);
    // The operator drags the slider to 150 %: the end fields follow.
    w->Slider1->setValue(150);
    EXPECT_EQ(w->end[2]->text(), "07");
    EXPECT_EQ(w->end[3]->text(), "500");
    // Typing an end time moves the slider.
    w->end[2]->setText("10");
    w->end[3]->setText("000");
    EXPECT_EQ(w->Slider1->value(), 200);
    w->end[2]->setText("07");
    w->end[3]->setText("500");
    w->stretchTime->setChecked(true);
    w->applyChan[0]->setChecked(true);
    w->transposeNotes->setChecked(true);
    w->transposeAmount->setText("12");
    w->process->click();
    EXPECT_EQ(describe(ed().state()).first(), "1500 c1 Note On 72/90 m144");
    EXPECT_EQ(describe(ed().state()).last(), "7500 c2 Control Change 7/100 m177");
    EXPECT_TRUE(ed().state().seqChanged);
}

TEST_F(SeqEditDialogs, GeneratorMergesASweepOrAsksBeforeClearing) {
    ed().state().rows = {row(5, 1, "Note On", 60, 90, 144)};
    ed().openGenerator();
    auto* g = registry().get<seqGen>(WindowId::seqGen);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ccCombo->count(), 128);
    EXPECT_EQ(g->startVal->currentText(), "100");
    g->ccCombo->setCurrentIndex(7);
    g->chanCombo->setCurrentIndex(9);
    g->startVal->setCurrentIndex(0);
    g->endVal->setCurrentIndex(10);
    g->stepVal->setCurrentIndex(2);  // 5
    g->timeMs->setText("20");
    g->mergeData->setChecked(true);
    g->generate->click();
    // Values 0, 5, 10 at 0, 10 and 20 ms, sorted in around the row at 5 ms.
    EXPECT_EQ(describe(ed().state()),
              (QStringList{"0 c10 Control Change 7/0 m185", "5 c1 Note On 60/90 m144", "10 c10 Control Change 7/5 m185",
                           "20 c10 Control Change 7/10 m185"}));
    EXPECT_TRUE(prompter().boxes().empty());

    // Without merge the operator is asked first; No keeps the list.
    for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        QCoreApplication::sendPostedEvents();  // the closed dialog goes
        ed().openGenerator();
        g = registry().get<seqGen>(WindowId::seqGen);
        g->startVal->setCurrentIndex(64);
        g->endVal->setCurrentIndex(64);  // no step: the error box, then one event
        prompter().msgAnswers = {answer};
        g->generate->click();
        ASSERT_NE(prompter().lastBox(), nullptr);
        if (answer == MsgAnswer::No) {
            EXPECT_EQ(prompter().lastBox()->text, "This will clear current sequence. Are you sure?");
            EXPECT_EQ(ed().rowCount(), 4);
        } else {
            EXPECT_THAT(prompter().lastBox()->text.toStdString(),
                        testing::HasSubstr("A passed parameter was incorrect. Sequence may be invalid."));
            EXPECT_EQ(describe(ed().state()), QStringList{"0 c1 Control Change 0/64 m176"});
        }
    }
}

}  // namespace
}  // namespace zel::sequences
