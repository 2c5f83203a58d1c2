/*
 * Checks that the names manager keeps repeated registrations in order, skips an empty name and
 * also receives the key a value definition makes from its name.
 */
#include "command/NNamesManager.h"

#include "command/IntValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> NamesSince(int first)
{
    // The manager is shared by the whole process, so only names added after first are compared.
    const NDynamicArray<NHashString*>& names = NNamesManager::Instance().GetNames();
    std::vector<std::string> out;
    for (int i = first; i < names.GetCount(); ++i)
        out.emplace_back(names[i]->GetText().GetText());
    return out;
}

TEST(NNamesManager, KeepsEveryRegistrationInOrder)
{
    const int first = NNamesManager::Instance().GetNames().GetCount();
    NNamesManager::Instance().Register(NStr("Open"));
    NNamesManager::Instance().Register(NStr(""));
    NNamesManager::Instance().Register(NStr("Open"));
    IntValue::Def def(NStr("Image X: Left"), 0, 0, 1);
    EXPECT_EQ(NamesSince(first), (std::vector<std::string>{"Open", "Open", "Image_X__Left"}));
}
} // namespace
