/*
 * Builds one list of parameters from a definition and checks lookup, reset, validation, copying
 * and assignment on it. The fixture holds the definition and a fresh list made from it, and each
 * fixture test changes that list through its named children. A list refers back to its definition
 * by address, and the tests rely on this to see which definition a copy or an assigned list
 * follows. Lists of repeated elements, which grow through AddNew, are set against lists of fixed
 * named items, which do not.
 */
#include "command/NParameterList.h"

#include "AssertionRecorder.h"
#include "base/NException.h"
#include "base/NStringArray.h"
#include "command/BaseWindowParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// A settings group as the program declares one: scalars, a named and an unnamed list of
/// elements and a sub-list from a factory.
class SettingsDef : public NParameterList::Def
{
public:
    // The order of these calls fixes the child indexes the tests use: Count 0, Image_X 1, Files 2,
    // the unnamed list 3, Window 4.
    SettingsDef()
    {
        SetName(NStr("Settings"));
        AddInt(NStr("Count"), 3, 0, 10);
        AddString(NStr("Image X"), NStr("none"), true);
        AddNamedValuesDef(
            NStr("Files"),
            []
            {
                return std::unique_ptr<NParameter::Def>(
                    std::make_unique<StrValue::Def>(NStr("File"), NStr("a.txt"), false));
            });
        // The list added here has an empty key, which is why "" stands between Files and Window in
        // the expected keys.
        AddStringValues(NStr("Tag"), NStr("t"), true);
        AddDef([]
               { return std::unique_ptr<NParameter::Def>(std::make_unique<BaseWindowParam>()); });
    }
};

std::vector<std::string> KeysOf(NParameter& list)
{
    std::vector<std::string> keys;
    for (int i = 0; i < list.GetCount(); ++i)
        keys.emplace_back(list.GetAt(i)->GetDefinition().GetKey().GetText());
    return keys;
}

std::vector<std::string> StringsOf(const NParameterList& list)
{
    NStringArray strings;
    list.GetStrings(strings);
    std::vector<std::string> out;
    for (int i = 0; i < strings.GetCount(); ++i)
        out.emplace_back(strings[i]->GetText());
    return out;
}

class NParameterListTest : public ::testing::Test
{
protected:
    // The casts are unchecked: they hold because SettingsDef declares both children as lists.
    NParameterList& Files() { return static_cast<NParameterList&>(*m_list->Get(NStr("Files"))); }
    NParameterList& Window() { return static_cast<NParameterList&>(*m_list->Get(NStr("Window"))); }

    // The definition must stay declared before the list, because members are built in this order
    // and destroyed in reverse, and the list refers to the definition.
    SettingsDef m_def;
    std::unique_ptr<NParameterList> m_list = m_def.NewList();
};

TEST_F(NParameterListTest, NewListHoldsTheDefaultTreeInItemOrder)
{
    EXPECT_EQ(KeysOf(*m_list),
              (std::vector<std::string>{"Count", "Image_X", "Files", "", "Window"}));
    EXPECT_EQ(m_list->Get(NStr("Count"))->GetInt(), 3);
    EXPECT_EQ(Files().GetCount(), 0);
    EXPECT_EQ(KeysOf(Window()), (std::vector<std::string>{"Title", "Id"}));
}

TEST_F(NParameterListTest, FindsChildrenByKeyIgnoringCase)
{
    struct Case
    {
        const char* name;
        int index;
    };
    // Lookup ignores case but does not convert the name it is given: the definition turned "Image
    // X" into the key Image_X, so "image_x" finds index 1 and "Image X" finds nothing. File names
    // the elements of Files, not a child of the settings.
    const Case cases[] = {
        {"Count", 0},    {"COUNT", 0}, {"image_x", 1}, {"Image X", -1},
        {"Image:X", -1}, {"Files", 2}, {"File", -1},   {"Window", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_list->IndexOf(NStr(c.name)), c.index);
    }
}

TEST_F(NParameterListTest, GetOfAnUnknownNameRaisesTheAssertion)
{
    const AssertionRecorder assertions;
    EXPECT_THROW((void)m_list->Get(NStr("Image X")), QAssertException);
    EXPECT_EQ(AssertionRecorder::Last().count, 1);
    EXPECT_EQ(AssertionRecorder::Last().expression, "NParameterList::Get");
    EXPECT_EQ(AssertionRecorder::Last().file, "Vexo/BaseCommand/NParameter");
}

TEST_F(NParameterListTest, ScalarSettersDeleteTheChildrenAndResetRebuildsThem)
{
    m_list->Get(NStr("Count"))->SetInt(9);
    // A list holds no number, so setting one leaves it undefined, which for a list means without
    // children. Reset rebuilds them from the definition, so Count comes back as 3 and not as the 9
    // set before.
    m_list->SetInt(1);
    EXPECT_EQ(m_list->GetCount(), 0);
    EXPECT_TRUE(m_list->IsUndefined());
    m_list->Reset();
    EXPECT_EQ(m_list->GetCount(), 5);
    EXPECT_EQ(m_list->Get(NStr("Count"))->GetInt(), 3);
}

TEST_F(NParameterListTest, ResetOfValuesLeavesOneDefaultElement)
{
    Files().AddNew()->SetString(NStr("x"));
    Files().AddNew()->SetString(NStr("y"));
    // Reset differs from a new list here: a new Files list is empty, while a reset one holds a
    // single element with the default a.txt.
    Files().Reset();
    EXPECT_EQ(StringsOf(Files()), std::vector<std::string>{"a.txt"});
}

TEST_F(NParameterListTest, ErrorNamesTheFirstInvalidChildWithALineBreak)
{
    EXPECT_FALSE(m_def.IsValid(*m_list)); // the window title may not stay empty
    Window().Get(NStr("Title"))->SetString(NStr("Zoom"));
    EXPECT_TRUE(m_def.IsValid(*m_list));
    m_list->Get(NStr("Count"))->SetInt(11);
    // Two children are now invalid, Count with 11 and the empty title. The message names Count
    // because it comes first in item order.
    Window().Get(NStr("Title"))->SetUndefined();
    EXPECT_FALSE(m_def.IsValid(*m_list));
    NString message;
    m_def.GetError(*m_list, message);
    EXPECT_STREQ(message.GetText(), "The parameter 'Count' : 11\nis not in the range [0,10].\n");

    m_list->Get(NStr("Count"))->SetInt(2);
    // The same string is passed again without clearing it, so the text about Count must be gone.
    m_def.GetError(*m_list, message);
    // The window list's own message already ends with its line break.
    EXPECT_STREQ(message.GetText(), "The parameter 'Title'\nshould not be an empty string\n\n");
}

TEST_F(NParameterListTest, CopiesAreDeepAndKeepTheirKind)
{
    Files().AddNew()->SetString(NStr("a"));
    Files().AddNew()->SetString(NStr("b"));

    std::unique_ptr<NParameter> copy = m_list->Clone();
    EXPECT_EQ(&copy->GetDefinition(), &m_def);
    NParameterList& copiedFiles = static_cast<NParameterList&>(*copy->Get(NStr("Files")));
    // The clone must be a Values again and not a plain list, or the AddNew below could not make an
    // element.
    EXPECT_NE(copiedFiles.RuntimeCast(Values::s_runtimeInfo), nullptr);
    EXPECT_EQ(StringsOf(copiedFiles), (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(copiedFiles.AddNew(), nullptr);
    copy->Get(NStr("Count"))->SetInt(8);
    EXPECT_EQ(m_list->Get(NStr("Count"))->GetInt(), 3);
    EXPECT_EQ(Files().GetCount(), 2);
}

TEST_F(NParameterListTest, AssignSurvivesItselfAndItsOwnChildren)
{
    Window().Get(NStr("Title"))->SetString(NStr("Zoom"));
    m_list->Assign(*m_list);
    EXPECT_EQ(m_list->GetCount(), 5);

    // The source is deleted with the old children: it must be copied first.
    m_list->Assign(Window());
    EXPECT_EQ(KeysOf(*m_list), (std::vector<std::string>{"Title", "Id"}));
    EXPECT_STREQ(m_list->Get(NStr("Title"))->GetString().GetText(), "Zoom");
    // Assigning a list takes over its definition with its children, so the settings list now
    // carries the key of the window list.
    EXPECT_STREQ(m_list->GetDefinition().GetKey().GetText(), "Window");
}

TEST_F(NParameterListTest, AssignOfAnotherKindEmptiesTheList)
{
    IntValue::Def countDef(NStr("Count"), 1, 0, 9);
    IntValue count(countDef, 4);
    m_list->Assign(count);
    EXPECT_EQ(m_list->GetCount(), 0);
    // A source that is no list only empties the target. The definition stays, and the Reset below
    // needs it to rebuild the children.
    EXPECT_EQ(&m_list->GetDefinition(), &m_def);

    m_list->Reset();
    Files().AddNew();
    // The window list is a list but not one of repeated elements, so Files takes nothing from it
    // and can still make elements of its own kind.
    Files().Assign(Window());
    EXPECT_EQ(Files().GetCount(), 0);
    EXPECT_NE(Files().AddNew(), nullptr);
}

TEST_F(NParameterListTest, StringsGoInAndOutOfElementLists)
{
    NStringArray strings;
    ASSERT_TRUE(strings.Add(NStr("x.txt")));
    ASSERT_TRUE(strings.Add(NStr("")));
    ASSERT_TRUE(strings.Add(NStr("y z.txt")));
    Files().SetStrings(strings);
    // The empty string in the middle must stay an element of its own, or later strings would
    // shift.
    EXPECT_EQ(StringsOf(Files()), (std::vector<std::string>{"x.txt", "", "y z.txt"}));

    // A list of named items has no elements to add: it is only emptied.
    Window().SetStrings(strings);
    EXPECT_EQ(Window().GetCount(), 0);
}

TEST(Values, AnswersItsPlaceInTheClassChain)
{
    Values::Def def(std::make_unique<IntValue::Def>(NStr("N"), 0, 0, 1));
    Values values(def);
    // The distance counts the steps up to the asked class: 0 for the class itself, 1 for its base,
    // 2 for the base above, and -1 for a class outside the chain, where the cast gives null.
    EXPECT_EQ(values.RuntimeDistance(Values::s_runtimeInfo), 0);
    EXPECT_EQ(values.RuntimeDistance(NParameterList::s_runtimeInfo), 1);
    EXPECT_EQ(values.RuntimeDistance(NParameter::s_runtimeInfo), 2);
    EXPECT_EQ(values.RuntimeDistance(IntValue::s_runtimeInfo), -1);
    EXPECT_EQ(values.RuntimeCast(IntValue::s_runtimeInfo), nullptr);
    EXPECT_EQ(values.RuntimeCast(NParameter::s_runtimeInfo), static_cast<NParameter*>(&values));
}
} // namespace
