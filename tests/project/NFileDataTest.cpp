/*
 * Tests file entries that hold a path alone or a path with an identifier: how two entries are
 * compared, stored as XML, cloned, cleared and assigned to each other. The identified kind is also
 * used through pointers to the plain kind, so cloning and assigning have to keep the identifier
 * there. Mixed assignments are not symmetric: one direction just drops the identifier, the other
 * ends in an assertion. To observe that one, a guard object turns assertions into exceptions for
 * the length of a scope.
 */
#include "project/NFileData.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/ReportAssertion.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{
NFilePath PathOf(const char* text)
{
    NFilePath path;
    path.SetStoredText(NStr(text));
    return path;
}

GlobalID NewId()
{
    GlobalID id;
    id.Generate();
    return id;
}
} // namespace

TEST(NFileIdData, IsSameTellsPathIdentifierAndBoth)
{
    const GlobalID id = NewId();
    const NFileIdData file(PathOf("/p/a.prj"), id);
    struct Case
    {
        const char* name;
        NFileIdData other;
        bool strict;
        bool same;
        int match;
    };
    // Without strict, an equal path or an equal identifier is enough, and match tells which: 1 for
    // the path, 2 for the identifier, 3 for both. With strict both must agree, and match is 1
    // either way. A result of false also leaves 1, so match means something only together with
    // true. The path comparison respects case: /p/A.prj is not /p/a.prj.
    const Case cases[] = {
        {"SameFile", NFileIdData(PathOf("/p/a.prj"), id), false, true, 3},
        {"SameFileStrict", NFileIdData(PathOf("/p/a.prj"), id), true, true, 1},
        {"MovedFile", NFileIdData(PathOf("/q/a.prj"), id), false, true, 2},
        {"MovedFileStrict", NFileIdData(PathOf("/q/a.prj"), id), true, false, 1},
        {"ReplacedFile", NFileIdData(PathOf("/p/a.prj"), NewId()), false, true, 1},
        {"PathOtherCase", NFileIdData(PathOf("/p/A.prj"), NewId()), false, false, 1},
        {"Unrelated", NFileIdData(PathOf("/q/b.prj"), NewId()), false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects 0, so a call that did not set match would fail here.
        int match = 0;
        EXPECT_EQ(file.IsSame(c.other, c.strict, &match), c.same);
        EXPECT_EQ(match, c.match);
    }
}

TEST(NFileIdData, WritesAndReadsPathAndIdentifier)
{
    const NFileIdData file(PathOf("/p/a b.prj"), NewId());
    NOutputXML writer{NTagName(NStr("Entry"))};
    file.Write(writer);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));
    NInputXML reader;
    ASSERT_TRUE(reader.OpenText(text, NTagName(NStr("Entry")), NStr(""), true));
    NFileIdData read;
    ASSERT_TRUE(read.Read(reader.GetNode()));
    EXPECT_TRUE(read.IsSame(file, true, nullptr));

    // A plain entry reads the same node and takes just the path from it. An empty path, as in the
    // text below, makes the read fail.
    NFileData plain;
    ASSERT_TRUE(plain.Read(reader.GetNode()));
    EXPECT_STREQ(plain.GetPath().GetText(), "/p/a b.prj");
    ASSERT_TRUE(reader.OpenText(NStr("<Entry><Path></Path></Entry>"), NTagName(NStr("Entry")),
                                NStr(""), true));
    EXPECT_FALSE(plain.Read(reader.GetNode()));
}

TEST(NFileIdData, CloneClearAndAssign)
{
    const NFileIdData file(PathOf("/p/a.prj"), NewId());
    // The copy is held as the base type but still has the identifier, so Clone keeps the actual
    // type.
    const std::unique_ptr<NFileData> copy = file.Clone();
    EXPECT_TRUE(copy->HasIdentifier());
    EXPECT_TRUE(copy->IsSame(file, true, nullptr));
    copy->Clear();
    EXPECT_TRUE(copy->GetPath().IsEmpty());
    EXPECT_TRUE(copy->GetIdentifier().IsNil());
    copy->Assign(file);
    EXPECT_TRUE(copy->IsSame(file, true, nullptr));
    // A new instance has a fresh identifier of its own.
    const std::unique_ptr<NFileData> fresh = file.NewInstance();
    EXPECT_FALSE(fresh->GetIdentifier().IsNil());
    EXPECT_NE(fresh->GetIdentifier(), file.GetIdentifier());
    EXPECT_TRUE(NFileData().GetIdentifier().IsNil());
}

namespace
{
// A type of its own, so that the catch below takes failed assertions and lets other exceptions
// through to the test framework.
struct Raised : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Turns a failed assertion into an exception while it lives.
class ThrowingAssertions
{
public:
    // The reporter throws out of the code that failed the assertion, with the expression text as
    // what(). The previous reporter is kept and put back by the destructor, also when an exception
    // ends the scope.
    ThrowingAssertions()
        : m_previous(InstallAssertionReporter([](const char* expression, const char*, const char*,
                                                 int) { throw Raised(expression); }))
    {
    }
    ~ThrowingAssertions() { (void)InstallAssertionReporter(m_previous); }

private:
    NAssertionReporter m_previous;
};
} // namespace

TEST(NFileData, AssignAndIdentifierEdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"PlainIntoIdentifiedCopiesThePathThenRaisesTheConversionError",
         []
         {
             const GlobalID id = NewId();
             NFileIdData target(PathOf("/p/old.ims"), id);
             NFileData plain;
             plain.SetPath(PathOf("/p/new.ims"));
             // Installed only after the entries are set up, so just the Assign runs with the
             // throwing reporter.
             const ThrowingAssertions assertions;
             try
             {
                 target.Assign(plain);
                 ADD_FAILURE() << "no conversion error";
             }
             catch (const Raised& raised)
             {
                 EXPECT_STREQ(raised.what(), "Can not convert 'NFileData' in 'NFileIdData'.");
             }
             // The path was copied before the assertion was raised, so the target is changed
             // although Assign did not finish; its identifier stays.
             EXPECT_STREQ(target.GetPath().GetText(), "/p/new.ims");
             EXPECT_EQ(target.GetIdentifier(), id);
         }},
        {"IdentifiedIntoPlainCopiesThePathOnly",
         []
         {
             NFileData target;
             target.Assign(NFileIdData(PathOf("/p/a.ims"), NewId()));
             EXPECT_STREQ(target.GetPath().GetText(), "/p/a.ims");
             EXPECT_TRUE(target.GetIdentifier().IsNil());
         }},
        {"PlainEntriesShareOneEmptyIdentifier",
         []
         {
             NFileData a;
             NFileData b;
             b.SetPath(PathOf("/p/b.ims"));
             EXPECT_TRUE(a.GetIdentifier().IsNil());
             // Addresses are compared, not values: plain entries store no identifier and return a
             // reference to one common nil object, as does a clone.
             EXPECT_EQ(&a.GetIdentifier(), &b.GetIdentifier());
             EXPECT_EQ(&a.GetIdentifier(), &a.Clone()->GetIdentifier());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}
