// Feeds arbitrary bytes to the archive reader as a zip file and restores every entry into a
// folder of its own, keeping the paths and flat: whatever the archive names, nothing outside that
// folder may change, no temporary file may stay behind, and the read must end in a result, never
// in a crash, a hang or undefined behaviour.
#include "base/NTaskDialogPresenter.h"
#include "project/CUnzipper.h"
#include "project/CZipper.h"
#include "ui/ShowProgress.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

// The progress scopes and the password setting belong to the window layer and the settings
// store, which this target does not link: scopes show nothing, and archives are read with the
// built-in password that the seeds are encrypted with.
ShowProgress::ShowProgress(const NBaseString&, const NBaseString&, int stepCount, bool, double,
                           bool, bool, int itemNumber, int displayKind)
    : m_displayKind(displayKind), m_refreshPeriod(0), m_refreshInterval(0), m_escapeCheck(false),
      m_cancelOnEscape(false), m_stepCount(stepCount), m_itemNumber(itemNumber),
      m_startPending(false), m_order(0)
{
}
ShowProgress::~ShowProgress() = default;
void ShowProgress::Start(int, int) {}
double ShowProgress::End()
{
    return 0;
}
void ShowProgress::Step() {}

std::vector<std::string> GetArchiveReadPasswords()
{
    return {"3B9E0D51-6C8A-4f7e-9D13-5E60C2A7F948"};
}

namespace
{
namespace fs = std::filesystem;

/// The sandbox: the input and a sentinel at its top, the destination deep below, so that an
/// entry that climbs out of the destination lands in the sandbox, where it is seen.
struct Sandbox
{
    static constexpr int kDepth = 48;

    Sandbox()
    {
        const char* root = std::getenv("TMPDIR");
        std::string folder =
            std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/archive-fuzz-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        top = folder;
        input = top / "input.zip";
        std::ofstream(top / "sentinel") << "keep";
        fs::path below = top;
        for (int i = 0; i < kDepth; ++i)
        {
            below /= "d";
            chain.insert(below);
        }
        destination = below / "dest";
        fs::create_directories(below);
    }
    ~Sandbox()
    {
        std::error_code error;
        fs::remove_all(top, error);
    }
    fs::path top;
    fs::path input;
    fs::path destination;
    std::set<fs::path> chain; // the folders above the destination
};

Sandbox& TheSandbox()
{
    static Sandbox sandbox;
    return sandbox;
}

/// The refusal boxes are answered without a word.
class QuietBoxes : public NTaskDialogPresenter
{
public:
    int RunTaskDialog(const Dialog&) override { return kFirstButton; }
};

/// Room for what one input can honestly hold, and no more.
std::uint64_t SomeFreeSpace(const std::string&)
{
    return 256u * 1024 * 1024;
}

/// Stops the run when anything but the input, the sentinel, the folders above the destination
/// and the destination's own content exists in the sandbox, or a temporary file stayed behind.
void CheckSandbox(const Sandbox& sandbox)
{
    const std::string inside = sandbox.destination.string() + "/";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sandbox.top))
    {
        const fs::path& path = entry.path();
        if (path.filename().string().starts_with(".spx-restore-"))
            std::abort();
        if (path != sandbox.input && path != sandbox.top / "sentinel" &&
            path != sandbox.destination && !sandbox.chain.contains(path) &&
            !path.string().starts_with(inside))
            std::abort();
    }
    std::ifstream sentinel(sandbox.top / "sentinel");
    std::string text;
    sentinel >> text;
    if (text != "keep")
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FreeSpaceQuery installed = InstallFreeSpaceQuery(SomeFreeSpace);
    static QuietBoxes boxes;
    static NTaskDialogPresenter* const previous = NTaskDialogPresenter::Install(&boxes);
    (void)installed;
    (void)previous;
    Sandbox& sandbox = TheSandbox();
    {
        std::ofstream out(sandbox.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (const int mode : {1, 0})
    {
        std::vector<std::string> names;
        std::vector<std::string> targets;
        (void)RestoreArchiveFiles(sandbox.input, sandbox.destination, nullptr, names, targets,
                                  mode);
        for (const std::string& target : targets)
            if (!target.starts_with(sandbox.destination.string() + "/"))
                std::abort();
        CheckSandbox(sandbox);
        std::error_code error;
        fs::remove_all(sandbox.destination, error);
    }
    return 0;
}
