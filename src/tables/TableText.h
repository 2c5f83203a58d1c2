#pragma once

class NBigString;
class NFilePath;
class NString;

/// The text of a table file as every table reader takes it: UTF-8 with line feeds. A UTF-8
/// byte-order mark is dropped, UTF-16 with its byte-order mark (either byte order) becomes
/// UTF-8, CR LF and a lone CR end a line as LF does, and a Ctrl-Z followed by nothing but Ctrl-Z
/// and line ends ends the text (old files end so). Bytes that are no such text, a Ctrl-Z
/// elsewhere among them, are refused with the line, the column and the fault.
class TableText
{
public:
    /// Decodes text, a file's bytes, in place (UTF-16 through a buffer of the exact size). False,
    /// text unchanged, with why ("line 7 is not UTF-8 text (byte 0xE9 at column 12); save the
    /// table as UTF-8"; lines and columns from 1, columns in characters) otherwise.
    [[nodiscard]] static bool Decode(NBigString& text, NString& why);
    /// The file's bytes decoded into text. False with why: the system's reason when the file
    /// cannot be read or is no regular file (never waiting on a pipe), else what Decode says.
    [[nodiscard]] static bool ReadFile(const NFilePath& path, NBigString& text, NString& why);
};
