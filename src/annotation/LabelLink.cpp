/*
 * Decides what a label's text links to and opens it for the user. OpenCategoryValue is the entry:
 * a definition with an external engine sends the text to OpenThroughEngine, otherwise
 * GetLabelLinkKind picks a web address, a file or a text link. The openers answer true also when
 * the user declines, so false is left for values that cannot be opened, which the caller then
 * reports. Two function-local statics last as long as the program: the set of engines the user has
 * approved and the installed identification address maker.
 */
#include "annotation/LabelLink.h"

#include "annotation/LabelText.h"
#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "prefs/CategoryData.h"
#include "ui/ShellServices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Folds byte by byte, so the result has the length of text and a position found in it also holds
// in text; After relies on that.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Position after the first occurrence of word (lower case) ignoring case, npos when absent.
std::size_t After(std::string_view text, std::string_view word)
{
    const std::size_t at = Lower(text).find(word);
    return at == std::string::npos ? at : at + word.size();
}

/// An http or https address whose authority has a host and no user information.
bool IsSafeWebAddress(const std::string& address)
{
    const std::string lower = Lower(address);
    std::size_t start = 0;
    if (lower.starts_with("http://"))
        start = 7;
    else if (lower.starts_with("https://"))
        start = 8;
    else
        return false;
    const std::size_t end = address.find_first_of("/?#", start);
    const std::string authority = address.substr(start, end == std::string::npos ? end : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos ||
        authority.find('\\') != std::string::npos)
        return false;
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool OpenWebAddress(const std::string& address)
{
    if (!IsSafeWebAddress(address))
        return false;
    (void)OpenLink(NStr(address.c_str()));
    return true;
}

/// Programs, scripts, desktop entries and shortcuts: opening them would run something.
bool IsRunnable(const std::filesystem::path& file)
{
    static const std::array<const char*, 20> kExtensions = {
        ".desktop", ".sh",  ".bash", ".zsh", ".csh", ".ksh", ".fish", ".py", ".pl", ".rb",
        ".exe",     ".bat", ".cmd",  ".com", ".msi", ".run", ".bin",  ".jar", ".appimage",
        ".lnk"};
    const std::string extension = Lower(file.extension().string());
    if (std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end())
        return true;
    // stat follows symbolic links, so the mode is the target's. Only regular files count, because
    // directories normally carry execute bits too; a file that cannot be examined is judged by its
    // extension alone.
    struct stat status{};
    return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Compares whole path components, so /data/notes2 is not inside /data/notes, as a plain text
// prefix would have it. A folder counts as inside itself. Both paths must be resolved already,
// since ".." is compared like any name.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *f != *d)
            return false;
    return true;
}

bool OpenFileLink(std::string_view text, const NFilePath& folder)
{
    std::string path;
    bool absolute = false;
    if (!GetLabelFilePath(text, folder, path, absolute))
        return false;
    std::error_code error;
    // Links and ".." resolved: the file as the opener would reach it.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    // Both names are tested: a link called a.txt may lead to b.sh, and a link called b.sh may lead
    // to a.txt.
    if (error || IsRunnable(path) || IsRunnable(resolved))
        return false;
    const std::filesystem::path base =
        folder.IsEmpty() ? std::filesystem::path()
                         : std::filesystem::weakly_canonical(Std(folder.GetString()), error);
    if (!folder.IsEmpty() && !error && IsInside(resolved, base))
    {
        (void)OpenLink(NStr(path.c_str()), folder);
        return true;
    }
    // A relative link that leaves the folder, as "file:../x" does, is refused without a question.
    if (!absolute)
        return false;
    const std::string shown = resolved.string();
    // The box shows the resolved path and that same path is opened, so the user confirms the real
    // target. Cancel answers true: the link was valid and no error box should follow.
    if (!AskQuestion(nullptr, QuestionKey::NoKey, NStr("Open File"),
                     NStr("The link names a file outside the Annotations folder."),
                     NStr(("Open this file?\n" + shown).c_str()), NString::Empty(), false,
                     NStr("Open"), NStr("Cancel"), false, false))
        return true;
    OpenDocument(NFilePath(NFilePath::Empty(), NStr(shown.c_str())));
    return true;
}

std::set<std::string>& ApprovedEngines()
{
    static std::set<std::string> approved;
    return approved;
}

// Only an engine from the settings is remembered, by its text alone: once approved, it passes here
// for other arguments too until ForgetApprovedEngines. Any other engine is asked about at each
// call, and a refusal is not stored.
bool UserApprovesEngine(const CategoryData& definition, const std::string& engine,
                        const std::string& argument, bool program)
{
    const bool fromSettings = definition.engineFromSettings;
    if (fromSettings && ApprovedEngines().contains(engine))
        return true;
    const std::string text =
        fromSettings ? std::string(program ? "Run the external engine of the category '"
                                           : "Open the external engine of the category '") +
                           Std(definition.GetName()) + "'?"
                     : "The external engine of the category '" + Std(definition.GetName()) +
                           "' was not set in your settings. " + (program ? "Run" : "Open") +
                           " it anyway?";
    const std::string detail = (program ? "Program: " : "Address: ") + engine +
                               (program ? "\nArgument: " + argument : std::string());
    if (!AskQuestion(nullptr, QuestionKey::NoKey, NStr("External Engine"), NStr(text.c_str()),
                     NStr(detail.c_str()), NString::Empty(), false, NStr(program ? "Run" : "Open"),
                     NStr("Cancel"), false, false))
        return false;
    if (fromSettings)
        ApprovedEngines().insert(engine);
    return true;
}

IdentificationAddressMaker& IdentificationMaker()
{
    static IdentificationAddressMaker maker = nullptr;
    return maker;
}

bool OpenThroughEngine(std::string_view text, const CategoryData& definition,
                       const NFilePath& folder)
{
    const std::string engine = Std(definition.externalEngine);
    std::string argument(text);
    // A file link is passed on as the path it names, not as the label's text. GetLabelFilePath
    // clears argument before it can fail, for instance on a relative link without a folder, so the
    // text has to be put back then.
    if (GetLabelLinkKind(text) == LabelLinkKind::File)
    {
        bool absolute = false;
        if (!GetLabelFilePath(text, folder, argument, absolute))
            argument = std::string(text);
    }
    const std::string lower = Lower(engine);
    if (lower.find("http:") != std::string::npos || lower.find("www.") != std::string::npos ||
        lower.find("https:") != std::string::npos)
    {
        std::string address;
        if (IdentificationMaker() != nullptr &&
            Std(definition.GetName()) == "Quorin Identification")
        {
            // The maker supplies the whole address, so neither the engine's text nor the encoded
            // argument is added here.
            IdentificationMaker()(NStr(text.data(), int(text.size())), definition, address);
            if (address.empty())
                return false;
            address = MakeUrl(address);
        }
        else
            address = MakeUrl(engine) + PercentEncode(argument);
        if (!IsSafeWebAddress(address))
            return false;
        // An engine from the settings opens its address without a question, unlike a program,
        // which is confirmed at least once wherever it comes from.
        if (!definition.engineFromSettings && !UserApprovesEngine(definition, address, "", false))
            return true;
        (void)OpenLink(NStr(address.c_str()));
        return true;
    }
    if (!UserApprovesEngine(definition, engine, argument, true))
        return true;
    NStringArray arguments;
    (void)arguments.Add(NStr(argument.c_str(), int(argument.size())));
    (void)RunApplication(NStr(engine.c_str()), arguments);
    return true;
}
} // namespace

LabelLinkKind GetLabelLinkKind(std::string_view text)
{
    // Every value made asks this: no lower-case copy; ASCII letters fold as the display text's
    // search of the same words folds them.
    if (FindIgnoringCase(text, "http:") != std::string_view::npos)
        return LabelLinkKind::Web;
    // The order of the tests decides, not the position in the text: "text: see file:a" is a file
    // link.
    if (FindIgnoringCase(text, "file:") != std::string_view::npos)
        return LabelLinkKind::File;
    if (FindIgnoringCase(text, "text:") != std::string_view::npos)
        return LabelLinkKind::Text;
    return LabelLinkKind::None;
}

std::string MakeUrl(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    std::string_view address = text.substr(begin);
    if (Lower(address).find("://") != std::string::npos)
        return std::string(address);
    while (!address.empty() && address.front() == '/')
        address.remove_prefix(1);
    return "http://" + std::string(address);
}

std::string PercentEncode(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // std::isalnum depends on the locale, so the bound keeps bytes from 0x80 up out whatever
        // it answers.
        if (std::isalnum(byte) != 0 && byte < 0x80)
            encoded += c;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            encoded += c;
        else
        {
            // The high half of the byte comes first: a blank, 0x20, becomes "%20", and a character
            // of several UTF-8 bytes becomes one such group per byte.
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

bool GetLabelFilePath(std::string_view text, const NFilePath& folder, std::string& path,
                      bool& absolute)
{
    path.clear();
    absolute = false;
    if (GetLabelLinkKind(text) != LabelLinkKind::File)
        return false;
    std::size_t at = After(text, "file:");
    while (at < text.size() && (text[at] == '/' || text[at] == '\\'))
    {
        absolute = true;
        ++at;
    }
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    std::string rest(text.substr(at));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (absolute)
    {
        path = "/" + rest;
        return true;
    }
    if (folder.IsEmpty())
        return false;
    std::string base = Std(folder.GetString());
    if (!base.ends_with('/'))
        base += '/';
    path = base + rest;
    return true;
}

bool OpenCategoryValue(const NBaseString& text, const CategoryData& definition,
                       const NFilePath& folder)
{
    const std::string value = Std(text);
    // An engine takes precedence over any link in the text, and the value then needs no link at
    // all.
    if (definition.externalEngine.GetLength() > 0)
        return OpenThroughEngine(value, definition, folder);
    switch (GetLabelLinkKind(value))
    {
    case LabelLinkKind::Text:
        ShowMessage(nullptr, NMessageKind::Information, NStr("Show Label"),
                    NStr("The text window is not available."), NString::Empty(), -1);
        return true;
    case LabelLinkKind::Web:
        // After cannot answer npos here, because the kind Web means that "http:" was found.
        // Whatever precedes it in the value is dropped.
        return OpenWebAddress(MakeUrl(value.substr(After(value, "http:"))));
    case LabelLinkKind::File:
        return OpenFileLink(value, folder);
    case LabelLinkKind::None:
        break;
    }
    return false;
}

void ShowInvalidLink(const NBaseString& text)
{
    static const QuestionKey key;
    const std::string detail = "The label '" + Std(text) + "' is not a valid link.";
    ShowMessage(nullptr, NMessageKind::Error, NStr("Open link"), NStr("Invalid link"),
                NStr(detail.c_str()), key.GetNumber());
}

void ForgetApprovedEngines()
{
    ApprovedEngines().clear();
}

// Answering the previous maker lets a caller put it back later.
IdentificationAddressMaker InstallIdentificationAddressMaker(IdentificationAddressMaker maker)
{
    const IdentificationAddressMaker previous = IdentificationMaker();
    IdentificationMaker() = maker;
    return previous;
}
