/*
 * Checks the table that gives old objects a shared identity by identifier and kind, and the
 * run-time names of the old classes. MS-Run data, match-set entries and match sets register
 * themselves on construction, and the tests then look at the table through GetMemoryIDManager().
 * That table is global and keeps its elements from test to test, so the tests use newly generated
 * identifiers and compare counts with one taken earlier, not with fixed numbers.
 */
#include "LegacyFixtures.h"
#include "MessageRecorder.h"

#include "legacy/MemoryIDManager.h"
#include "legacy/NFileSet.h"
#include "legacy/NGelData.h"
#include "legacy/NGelFolder.h"
#include "legacy/NPop.h"
#include "legacy/NRawGelsManager.h"
#include "legacy/NSet.h"

#include <gtest/gtest.h>

#include <string>

using namespace deprecated;

namespace
{

GlobalID NewIdentifier()
{
    GlobalID identifier;
    identifier.Generate();
    return identifier;
}

NGelData::GelDataInput Input(const GlobalID& identifier, const char* path)
{
    NGelData::GelDataInput input;
    input.identifier = identifier;
    input.path = PathOf(path);
    input.kind = 0;
    return input;
}

} // namespace

TEST(MemoryIDManager, SameIdentifierAndKindShareOneElement)
{
    const GlobalID identifier = NewIdentifier();
    MessageRecorder boxes;
    // Folder MS-Runs read twice, and match-set entries read twice, under one identifier each.
    NGelData first(Input(identifier, "/runs/a.gel"));
    NGelData second(Input(identifier, "/runs/a.gel"));
    // The second object with this identifier and kind takes over the existing element instead of
    // adding one, and the element then points to the latest object.
    EXPECT_EQ(first.GetMemoryID().GetIndex(), second.GetMemoryID().GetIndex());
    EXPECT_EQ(GetMemoryIDManager().GetElem(first.GetMemoryID().GetIndex()).object, &second);

    NPop matchSet(nullptr);
    const GlobalID entryId = NewIdentifier();
    NPop::PopGel a(matchSet, first, entryId);
    NPop::PopGel b(matchSet, second, entryId);
    EXPECT_EQ(a.GetMemoryID().GetIndex(), b.GetMemoryID().GetIndex());
    // GetObject() goes through the shared element, so the earlier entry also leads to the later
    // one and not to itself.
    EXPECT_EQ(a.GetMemoryID().GetObject(), &b);
    EXPECT_EQ(b.GetMemoryID().GetObject(), &b);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(MemoryIDManager, AnotherKindIsDataCorruptionAndRebindingAddsAnElement)
{
    MemoryIDManager& table = GetMemoryIDManager();
    const GlobalID identifier = NewIdentifier();
    MessageRecorder boxes;
    NPop matchSet(nullptr);
    NGelData data;
    NPop::PopGel entry(matchSet, data, identifier);
    const std::int32_t entryIndex = entry.GetMemoryID().GetIndex();

    // A project MS-Run (kind 3) read under the entry's (kind 7) identifier.
    int object = 0;
    GelProjectID identity;
    // The kinds differ, so the element is refused with an error box. The identity stays at index
    // 0, and element 0 takes the object meanwhile.
    identity.Register(identifier, &object);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Data Corruption");
    EXPECT_EQ(boxes.Messages()[0].text,
              "The object '" + std::string(identifier.GetText().GetText()) + "' has a bad type !!!");
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(identity.GetIndex(), 0);
    EXPECT_EQ(table.GetElem(0).object, &object);

    // Counted after Register, so the difference below comes from Bind alone.
    const std::int32_t count = table.GetCount();
    identity.Bind(identifier);
    EXPECT_EQ(table.GetCount(), count + 1);
    // New elements go at the end, so the old count is the new index: with 5 elements before, Bind
    // makes a sixth one at index 5. The object moves along from element 0.
    EXPECT_EQ(identity.GetIndex(), count);
    EXPECT_EQ(table.GetElem(count).kind, GelProjectID::kKind);
    EXPECT_EQ(table.GetElem(count).object, &object);
    // The entry keeps its element; a look-up now finds the later one.
    EXPECT_EQ(entry.GetMemoryID().GetIndex(), entryIndex);
    EXPECT_EQ(table.GetElem(entryIndex).object, &entry);
    std::int32_t found = -1;
    ASSERT_TRUE(table.Find(identifier, found));
    EXPECT_EQ(found, count);
    EXPECT_EQ(boxes.Messages().size(), 1u);
    // Element 0 outlives this test and would otherwise keep the address of the local variable
    // object.
    table.SetObject(0, nullptr, 0);
}

TEST(MemoryIDManager, NilIsNeverFound)
{
    MemoryIDManager& table = GetMemoryIDManager();
    std::int32_t index = -1;
    EXPECT_FALSE(table.Find(GlobalID(), index));
    // A failed look-up leaves the caller's index as it was.
    EXPECT_EQ(index, -1);
    // Element 0 has a nil identifier, so without a special case a search for nil could end there.
    EXPECT_TRUE(table.GetElem(0).identifier.IsNil());
    EXPECT_EQ(table.GetElem(0).kind, GelProjectID::kKind);
    // Every object read without an identifier gets its own element.
    NPop matchSet(nullptr);
    NGelData data;
    NPop::PopGel a(matchSet, data, GlobalID());
    NPop::PopGel b(matchSet, data, GlobalID());
    EXPECT_NE(a.GetMemoryID().GetIndex(), b.GetMemoryID().GetIndex());
    // Index 0 means not bound, so even an entry without an identifier must get a different index.
    EXPECT_NE(a.GetMemoryID().GetIndex(), 0);
    EXPECT_EQ(a.GetMemoryID().GetObject(), &a);
}

TEST(MemoryIDManager, DestroyedObjectsLeaveTheirElements)
{
    MemoryIDManager& table = GetMemoryIDManager();
    const GlobalID runId = NewIdentifier();
    const GlobalID entryId = NewIdentifier();
    std::int32_t runIndex = 0;
    std::int32_t entryIndex = 0;
    const std::int32_t count = table.GetCount();
    {
        // The inner block ends the objects in reverse order: the entry goes before the run and the
        // match set it refers to.
        NPop matchSet(nullptr);
        NGelData run(Input(runId, "/runs/b.gel"));
        NPop::PopGel entry(matchSet, run, entryId);
        runIndex = run.GetMemoryID().GetIndex();
        entryIndex = entry.GetMemoryID().GetIndex();
    }
    // Elements are never removed: the run's loses its identifier, the entry's its object.
    EXPECT_GE(table.GetCount(), count + 3);
    EXPECT_TRUE(table.GetElem(runIndex).identifier.IsNil());
    std::int32_t found = 0;
    EXPECT_FALSE(table.Find(runId, found));
    // The entry's identifier can still be found, at the same index, so a caller must be ready for
    // an element whose object is null.
    EXPECT_TRUE(table.Find(entryId, found));
    EXPECT_EQ(found, entryIndex);
    EXPECT_EQ(table.GetElem(entryIndex).object, nullptr);
}

TEST(MemoryIDManager, PlaceholderIsRecognisedInEitherCase)
{
    for (const char* text : {"718C757B-2EFE-445c-B43B-0366E067F531",
                             "718c757b-2efe-445c-b43b-0366e067f531",
                             "718C757B-2EFE-445C-B43B-0366E067F531"})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(IsFixedLegacyIdentity(GlobalID(NStr(text))));
    }
    EXPECT_FALSE(IsFixedLegacyIdentity(GlobalID()));
    // Only the last digit differs, which shows that the whole identifier is compared.
    EXPECT_FALSE(IsFixedLegacyIdentity(GlobalID(NStr("718C757B-2EFE-445c-B43B-0366E067F532"))));
    // The text comes out in lower case whatever the case of the source.
    EXPECT_STREQ(FixedLegacyIdentity().GetText().GetText(), "718c757b-2efe-445c-b43b-0366e067f531");
}

TEST(MemoryIDManager, OldClassesKeepTheirRunTimeNames)
{
    NGelData::GelDataInput input = Input(NewIdentifier(), "/runs/c.gel");
    NGelFolder::FolderGel folderGel(input);
    NDige::DigeGel digeGel;
    NGelData data;
    NSet set(NStr("Reports"), NSet::kReports);
    NGelSet gelSet(NStr("Gels"));
    // The names are compared as exact text. NGelData is reported without its namespace, while the
    // two nested classes carry theirs, so renaming or moving a class must not alter these strings.
    const std::pair<const NRuntimeInfo*, const char*> cases[] = {
        {&set.GetRuntimeInfo(), "NSet"},
        {&gelSet.GetRuntimeInfo(), "NGelSet"},
        {&set.GetFileSet().GetRuntimeInfo(), "NFileSet"},
        {&gelSet.GetFileSet().GetRuntimeInfo(), "NGelFileSet"},
        {&data.GetRuntimeInfo(), "NGelData"},
        {&folderGel.GetRuntimeInfo(), "deprecated::NGelFolder::FolderGel"},
        {&digeGel.GetRuntimeInfo(), "deprecated::NDige::DigeGel"},
    };
    for (const auto& [info, name] : cases)
        EXPECT_STREQ(info->GetName().GetText(), name);
    // A copy keeps the file identity and the memory element.
    const std::unique_ptr<NGelData> copy = digeGel.Copy();
    EXPECT_STREQ(copy->GetRuntimeInfo().GetName().GetText(), "deprecated::NDige::DigeGel");
    const std::unique_ptr<NGelData> folderCopy = data.Copy();
    EXPECT_EQ(folderCopy->GetMemoryID().GetIndex(), data.GetMemoryID().GetIndex());
}
