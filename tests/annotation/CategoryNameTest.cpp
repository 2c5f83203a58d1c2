/*
 * Runs CheckCategoryName over accepted and refused names and compares the result and the message
 * box it raises. Each refused name is then checked again with messages turned off.
 */
#include "annotation/CategoryName.h"

#include "MessageRecorder.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct NameCase
{
    const char* name;
    const char* error; // empty: accepted
};
} // namespace

TEST(CheckCategoryName, RefusesEmptyReservedAndBracketedNewNamesWithTheirMessage)
{
    InitCategoryRegistry(NStr(""));
    // Registers a bracketed name, so that "organ[1]" below passes as an existing category,
    // ignoring case, while the unknown "Organ[2]" is refused.
    SharedCategoryData::FindOrCreate(NStr("Organ[1]"));

    // Reserved words match in any case, as "peakid" shows, and the message quotes the name as
    // typed.
    const NameCase cases[] = {
        {"Peptide", ""},
        {"Label", ""},
        {"label", ""},
        {"", "The category name cannot be empty."},
        {"Real X", "The category name 'Real X' is a reserved word."},
        {"peakid", "The category name 'peakid' is a reserved word."},
        {"FileName", "The category name 'FileName' is a reserved word."},
        {"Intensity", "The category name 'Intensity' is a reserved word."},
        {"Organ[2]", "Category name cannot include '[]'."},
        {"a]b", "Category name cannot include '[]'."},
        {"organ[1]", ""},
        {"Comment", ""},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        const bool expected = c.error[0] == '\0';
        EXPECT_EQ(CheckCategoryName(NStr("New Category"), NStr(c.name), true), expected);
        if (expected)
        {
            EXPECT_TRUE(boxes.Messages().empty());
            continue;
        }
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(boxes.Messages()[0].title, "New Category");
        EXPECT_EQ(boxes.Messages()[0].text, "Please change category name");
        EXPECT_EQ(boxes.Messages()[0].detail, c.error);

        // With false as the last argument the name is still refused, but without a message.
        MessageRecorder silent;
        EXPECT_FALSE(CheckCategoryName(NStr("New Category"), NStr(c.name), false));
        EXPECT_TRUE(silent.Messages().empty());
    }

    // The registry is global, so it is torn down to keep "Organ[1]" out of later tests.
    DestroyCategoryRegistry();
}
