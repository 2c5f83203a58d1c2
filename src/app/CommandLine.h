#pragma once

class NBaseString;
class NFilePathArray;
class NString;

/// The paths of a command-line text: each path stands between double quotes, blanks, tabs and
/// line breaks separate them, and splitting stops at the first other character or at a path
/// whose closing quote is missing (that path is dropped). A path is taken once; paths are equal
/// when their bytes are, as the file system compares them. out is appended to.
void SplitCommandLine(const NBaseString& text, NFilePathArray& out);

/// The command-line text of the program's arguments: each between double quotes, separated by
/// blanks. An argument holding a double quote cannot be carried by that text and is left out.
void QuoteArguments(int count, const char* const* arguments, NString& out);
