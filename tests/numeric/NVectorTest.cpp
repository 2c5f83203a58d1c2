/*
 * Checks the NVector container, whose elements sit in one storage block between a left and a right
 * margin. The margins are reached by indices below 0 and from the count upward. The tests pin down
 * where the elements begin, what copying does to the margins and what remains after a refused
 * size.
 */
#include "numeric/NVector.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(NVector, SetCountPlacesElementsAfterLeftMargin)
{
    NVector<int> v;
    ASSERT_TRUE(v.SetCount(5, 2));
    EXPECT_EQ(v.GetElements() - v.GetStorage(), 2);
    // With only the left margin given, the right one takes the same size: 2 + 5 + 2 = 9 stored
    // values.
    for (int i = -2; i <= 6; ++i)
        v[i] = i;
    EXPECT_EQ(std::vector<int>(v.GetStorage(), v.GetStorage() + 9),
              (std::vector<int>{-2, -1, 0, 1, 2, 3, 4, 5, 6}));

    NVector<int> none;
    ASSERT_TRUE(none.SetCount(0));
    EXPECT_EQ(none.GetElements(), nullptr);
}

TEST(NVector, CopyWithAndWithoutMargins)
{
    NVector<float> source;
    ASSERT_TRUE(source.SetCount(4, 1, 3));
    for (int i = -1; i < 7; ++i)
        source[i] = float(10 + i);

    NVector<float> whole;
    ASSERT_TRUE(whole.Copy(source, true));
    EXPECT_EQ(whole.GetCount(), 4);
    EXPECT_EQ(whole.GetLeft(), 1);
    EXPECT_EQ(whole.GetRight(), 3);
    for (int i = -1; i < 7; ++i)
        EXPECT_EQ(whole[i], source[i]) << i;

    NVector<float> inner;
    // The copy without margins raises the count from 2 to 4 but keeps these margins of 2, not the
    // source's 1 and 3.
    ASSERT_TRUE(inner.SetCount(2, 2));
    inner.FillMargins(-1.0f);
    ASSERT_TRUE(inner.Copy(source, false));
    EXPECT_EQ(inner.GetLeft(), 2);
    EXPECT_EQ(inner.GetRight(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inner[i], source[i]) << i;
}

TEST(NVector, FillMarginsLeavesElements)
{
    NVector<float> v;
    ASSERT_TRUE(v.SetCount(3, 2, 1));
    for (int i = -2; i < 4; ++i)
        v[i] = 7.0f;
    v.FillMargins(0.0f);
    EXPECT_EQ(std::vector<float>(v.GetStorage(), v.GetStorage() + 6),
              (std::vector<float>{0, 0, 7, 7, 7, 0}));
}

TEST(NVector, RefusedSizesFailCleanly)
{
    NVector<float> v;
    ASSERT_TRUE(v.SetCount(3, 1));
    v[0] = 5.0f;
    // A negative count leaves the old contents in place, unlike the refusals below, which empty
    // the vector.
    EXPECT_FALSE(v.SetCount(-1));
    EXPECT_EQ(v.GetCount(), 3);
    EXPECT_EQ(v[0], 5.0f);

    // Count plus margins beyond INT_MAX must not wrap into a small request.
    EXPECT_FALSE(v.SetCount(INT_MAX - 1, 1, 1));
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(v.GetLeft(), 0);
    EXPECT_EQ(v.GetElements(), nullptr);

    // More bytes than any storage request may hold: the old storage is gone, the vector empty.
    ASSERT_TRUE(v.SetCount(3, 1));
    // 2^30 floats take 4 GiB, though the count itself fits an int.
    EXPECT_FALSE(v.SetCount(1 << 30));
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(v.GetElements(), nullptr);
    ASSERT_TRUE(v.SetCount(2, 1));
    EXPECT_EQ(v.GetElements() - v.GetStorage(), 1);
}
