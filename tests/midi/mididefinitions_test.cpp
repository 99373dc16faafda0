// The three MIDI name tables: their sizes, the empty elements and spot checks
// across each rule.

#include "midi/mididefinitions.h"

#include <gtest/gtest.h>

namespace zel::MIDIDefinitions {
namespace {

TEST(MidiNames, ControllerNames) {
    const std::vector<QString> t = buildControllerNames();
    // ASSERT rather than EXPECT: a shorter table must end the test here, because the indexing
    // below has no bounds check.
    ASSERT_EQ(t.size(), 129u);
    for (int n : {3, 9, 14, 15, 20, 25, 31, 85, 88, 90, 102, 110, 119, 128}) EXPECT_EQ(t[n], "") << n;
    // A name at 32 + n refers to control n even where n's own element is empty: 46 is control 14
    // and 63 is control 31.
    const std::pair<int, const char*> named[] = {
        {0, "Bank Select"}, {7, "Channel Volume"}, {10, "Pan"}, {19, "General Purpose Controller 4"},
        {32, "LSB For Bank Select"}, {46, "LSB For Control 14"}, {63, "LSB For Control 31"},
        {64, "Sustain Pedal On/Off"}, {66, "Sustenuto On/Off"}, {84, "Portamento Control"},
        {91, "FX 1 Depth (Reverb)"}, {97, "Data Decrement (Data Entry -1)"}, {101, "RPN - MSB"},
        {120, "All Sound Off"}, {123, "All Notes Off"}, {127, "Poly Mode On"}};
    for (const auto& [n, name] : named) EXPECT_EQ(t[n], name) << n;
    int filled = 0;
    for (const QString& s : t) filled += !s.isEmpty();
    // The gaps are 3 and 9, 14-15, 20-31, 85-90 and 102-119, which leaves 88 names. The count
    // catches a stray or lost name that the spot checks skip.
    EXPECT_EQ(filled, 128 - 2 - 2 - 12 - 6 - 18);
}

TEST(MidiNames, StatusNames) {
    const std::vector<QString> t = buildStatusNames();
    ASSERT_EQ(t.size(), 257u);
    // Values below 128 are data bytes, not statuses, and 256 is the extra last element.
    for (int n : {0, 64, 127, 256}) EXPECT_EQ(t[n], "") << n;
    // Below 240 the low four bits are the channel, so 16 neighbours share a name: 128 and 143 are
    // the two ends of Note Off. From 240 the whole byte picks the name.
    const std::pair<int, const char*> named[] = {
        {128, "Note Off"}, {143, "Note Off"}, {144, "Note On"}, {159, "Note On"}, {160, "Polyphonic Aftertouch"},
        {191, "Control Change"}, {192, "Program Change"}, {208, "Channel Aftertouch"}, {239, "Pitch Bend"},
        {240, "System Exclusive"}, {241, "MIDI Time Code Qtr Frame"}, {243, "Song Select (Song #)"},
        {244, "Reserved"}, {245, "Reserved"}, {247, "End of SysEx"}, {249, "Reserved"}, {250, "Start"},
        {253, "Reserved"}, {254, "Active Sensing"}, {255, "System Reset"}};
    for (const auto& [n, name] : named) EXPECT_EQ(t[n], name) << n;
}

TEST(MidiNames, NoteNames) {
    const std::vector<QString> t = buildNoteNames();
    ASSERT_EQ(t.size(), 129u);
    EXPECT_EQ(t[128], "");
    // The octave is n / 12 - 2 and the note n % 12: 70 gives octave 3 and step 10, A#3.
    const std::pair<int, const char*> named[] = {{0, "C-2"},  {1, "C#-2"}, {11, "B-2"}, {12, "C-1"}, {23, "B-1"},
                                                 {24, "C0"},  {60, "C3"},  {62, "D3"},  {69, "A3"},  {70, "A#3"},
                                                 {126, "F#8"}, {127, "G8"}};
    for (const auto& [n, name] : named) EXPECT_EQ(t[n], name) << n;
    // Sharps only, no flats. The match is case-sensitive, so the note B passes.
    for (const QString& s : t) EXPECT_FALSE(s.contains('b')) << s.toStdString();
    // Just outside 0-127 on either side, the lookup gives an empty name.
    EXPECT_EQ(noteName(-1), "");
    EXPECT_EQ(noteName(128), "");
}

}  // namespace
}  // namespace zel::MIDIDefinitions
