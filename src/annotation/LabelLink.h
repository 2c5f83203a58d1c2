#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"

#include <string>
#include <string_view>

class CategoryData;

/// How a label text links: the first of "http:", "file:", "text:" found in it, ignoring case.
enum class LabelLinkKind : int
{
    None = 0,
    Text = 1,
    Web = 2,
    File = 3,
};

[[nodiscard]] LabelLinkKind GetLabelLinkKind(std::string_view text);

/// The address of text from its first non-blank: as it stands when it holds "://", else
/// "http://" and the text without its leading '/'.
[[nodiscard]] std::string MakeUrl(std::string_view text);

/// Every byte but the unreserved characters of RFC 3986 (letters, digits, "-._~") as %XX.
[[nodiscard]] std::string PercentEncode(std::string_view text);

/// The file a file link names: after "file:", its '/' and blanks, the rest with '\' read as '/';
/// absolute when a '/' followed "file:", else below folder. False for another kind of link, or a
/// relative path without folder.
[[nodiscard]] bool GetLabelFilePath(std::string_view text, const NFilePath& folder,
                                    std::string& path, bool& absolute);

/// Opens a category value for the user: through the definition's external engine when it has
/// one, else as its link. Web addresses open only with http or https and without user
/// information; files only inside folder (an absolute path elsewhere after the user confirms it
/// with the path shown), never programs, scripts, desktop entries or shortcuts. An engine that
/// is a program runs with the text as one argument, after the user confirms program and
/// argument (once per engine); an engine that the user's settings did not give runs or opens
/// nothing without the user's approval each time. False when nothing was opened or attempted:
/// the caller then reports an invalid link.
[[nodiscard]] bool OpenCategoryValue(const NBaseString& text, const CategoryData& definition,
                                     const NFilePath& folder);

/// The box of a value that is no valid link; all such boxes share one notify key.
void ShowInvalidLink(const NBaseString& text);

/// Forgets the engines the user allowed to run.
void ForgetApprovedEngines();

/// The web address of a value of the identification category ("Quorin Identification") from its
/// text and definition; out empty when the value gives none.
using IdentificationAddressMaker = void (*)(const NBaseString& text, const CategoryData& definition,
                                            std::string& out);
/// Installs the maker that the results folder provides (null: none); answers the previous one.
IdentificationAddressMaker InstallIdentificationAddressMaker(IdentificationAddressMaker maker);
