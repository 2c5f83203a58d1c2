/*
 * Checks that references to runs and projects survive being written into parameter lists and read
 * back. A list stores an identifier and a path, while the process-wide registry keeps the same
 * pair under an entry number, and reading a run turns the first into the second. Since the tests
 * share that registry, whatever they bind has a freshly generated identifier and path. Project
 * identities come through an installed link, which one test supplies for part of its scope.
 */
#include "display/GelProjectIdParam.h"
#include "display/GelProjectLink.h"
#include "display/ProjectIdParam.h"

#include "FakeCommandHost.h"
#include "base/NFilePath.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelHistoryParam.h"
#include "msrun/GelID.h"
#include "msrun/GelIdParam.h"
#include "msrun/GlobalID.h"
#include "project/ProjectID.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
GlobalID NewId()
{
    GlobalID id;
    id.Generate();
    return id;
}

NFilePath Path(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// A path no other test registers.
NFilePath UniquePath(const char* name)
{
    // A newly generated identifier serves as the folder name, so the same file name can be used
    // again without meeting an earlier entry.
    return Path("/runs/" + std::string(NewId().GetText().GetText()) + "/" + name);
}

std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// A run's reference written from the registry reads back to the same entry; an unknown path
// registers a new entry.
TEST(GelIdParam, WritesTheRegistryEntryAndBindsItBack)
{
    const GlobalID id = NewId();
    const NFilePath path = UniquePath("a.ims");
    GelID run;
    run.Bind(id, path, 1);
    const std::unique_ptr<NParameterList> list = GelIdParam().NewList();
    GelIdParam::WriteGelID(run, *list);
    GlobalID readId;
    NFilePath readPath;
    std::int32_t kind = 0;
    GelIdParam::GetValues(*list, readId, readPath, kind);
    EXPECT_EQ(readId, id);
    EXPECT_EQ(Text(readPath.GetString()), Text(path.GetString()));
    EXPECT_EQ(kind, 1);

    GelID again;
    ASSERT_TRUE(GelIdParam::ReadGelID(*list, again));
    EXPECT_EQ(again.GetEntry(), run.GetEntry());

    // Taken before the read because a new entry goes at the end: with 5 entries, numbered 0 to 4,
    // the unknown run must become entry 5.
    const std::int32_t count = GetFileIDManager().GetCount();
    const NFilePath other = UniquePath("b.ims");
    GelIdParam::SetValues(NewId().GetText(), other, 1, *list);
    GelID fresh;
    ASSERT_TRUE(GelIdParam::ReadGelID(*list, fresh));
    EXPECT_EQ(fresh.GetEntry(), count);
    EXPECT_EQ(Text(fresh.GetPath().GetString()), Text(other.GetString()));
}

/// Links every MS-Run to one project entry, giving it one identifier there.
class TestLink : public GelProjectLink
{
public:
    // Install hands back the link that was there before, and the destructor reinstates it; nested
    // links must therefore end in reverse order.
    TestLink() : m_previous(Install(this)) {}
    ~TestLink() override { Install(m_previous); }

    bool GetProjectEntry(Gel&, std::int32_t& entry) override
    {
        entry = projectEntry;
        return true;
    }
    bool GetIdentifierInProject(Gel&, GlobalID& identifier) override
    {
        identifier = inProject;
        return true;
    }

    std::int32_t projectEntry = 0;
    GlobalID inProject;

private:
    GelProjectLink* m_previous;
};

// A pane names its run, the run's project and the run as that project knows it; without a
// pane or a link, nil identities.
TEST(RunReferences, PaneWritersNameTheRunAndItsProject)
{
    FakeCommandHost host;
    GelID run;
    run.Bind(NewId(), UniquePath("c.ims"), 1);
    Gel gel(run.GetEntry());
    GelPane pane(gel);

    const std::unique_ptr<NParameterList> gelList = GelIdParam().NewList();
    GelIdParam::WritePane(&pane, *gelList);
    GelID read;
    ASSERT_TRUE(GelIdParam::ReadGelID(*gelList, read));
    EXPECT_EQ(read.GetEntry(), run.GetEntry());
    GelIdParam::WritePane(nullptr, *gelList);
    // Starts as a real identifier, so a nil result shows that GetValues overwrote it with what the
    // null pane wrote.
    GlobalID id = NewId();
    NFilePath path;
    std::int32_t kind = 0;
    GelIdParam::GetValues(*gelList, id, path, kind);
    EXPECT_TRUE(id.IsNil());
    EXPECT_TRUE(path.IsEmpty());

    const std::unique_ptr<NParameterList> project = ProjectIdParam::Instance().NewList();
    const std::unique_ptr<NParameterList> inProject = GelProjectIdParam::Instance().NewList();
    GlobalID got = NewId();
    ProjectIdParam::WritePane(&pane, *project);
    ASSERT_TRUE(ProjectIdParam::Read(*project, got));
    // Read still succeeds here: a run without a project is stored as a nil identity, not as an
    // unreadable list.
    EXPECT_TRUE(got.IsNil()) << "no link installed";

    // Declared after the first write on purpose, since constructing it installs it and that write
    // has to run without a link.
    TestLink link;
    const GlobalID projectId = NewId();
    ProjectID projectFile;
    projectFile.Bind(projectId, UniquePath("p.prj"), ProjectID::kKind);
    // The link answers with a registry entry, so the project must be bound first for WritePane to
    // find projectId through it.
    link.projectEntry = projectFile.GetEntry();
    link.inProject = NewId();
    ProjectIdParam::WritePane(&pane, *project);
    GelProjectIdParam::WritePane(&pane, *inProject);
    ASSERT_TRUE(ProjectIdParam::Read(*project, got));
    EXPECT_EQ(got, projectId);
    ASSERT_TRUE(GelProjectIdParam::Read(*inProject, got));
    EXPECT_EQ(got, link.inProject);
    GelProjectIdParam::WritePane(nullptr, *inProject);
    ASSERT_TRUE(GelProjectIdParam::Read(*inProject, got));
    EXPECT_TRUE(got.IsNil());

    // Overwrites the stored identifier with text that cannot be parsed; Read reports success and
    // gives nil.
    inProject->GetAt(0)->GetAt(0)->SetString(NStr("not an identifier"));
    ASSERT_TRUE(GelProjectIdParam::Read(*inProject, got));
    EXPECT_TRUE(got.IsNil());
}

// Only neighbours are merged: A, A, B, A keeps A, B, A, then the run's own record.
TEST(GelHistoryParam, RemovesNeighbouringDuplicatesOnly)
{
    GelHistoryInfo a;
    a.path = Path("/runs/a.ims");
    a.identifier = NewId();
    GelHistoryInfo b;
    b.path = Path("/runs/b.ims");
    b.identifier = NewId();
    GelHistoryArray history;
    for (const GelHistoryInfo* record : {&a, &a, &b, &a})
        history.AddCopy(*record);
    GelID own;
    own.Bind(NewId(), UniquePath("own.ims"), 1);

    const std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    GelHistoryParam::Write(own, GelInfo(), history, *list);
    // Five records go in, A, A, B, A and the run's own; the second A equals its neighbour and is
    // dropped, leaving four.
    ASSERT_EQ(list->GetAt(0)->GetCount(), 4);

    GelHistoryArray read;
    GlobalID ownId;
    ASSERT_TRUE(GelHistoryParam::Read(*list, &ownId, nullptr, nullptr, &read));
    EXPECT_EQ(ownId, own.GetIdentifier());
    // The run's own record comes back through ownId instead of the history, so three of the four
    // remain here.
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read[0]->identifier, a.identifier);
    EXPECT_EQ(read[1]->identifier, b.identifier);
    EXPECT_EQ(read[2]->identifier, a.identifier);
}
} // namespace
