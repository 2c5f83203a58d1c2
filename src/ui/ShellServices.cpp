/*
 * Opens documents, links and the manual through the installed NShellOpener, starts programs, and
 * reports failures in message boxes. Documents pass through OpenPath, which checks existence and
 * read access before the opener is called. Links take a stricter route: web addresses go to the
 * opener as they are, and anything else must resolve to an existing file inside the given folder.
 * ShellOpenAndWait shows nothing and leaves its result for GetLastOpenResult, from which
 * ShowOpenError can choose its words.
 */
#include "ui/ShellServices.h"

#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "platform/NChildProcess.h"
#include "platform/SystemServices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// One result per thread, written only by ShellOpenAndWait; OpenDocument and OpenLink leave it
// alone.
thread_local NShellOpener::Result t_lastResult = NShellOpener::Result::Opened;

void ShowError(const NBaseString& title, const NBaseString& text, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, title, text, detail, -1);
}

bool StartsWithIgnoringCase(const NBaseString& text, const char* prefix)
{
    const NStr start(prefix);
    return text.GetLength() >= start.GetLength() &&
           text.Matches(start, false, TRange<int>(0, start.GetLength() - 1));
}

bool HasControlCharacters(const NBaseString& text)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and count as control characters.
    for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f)
            return true;
    return false;
}

/// The path made absolute against the working folder, so that the opener never reads it as an
/// option; empty when the working folder is unknown.
NString AbsoluteText(const NFilePath& path)
{
    if (path.GetText()[0] == NFilePath::kSeparator)
        return path.GetString();
    // With a null buffer getcwd allocates the text with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    if (!folder)
        return NString();
    return NString(NStr(folder.get()), NCharStr(NFilePath::kSeparator), path.GetString());
}

/// A document that does not exist or cannot be read never reaches the opener.
NShellOpener::Result OpenPath(const NFilePath& path)
{
    if (path.IsEmpty() || !path.Exists())
        return NShellOpener::Result::NotFound;
    // errno is read straight after access fails, before another call can change it.
    if (access(path.GetText(), R_OK) != 0)
        return errno == ENOMEM ? NShellOpener::Result::NotEnoughMemory
                               : NShellOpener::Result::AccessDenied;
    const NString target = AbsoluteText(path);
    if (target.IsEmpty())
        return NShellOpener::Result::Failed;
    return NShellOpener::Get().Open(target);
}

// The digit's value, or -1 for any other character; 'F' is lowered to 'f' and gives 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = CharToLower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

/// The path of a file: address (file:/p, file:///p or file://localhost/p, %-escapes decoded);
/// false for another host or a broken escape.
bool FileAddressToPath(const NBaseString& address, NString& out)
{
    int start = 5; // after "file:"
    if (StartsWithIgnoringCase(address, "file://localhost/"))
        start = 16;
    else if (StartsWithIgnoringCase(address, "file:///"))
        start = 7;
    else if (StartsWithIgnoringCase(address, "file://"))
        return false;
    std::string path;
    for (int i = start; i < address.GetLength(); ++i)
    {
        if (address[i] != '%')
        {
            path += address[i];
            continue;
        }
        // Both digits must lie within the text, so "a%4" is refused. "%41" gives 4 and 1, thus 65,
        // the letter A.
        const int high = i + 2 < address.GetLength() ? HexValue(address[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(address[i + 2]) : -1;
        // "%00" is refused as well, since a zero byte would cut the path short at c_str below.
        if (low < 0 || (high == 0 && low == 0))
            return false;
        path += char(high * 16 + low);
        // Skips the two digits; the loop's own step moves past the last of them.
        i += 2;
    }
    out = path.c_str();
    return true;
}

/// The file that text names (a path, absolute or relative to folder, or a file: address), with
/// links and ".." resolved, when it exists and lies inside folder.
bool ResolveInside(const NBaseString& text, const NFilePath& folder, NFilePath& out)
{
    // Without a folder there is nothing to be inside of, so every file link is refused.
    if (folder.IsEmpty())
        return false;
    NString pathText(text);
    if (StartsWithIgnoringCase(text, "file:") && !FileAddressToPath(text, pathText))
        return false;
    if (pathText.IsEmpty())
        return false;
    const NFilePath candidate = pathText[0] == NFilePath::kSeparator
                                    ? NFilePath(NFilePath::Empty(), pathText)
                                    : NFilePath(folder, pathText);
    char realFolder[PATH_MAX];
    char realFile[PATH_MAX];
    // Both sides are resolved before they are compared. With folder /docs, "../etc/x" becomes
    // /etc/x and is refused, and a link within the folder is judged by its target. realpath also
    // fails for a file that does not exist.
    if (realpath(folder.GetText(), realFolder) == nullptr ||
        realpath(candidate.GetText(), realFile) == nullptr)
        return false;
    const NFilePath inside(NFilePath::Empty(), NStr(realFile));
    const NFilePath within(NFilePath::Empty(), NStr(realFolder));
    // The folder itself does not count as a file inside it.
    if (inside.IsEqual(within) || !inside.StartsWith(within))
        return false;
    // The caller opens this resolved path, the very one that was compared, not the text of the
    // link.
    out = inside;
    return true;
}
} // namespace

void OpenDocument(const NFilePath& path)
{
    const QBusyState busy;
    const char* message = nullptr;
    // NotFound can come from the check in OpenPath or from the opener, which is why that case
    // looks at the path again.
    switch (OpenPath(path))
    {
    case NShellOpener::Result::Opened:
        return;
    case NShellOpener::Result::NotFound:
        // The opener may miss a file that exists (a folder on its path it cannot enter): then
        // the user learns nothing wrong.
        if (path.Exists())
            return;
        message = "The following file doesn't exist :\n";
        break;
    case NShellOpener::Result::NoAssociation:
        message = "There is no application associated with the following file :\n";
        break;
    // Denied access, lack of memory, a sharing violation and other failures share this one
    // message.
    default:
        message = "The following file cannot be open :\n";
        break;
    }
    ShowError(NStr("Open File"), NString(NStr(message), path.GetString()), NStr(""));
}

bool OpenLink(const NBaseString& address, const NFilePath& folder)
{
    // Stays false for every refusal, so a bad character, a file outside the folder and a failed
    // open all end in the same message.
    bool opened = false;
    if (!HasControlCharacters(address))
    {
        NFilePath file;
        // Only these two schemes reach the opener as addresses. Another one, such as "mailto:a",
        // is treated as a file name relative to folder and fails unless such a file exists.
        if (StartsWithIgnoringCase(address, "http://") ||
            StartsWithIgnoringCase(address, "https://"))
            opened = NShellOpener::Get().Open(address) == NShellOpener::Result::Opened;
        else if (ResolveInside(address, folder, file))
            opened = NShellOpener::Get().Open(file.GetString()) == NShellOpener::Result::Opened;
    }
    if (!opened)
        ShowError(NStr("Call Browser"),
                  NString(NStr("An error has occurred while trying to open the link "), address,
                          NStr(".")),
                  NStr(""));
    return opened;
}

bool ShellOpenAndWait(const NFilePath& path)
{
    // Stored before answering, so a caller that gets false can ask GetLastOpenResult for the
    // reason, on the same thread and before its next call here.
    t_lastResult = OpenPath(path);
    return t_lastResult == NShellOpener::Result::Opened;
}

NShellOpener::Result GetLastOpenResult()
{
    return t_lastResult;
}

void OpenUserManual(const NFilePath& path)
{
    // The result is read right after the failed call, while it still belongs to this path.
    if (!ShellOpenAndWait(path))
        ShowOpenError(NStr("Open User manual"), NStr("User manual"), NStr("Please install it."),
                      GetLastOpenResult(), path);
}

// Each result has its own sentence built around name, for example "User manual not found". detail
// is shown only for NotFound, where advice such as installing the file helps; the other cases give
// just the path.
void ShowOpenError(const NBaseString& title, const NBaseString& name, const NBaseString& detail,
                   NShellOpener::Result result, const NFilePath& path)
{
    // The path on a line of its own, so that the user can open the file by hand.
    const auto withPath = [&path](const NBaseString& text)
    {
        // Every branch returns an NString, as the lambda's deduced return type requires. An empty
        // path leaves the text alone, and an empty text gives the path without a blank line before
        // it.
        if (path.IsEmpty())
            return NString(text);
        if (text.IsEmpty())
            return NString(path.GetString());
        return NString(text, NStr("\n"), path.GetString());
    };
    switch (result)
    {
    case NShellOpener::Result::SharingViolation:
        ShowError(title, NStr("Sharing violation error"), withPath(NStr("")));
        break;
    case NShellOpener::Result::NoAssociation:
        ShowError(title, NString(NStr("No file association with "), name), withPath(NStr("")));
        break;
    case NShellOpener::Result::NotEnoughMemory:
        ShowError(title, NString(NStr("Not enough memory to open "), name), withPath(NStr("")));
        break;
    case NShellOpener::Result::NotFound:
        ShowError(title, NString(name, NStr(" not found")), withPath(detail));
        break;
    case NShellOpener::Result::AccessDenied:
        ShowError(title, NString(NStr("Access denied to "), name), withPath(NStr("")));
        break;
    default:
        ShowError(title, NString(NStr("Impossible to open "), name), withPath(NStr("")));
        break;
    }
}

bool RunApplication(const NBaseString& application, const NStringArray& arguments)
{
    NFilePath registered;
    // An application without a registered path is started under the name given.
    const NString program =
        GetApplicationPath(application, registered) ? registered.GetString() : NString(application);
    NChildProcess child;
    // A started child is left to run; it is reaped once it ends.
    if (child.Start(program, arguments))
        return true;
    // This joined line is only for the message; Start receives the arguments as separate strings,
    // so one containing spaces remains a single argument.
    NString command(program);
    for (const NString* argument : arguments)
        command.Append(NStr(" "), *argument);
    ShowError(NStr("Query Error"),
              NString(NStr("The command \""), command, NStr("\" could not be execute.")), NStr(""));
    return false;
}
