/*
 * Takes one Dictionary through adding, removing and replacing, checking the key order along the
 * way and what duplicate and missing keys do.
 */
#include "platform/dictionary.h"

#include <gtest/gtest.h>

using zel::Dictionary;

TEST(DictionaryTest, KeepsInsertionOrderAndExactKeys) {
    Dictionary<int> d;
    d.add("Act 2", 2);
    d.add("Act 1", 1);
    d.add("act 1", 3);  // keys are exact: case matters
    EXPECT_THROW(d.add("Act 1", 9), std::invalid_argument);
    EXPECT_EQ(d.keys(), (std::vector<QString>{"Act 2", "Act 1", "act 1"}));
    d.remove("Act 2");
    EXPECT_EQ(d.keys(), (std::vector<QString>{"Act 1", "act 1"}));
    EXPECT_EQ(d.item("act 1"), 3);
    d.set("Act 3", 4);
    // Replacing a value keeps the key's place; a new key such as "Act 3" goes last.
    d.set("Act 1", 5);
    EXPECT_EQ(d.keys(), (std::vector<QString>{"Act 1", "act 1", "Act 3"}));
    EXPECT_EQ(d.item("Act 1"), 5);
    EXPECT_THROW(d.item("missing"), std::out_of_range);
    EXPECT_EQ(d.find("missing"), nullptr);
}
