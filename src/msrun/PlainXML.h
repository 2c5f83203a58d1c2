#pragma once

#include <string>
#include <string_view>
#include <vector>

class NBaseString;
class NParameter;
class NTagName;

/// Writes an XML document byte for byte as the XML library's pretty printer writes it (the
/// declaration, then the root with one element a line, two blanks a level), without building a
/// document: for names and texts of plain ASCII only (printable characters, tabs and line
/// feeds). Anything else makes the writer fail, and the caller writes through the library.
class PlainXMLWriter
{
public:
    /// The declaration and the root's start.
    explicit PlainXMLWriter(std::string_view root);

    /// A child element of the open element, which it becomes.
    void Begin(std::string_view name);
    /// A child element holding text only, with one attribute when attribute is not empty.
    void Element(std::string_view name, std::string_view text, std::string_view attribute = {},
                 std::string_view value = {});
    /// Closes the open element.
    void End();

    /// Closes the root and hands the text over; false when something was not plain.
    [[nodiscard]] bool Finish(std::string& out);

    /// text holds only characters the writer takes: printable ASCII, tab and line feed.
    [[nodiscard]] static bool IsPlain(std::string_view text);

private:
    void OpenChild(std::string_view name);
    void AppendText(std::string_view text, bool attribute);

    std::string m_text;
    std::vector<std::string> m_open; // names of the open elements, the root first
    bool m_startPending = false;     // the last open element's start lacks its '>'
    bool m_plain = true;
};

/// The characters of text.
[[nodiscard]] std::string_view TextView(const NBaseString& text);
/// The element name that tag stands for.
[[nodiscard]] std::string_view TagText(const NTagName& tag);

/// The text of parameter p under root as the parameter writer and the XML library would make
/// it; false when it is not plain (see PlainXMLWriter).
[[nodiscard]] bool WritePlainParameters(const NTagName& root, const NParameter& p,
                                        std::string& out);

/// Reads p from text written by WritePlainParameters under root, when text is exactly what it
/// writes for the values read (so that the XML library's reader would read the same); false
/// otherwise, p then in any state.
[[nodiscard]] bool ReadPlainParameters(std::string_view text, const NTagName& root,
                                       NParameter& p);
