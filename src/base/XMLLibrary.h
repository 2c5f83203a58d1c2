#pragma once

#include <string>

class NBaseString;
class NString;

/// The XML library's process-wide set-up and the conversion of our UTF-8 texts to and from its
/// 16-bit characters.
class XMLLibrary
{
public:
    /// Deepest nesting of elements any reader accepts. Our own documents nest fewer than 50
    /// levels; the library recurses once per level (100,000 levels overflow a 1 MB stack), and
    /// an indented rewrite grows with the square of the depth (2 MB of blanks at this bound).
    static constexpr int kMaxDepth = 1000;

    /// Initialises the library on the first call; it is terminated at exit, after every object
    /// whose construction called this first has been destroyed.
    static void Use();

    /// Bytes that are not UTF-8 become U+FFFD: XML cannot hold them.
    [[nodiscard]] static std::u16string ToXML(const NBaseString& text);
    /// ToXML for a text or attribute value of a document: the characters that XML 1.0 cannot
    /// hold (C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF) are
    /// dropped, so that every document can be written.
    [[nodiscard]] static std::u16string ToXMLText(const NBaseString& text);
    /// Null gives the empty string.
    static void FromXML(const char16_t* text, NString& out);
};
