/*
 * Splits server outputs into stereo pairs and finds a pair again by its identity.
 */
#include "platform/sound/outputpairs.h"

#include <algorithm>
#include <map>

namespace zel::sound {

std::vector<OutputPair> outputPairs(const std::vector<ServerOutput>& outputs) {
    std::vector<OutputPair> out;
    std::map<std::string, int> seen;
    for (const ServerOutput& o : outputs) {
        std::string shown = o.description.empty() ? o.name : o.description;
        // Counted per output, before any range is appended: two four-channel outputs called "Card"
        // give "Card", "Card 3-4", "Card (2)" and "Card (2) 3-4".
        const int count = ++seen[shown];
        if (count > 1) shown += " (" + std::to_string(count) + ")";
        // Five channels give two pairs; one channel or none still gives one.
        const int pairs = o.channels > 2 ? o.channels / 2 : 1;
        for (int p = 0; p < pairs; ++p) {
            OutputPair pair;
            pair.output = o.name;
            pair.channels = o.channels;
            pair.first = 2 * p;
            pair.info = {shown, o.name};
            if (p > 0) {
                // Ranges count from 1 while first counts from 0: p = 1 has first 2 and reads
                // "3-4".
                const std::string range = std::to_string(2 * p + 1) + "-" + std::to_string(2 * p + 2);
                pair.info.description += " " + range;
                pair.info.identity += "#" + range;
            }
            out.push_back(std::move(pair));
        }
    }
    return out;
}

const OutputPair* findPair(const std::vector<OutputPair>& pairs, const std::string& identity) {
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const OutputPair& p) { return p.info.identity == identity; });
    // Points into the caller's vector, so it must not outlive it.
    return it == pairs.end() ? nullptr : &*it;
}

}  // namespace zel::sound
