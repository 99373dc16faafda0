// Multichannel outputs offered as stereo pairs, as every backend lists them.

#include "platform/sound/outputpairs.h"

#include <gtest/gtest.h>

namespace zel::sound {
namespace {

// Flattens each pair to "description = identity @first/channels", so one comparison checks names,
// order and placement. The last number is the whole output's channel count: a pair of an
// eight-channel card shows 8, not 2.
std::vector<std::string> listed(const std::vector<ServerOutput>& outputs) {
    std::vector<std::string> out;
    for (const OutputPair& p : outputPairs(outputs))
        out.push_back(p.info.description + " = " + p.info.identity + " @" + std::to_string(p.first) + "/" +
                      std::to_string(p.channels));
    return out;
}

TEST(OutputPairs, EachPairOfAMultichannelOutputIsADeviceWithAStableUniqueName) {
    using L = std::vector<std::string>;
    // Names count channels from 1 and first counts from 0, so "card#5-6" starts at 4. The order of
    // the expected strings matters too.
    struct Case {
        const char* what;
        std::vector<ServerOutput> outputs;
        L expected;
    } cases[] = {
        {"stereo and mono stay one device each", {{"st", "Desk", 2}, {"mo", "Mono", 1}},
         L{"Desk = st @0/2", "Mono = mo @0/1"}},
        {"eight channels give four pairs, the first under the output's own name", {{"card", "Card", 8}},
         L{"Card = card @0/8", "Card 3-4 = card#3-4 @2/8", "Card 5-6 = card#5-6 @4/8", "Card 7-8 = card#7-8 @6/8"}},
        {"an odd last channel is not offered", {{"c", "Five", 5}}, L{"Five = c @0/5", "Five 3-4 = c#3-4 @2/5"}},
        {"no description: the name", {{"bare", "", 4}}, L{"bare = bare @0/4", "bare 3-4 = bare#3-4 @2/4"}},
        {"a repeated description is numbered, pairs and all", {{"a", "USB", 2}, {"b", "USB", 4}},
         L{"USB = a @0/2", "USB (2) = b @0/4", "USB (2) 3-4 = b#3-4 @2/4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listed(c.outputs), c.expected) << c.what;

    const auto pairs = outputPairs({{"card", "Card", 8}});
    // ASSERT ends the test on null, before the next line dereferences the result.
    ASSERT_NE(findPair(pairs, "card#5-6"), nullptr);
    EXPECT_EQ(findPair(pairs, "card#5-6")->first, 4);
    EXPECT_EQ(findPair(pairs, "card#9-10"), nullptr);
    // The first pair counts as placed although it starts at channel 0, because its output has
    // eight channels; a plain stereo output does not.
    EXPECT_TRUE(findPair(pairs, "card")->placed());
    EXPECT_FALSE(outputPairs({{"st", "Desk", 2}})[0].placed());
}

TEST(OutputPairs, APairIsPlacedOnItsChannelsWithSilenceElsewhere) {
    const float stereo[] = {0.25f, -0.5f, 1.0f, 0.75f};
    std::vector<float> out(2 * 6, 9.0f);  // stale data the placing must clear
    // Two frames of six channels, with the pair starting at channel 2: the second frame's left
    // sample lands at index 1 * 6 + 2 = 8.
    placePair(stereo, out.data(), 2, 6, 2);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0.25f, -0.5f, 0, 0, 0, 0, 1.0f, 0.75f, 0, 0}));
}

}  // namespace
}  // namespace zel::sound
