/*
 * Moves an unreadable settings file out of the way under a dated name, then reports the outcome.
 * The first function fills a record with either the new path or an errno value, and the second
 * picks its message from that record alone, so they can run at different moments.
 */
#include "base/DamagedFile.h"

#include "base/FileSystem.h"
#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/NTime.h"
#include "base/SystemReason.h"

#include <cerrno>
#include <ctime>
#include <string>

namespace
{
/// Enough for every start within one second; more means something else is wrong.
constexpr int kMaxNames = 1000;

std::string LocalStamp(const NTime& when)
{
    const std::int64_t ticks = std::int64_t(when.GetFileTime() - NTime::kUnixEpochTicks);
    const std::time_t seconds = std::time_t(ticks / NTime::kTicksPerSecond);
    std::tm local{};
    char text[32] = "";
    // A time that can't be converted gets a fixed stamp, so the file is still moved.
    if (localtime_r(&seconds, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0)
        return "00000000-000000";
    return text;
}

} // namespace

DamagedFile SetAsideDamagedFile(const NFilePath& path, const NTime& when)
{
    DamagedFile result;
    result.path = path;
    if (path.IsFolder())
    {
        result.error = EISDIR;
        return result;
    }
    NFilePath folder;
    NString name;
    NString extension;
    path.Split(folder, name, extension);
    const std::string base = std::string(name.GetText()) + "-damaged-" + LocalStamp(when);
    // Split gives the extension without its dot, which is put back here; a name without an
    // extension gets no trailing dot.
    const std::string suffix = extension.IsEmpty() ? "" : std::string(".") + extension.GetText();
    for (int n = 1; n <= kMaxNames; ++n)
    {
        const std::string kept = base + (n > 1 ? "-" + std::to_string(n) : "") + suffix;
        if (MoveToName(path, NStr(kept.c_str())))
        {
            result.kept = NFilePath(folder, NStr(kept.c_str()));
            return result;
        }
        // Only a taken name is worth another try. Other errors end the loop at once, and after
        // kMaxNames taken names the reported error is EEXIST.
        if (errno != EEXIST)
            break;
    }
    result.error = errno;
    return result;
}

void ShowDamagedFile(const DamagedFile& file)
{
    const std::string path = file.path.GetText();
    if (file.IsKept())
    {
        const std::string detail = "The file '" + path + "' cannot be read. It was kept as '" +
                                   file.kept.GetText() + "'; the defaults are used in its place.";
        // The key of -1 bypasses the stored answers, so this message appears every time and offers
        // no box to silence it.
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Read XML"), NStr("Bad data format"),
                    NStr(detail.c_str()), -1);
        return;
    }
    const std::string detail = "The file '" + path +
                               "' cannot be read, nor kept under another name (" +
                               SystemReason(file.error).GetText() +
                               "). The defaults are used; the file is not written over.";
    ShowMessage(nullptr, NMessageKind::Error, NStr("Read XML"), NStr("Bad data format"),
                NStr(detail.c_str()), -1);
}
