#include "OldProjectWorld.h"

#include "base/NFile.h"

#include <dlfcn.h>
#include <functional>
#include <limits.h>
#include <mutex>
#include <set>
#include <unistd.h>

// Every fsync of this executable goes through here, so that a test can see what was flushed
// and when; the call itself is passed on.
namespace
{
std::mutex g_flushLock;
std::set<std::string>* g_flushed = nullptr; // while a test records

/// What the project file saw flushed when it was put in place; empty until then.
std::set<std::string> g_flushedBeforeProject;
bool g_projectPlaced = false;

bool RecordProjectPlacing(const NFilePath& /*temporary*/, const NFilePath& target)
{
    if (fs::path(Str(target.GetString())).extension() == ".prj")
    {
        const std::lock_guard<std::mutex> lock(g_flushLock);
        g_flushedBeforeProject = *g_flushed;
        g_projectPlaced = true;
    }
    return true;
}

/// Records the flushes and the project file's placing while it lives.
class FlushRecorder
{
public:
    FlushRecorder()
    {
        const std::lock_guard<std::mutex> lock(g_flushLock);
        g_flushed = &m_flushed;
        g_flushedBeforeProject.clear();
        g_projectPlaced = false;
        NFile::SetReplaceHook(&RecordProjectPlacing);
    }
    ~FlushRecorder()
    {
        NFile::SetReplaceHook(nullptr);
        const std::lock_guard<std::mutex> lock(g_flushLock);
        g_flushed = nullptr;
    }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

private:
    std::set<std::string> m_flushed;
};

std::string Canonical(const fs::path& path)
{
    return fs::canonical(path).string();
}
} // namespace

extern "C" int fsync(int descriptor)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    {
        const std::lock_guard<std::mutex> lock(g_flushLock);
        if (g_flushed != nullptr)
        {
            char target[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0)
                g_flushed->insert(std::string(target, std::size_t(n)));
        }
    }
    return real(descriptor);
}

namespace
{

struct FlushCase
{
    const char* name;
    /// Writes an old project of two runs into old; answers its file.
    std::function<std::string(ConversionWorld&)> write;
    bool secondGeneration;
};

// Every file of a converted project (the run copies included) and the folders naming them are
// on disk before the project file that leads to them is put in place.
TEST(ConversionFlush, EveryFileIsFlushedBeforeTheProjectFile)
{
    const std::vector<FlushCase> cases{
        {"first generation",
         [](ConversionWorld& w)
         {
             const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 3);
             const OldRun b = WriteOldRun(w.Old() + "/Runs/B.ims", 2, 2);
             const std::string file = w.Old() + "/P/P.prj";
             WriteV1Project(file, "P", V1Set{"Gels", {&a, &b}, {}});
             return file;
         },
         false},
        {"second generation",
         [](ConversionWorld& w)
         {
             const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 3);
             const OldRun b = WriteOldRun(w.Old() + "/Runs/B.ims", 2, 2);
             std::vector<V2MatchSet> sets{V2MatchSet{"Kidney", false, {&a, &b}, &a, &a, {}, ""}};
             return WriteV2Project(w.Old() + "/P", "P", {&a, &b}, sets, {});
         },
         true},
    };
    for (const FlushCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConversionWorld w;
        w.referenceAnswer = -1; // first generation: the runs go to "Converted Images"
        const std::string file = c.write(w);
        NFilePath created;
        bool converted = false;
        {
            FlushRecorder recorder;
            converted = c.secondGeneration ? ConvertProjectV2(NStr("Open Project"), PathOf(file),
                                                              PathOf(w.Dest()), created, nullptr)
                                           : ConvertProjectV1(NStr("Open Project"), PathOf(file),
                                                              PathOf(w.Dest()), created, nullptr);
        }
        ASSERT_TRUE(converted) << w.Told();
        ASSERT_TRUE(g_projectPlaced);
        const fs::path project = fs::path(Str(created.GetString())).parent_path();
        int copies = 0;
        for (const auto& entry : fs::recursive_directory_iterator(project))
        {
            if (!entry.is_regular_file() || entry.path() == fs::path(Str(created.GetString())))
                continue;
            if (entry.path().parent_path().filename() == "Raw Images")
                ++copies;
            EXPECT_EQ(g_flushedBeforeProject.count(Canonical(entry.path())), 1u) << entry.path();
            EXPECT_EQ(g_flushedBeforeProject.count(Canonical(entry.path().parent_path())), 1u)
                << entry.path().parent_path();
        }
        EXPECT_EQ(copies, 2);
    }
}

} // namespace
