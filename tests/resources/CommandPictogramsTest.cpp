#include "resources/CommandPictograms.h"

#include <gtest/gtest.h>

// Find searches the table by halves: it must stay ordered, one drawing per identifier.
TEST(CommandPictograms, TheTableIsOrderedAndFindsEachIdentifier)
{
    const auto all = CommandPictograms::All();
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(all[i - 1].id, all[i].id);
        }
        EXPECT_EQ(CommandPictograms::Find(all[i].id), &all[i]);
        EXPECT_TRUE(all[i].svg.starts_with("<svg") && all[i].svg.ends_with("</svg>")) << all[i].id;
    }
    for (const int absent : {all.front().id - 1, 308, all.back().id + 1})
        EXPECT_EQ(CommandPictograms::Find(absent), nullptr) << absent;
}
