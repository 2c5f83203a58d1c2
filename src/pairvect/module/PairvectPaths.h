#pragma once
// Path texts of the module: names of files given by clients, and relative paths between files.

#include <string>
#include <string_view>

/// The name with extension after the last folder separator ('/' or '\', since clients may name
/// paths of another system); the path is cut to its first 259 characters first.
std::string PathFileName(std::string_view path);
/// PathFileName without its extension (from its last '.').
std::string PathTitle(std::string_view path);
/// The extension of the file name, its '.' included; empty when there is none.
std::string PathExtension(std::string_view path);
/// The path of file target relative to the folder of file base ("./a.tif", "../b/a.tif"), both
/// taken as files; empty when either has no root folder or the two share no root.
std::string RelativeFilePath(std::string_view base, std::string_view target);
