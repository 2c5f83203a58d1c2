/*
 * Writes parameter trees as XML text directly and reads such text back without an XML library.
 * Writing walks the parameter and its definition, and the writer notes the first unsuitable
 * character or name in a flag that is reported only by Finish. Reading first parses the text into
 * a tree of elements, then fills the parameter by taking children strictly in definition order. As
 * a last check the filled parameter is written again and must reproduce the input byte for byte,
 * so the writing and reading rules have to change together.
 */
#include "msrun/PlainXML.h"

#include "base/NBigString.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Type code for which ReadParameter expects any number of equally named children instead of a
// fixed set of items.
constexpr int kElementListCode = 4;

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Names with a colon or with characters outside ASCII fail here, which makes the whole document
// count as not plain.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && IsNameStart(name.front()) &&
           std::all_of(name.begin(), name.end(), IsNameChar);
}


// Writing parameters, as WriteParameterXML and WriteParameterListXML do.

void WriteParameter(PlainXMLWriter& writer, const NParameter& p);

void WriteListItems(PlainXMLWriter& writer, const NParameter& list)
{
    // The cast is needed to call GetAt on a const list; the items are only read, as WriteParameter
    // takes them const.
    for (int i = 0; i < list.GetCount(); ++i)
        WriteParameter(writer, *const_cast<NParameter&>(list).GetAt(i));
}

void WriteParameter(PlainXMLWriter& writer, const NParameter& p)
{
    const NParameter::Def& def = p.GetDefinition();
    // An undefined optional parameter leaves no trace in the text, and the reader takes the
    // missing element as that case.
    if (def.IsOptional() && p.IsUndefined())
        return;
    const std::string_view key = TagText(def.GetName());
    if (p.IsList())
    {
        // A list without a name gets no element of its own: its items are written straight into
        // the element that is open, and ReadParameter takes them from the same cursor.
        if (key.empty())
        {
            WriteListItems(writer, p);
            return;
        }
        writer.Begin(key);
        WriteListItems(writer, p);
        writer.End();
        return;
    }
    // A value without a name has no element to stand in, so it is left out; ReadParameter accepts
    // it without taking a child.
    if (key.empty())
        return;
    NBigString text(128);
    p.ToText(text);
    writer.Element(key, TextView(text));
}

// Reading: a document of elements holding either text or elements, nothing else.

struct Element
{
    // Points into the parsed text, which must outlive the element; the text below is a copy
    // because escapes are resolved in it.
    std::string_view name;
    std::string text;
    std::vector<Element> children;
};

// Recursive descent with one shared position, m_at. A failed step does not move back, so after the
// first false the parse must be given up.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    bool Document(Element& root)
    {
        if (m_text.substr(0, kDeclaration.size()) != kDeclaration)
            return false;
        m_at = kDeclaration.size();
        // Nothing may follow the root, not even a line end.
        return Read(root) && m_at == m_text.size();
    }

private:
    bool Read(Element& out)
    {
        // Deeper nesting than the records have is left to the library, which bounds it.
        if (m_depth >= kMaxDepth || !Take('<') || !Name(out.name))
            return false;
        ++m_depth;
        const bool read = ReadRest(out);
        --m_depth;
        return read;
    }

    bool ReadRest(Element& out)
    {
        // The form End writes for an element without children. An attribute fails here too, as the
        // blank before it is neither '/' nor '>'.
        if (Take('/'))
            return Take('>');
        if (!Take('>'))
            return false;
        const std::size_t start = m_at;
        // The first '<' after the start decides the kind of content: if '/' follows, everything
        // before it is text, even if it is only blanks; otherwise child elements are expected.
        const std::size_t open = m_text.find('<', m_at);
        if (open == std::string_view::npos || open + 1 >= m_text.size())
            return false;
        if (m_text[open + 1] == '/')
        {
            // Text only (or nothing).
            if (!Unescape(m_text.substr(start, open - start), out.text))
                return false;
            m_at = open;
            return Close(out.name);
        }
        // Elements only, between blanks and line ends.
        for (;;)
        {
            while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n'))
                ++m_at;
            if (m_text.substr(m_at, 2) == "</")
                return Close(out.name);
            out.children.emplace_back();
            // The reference to the new child stays valid, because the recursion adds to that
            // child's own list and not to out.children. At the end of the text Read fails, which
            // ends the loop.
            if (!Read(out.children.back()))
                return false;
        }
    }

    bool Close(std::string_view name)
    {
        // The '>' must follow the name at once, so "</ab>" does not close an element named "a".
        return Take('<') && Take('/') && m_text.substr(m_at, name.size()) == name &&
               (m_at += name.size(), Take('>'));
    }

    bool Name(std::string_view& out)
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && IsNameChar(m_text[m_at]))
            ++m_at;
        out = m_text.substr(start, m_at - start);
        return IsPlainName(out);
    }

    bool Take(char c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // Accepts just what AppendText writes into element text: the three escapes below, and no bare
    // '>'. Even "&quot;" is refused, since the writer leaves quotes in text as they are.
    static bool Unescape(std::string_view text, std::string& out)
    {
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '>' || !PlainXMLWriter::IsPlain(text.substr(i, 1)))
                return false;
            if (c != '&')
            {
                out += c;
                continue;
            }
            const std::string_view rest = text.substr(i);
            // The loop's own ++i covers the last character of the escape. In "a&lt;b" the '&' is
            // at 1, i becomes 4, and the loop goes on at 5 with 'b'.
            if (rest.substr(0, 5) == "&amp;")
                out += '&', i += 4;
            else if (rest.substr(0, 4) == "&lt;")
                out += '<', i += 3;
            else if (rest.substr(0, 4) == "&gt;")
                out += '>', i += 3;
            else
                return false;
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_depth = 0;
    static constexpr int kMaxDepth = 32;
};

/// The children of one element, taken in order.
struct Cursor
{
    const std::vector<Element>& children;
    std::size_t next = 0;

    // On another name the cursor stays put, so the same child is offered to the next parameter;
    // this is how a missing optional item is noticed.
    const Element* TakeIf(std::string_view name)
    {
        if (next >= children.size() || children[next].name != name)
            return nullptr;
        return &children[next++];
    }
};

bool ReadParameter(Cursor& cursor, NParameter& p);

bool ReadListItems(Cursor& cursor, NParameter& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (!ReadParameter(cursor, *list.GetAt(i)))
            return false;
    return true;
}

/// Reads a leaf value from the text of element.
bool ReadValue(const Element& element, NParameter& p)
{
    if (!element.children.empty())
        return false;
    p.SetUndefined();
    // Text that converts but breaks the definition's own check is refused as well.
    return p.FromText(NStr(element.text.c_str(), int(element.text.size()))) &&
           p.GetDefinition().IsValid(p);
}

/// Appends to the list of elements p one value for each next child of cursor named as its
/// elements.
bool ReadElements(Cursor& cursor, NParameter& p)
{
    // The cast relies on the caller having compared the type code with kElementListCode.
    const auto& def = static_cast<const Values::Def&>(p.GetDefinition());
    const std::string_view elementKey = TagText(def.GetElementDef().GetName());
    // Stops at the first child of another name and leaves it to the caller. An empty element name
    // matches nothing, because the parser accepts no empty names.
    while (const Element* item = cursor.TakeIf(elementKey))
    {
        NParameter* value = p.AddNew();
        if (value == nullptr)
            return false;
        if (!value->IsList())
        {
            if (!ReadValue(*item, *value))
                return false;
            continue;
        }
        // An element's items stand in the element itself.
        Cursor fields{item->children};
        // Stray text or a child that no item took makes the element fail.
        if (!item->text.empty() || !ReadListItems(fields, *value) ||
            fields.next != item->children.size())
            return false;
    }
    return true;
}

/// Reads p from the next child of cursor, in the order the writer puts them; an optional item
/// that is missing keeps its default.
bool ReadParameter(Cursor& cursor, NParameter& p)
{
    const NParameter::Def& def = p.GetDefinition();
    const std::string_view key = TagText(def.GetName());
    const bool elements = def.GetTypeCode() == kElementListCode;
    if (p.IsList())
    {
        // Children may be left over here, since they belong to the parameters that follow in the
        // same element.
        if (key.empty())
            return elements ? ReadElements(cursor, p) : ReadListItems(cursor, p);
        const Element* element = cursor.TakeIf(key);
        if (element == nullptr)
            return def.IsOptional();
        Cursor inner{element->children};
        return element->text.empty() &&
               (elements ? ReadElements(inner, p) : ReadListItems(inner, p)) &&
               inner.next == element->children.size();
    }
    if (key.empty())
        return true;
    const Element* element = cursor.TakeIf(key);
    if (element == nullptr)
        return def.IsOptional();
    return ReadValue(*element, p);
}
} // namespace

PlainXMLWriter::PlainXMLWriter(std::string_view root)
{
    m_text.reserve(2048);
    m_text += kDeclaration;
    m_plain = IsPlainName(root);
    m_text += '<';
    m_text += root;
    m_open.emplace_back(root);
    // The root's '>' is held back, because "/>" must be written if no child follows.
    m_startPending = true;
}

bool PlainXMLWriter::IsPlain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Bytes from 0x80 up fail whether char is signed, where they are negative, or unsigned. A
        // carriage return fails too.
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
    });
}

void PlainXMLWriter::OpenChild(std::string_view name)
{
    m_plain = m_plain && IsPlainName(name);
    // Only the first child completes the parent's start. The callers then set m_startPending for
    // the new state.
    if (m_startPending)
        m_text += '>';
    m_text += '\n';
    m_text.append(2 * m_open.size(), ' ');
    m_text += '<';
    m_text += name;
}

void PlainXMLWriter::Begin(std::string_view name)
{
    OpenChild(name);
    m_open.emplace_back(name);
    m_startPending = true;
}

void PlainXMLWriter::Element(std::string_view name, std::string_view text,
                             std::string_view attribute, std::string_view value)
{
    OpenChild(name);
    if (!attribute.empty())
    {
        m_plain = m_plain && IsPlainName(attribute);
        m_text += ' ';
        m_text += attribute;
        m_text += "=\"";
        AppendText(value, true);
        m_text += '"';
    }
    m_text += '>';
    // Empty text gives "<a></a>"; the short form "<a/>" comes from Begin followed directly by End.
    AppendText(text, false);
    m_text += "</";
    m_text += name;
    m_text += '>';
    m_startPending = false;
}

// Needs an open element, since the name comes from m_open.back(). Clearing the flag at the end is
// right for the parent, which now has a child.
void PlainXMLWriter::End()
{
    if (m_startPending)
    {
        m_text += "/>";
    }
    else
    {
        m_text += '\n';
        m_text.append(2 * (m_open.size() - 1), ' ');
        m_text += "</";
        m_text += m_open.back();
        m_text += '>';
    }
    m_open.pop_back();
    m_startPending = false;
}

bool PlainXMLWriter::Finish(std::string& out)
{
    while (!m_open.empty())
        End();
    if (!m_plain)
        return false;
    // The text is moved out, so the writer is used up afterwards. On failure out is left
    // untouched.
    out = std::move(m_text);
    return true;
}

void PlainXMLWriter::AppendText(std::string_view text, bool attribute)
{
    // Runs of characters written as they are go in one piece.
    static const std::array<bool, 256> verbatim = [] {
        std::array<bool, 256> table{};
        for (int c = 0x20; c < 0x7F; ++c)
            table[std::size_t(c)] = c != '&' && c != '<' && c != '>' && c != '"';
        return table;
    }();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // The cast keeps a negative char from indexing before the table. Tab and line feed are not
        // in the table and are handled below.
        if (verbatim[static_cast<unsigned char>(c)])
            continue;
        const char* escape = nullptr;
        if (c >= 0x20 && c < 0x7F)
        {
            if (c == '&')
                escape = "&amp;";
            else if (c == '<')
                escape = "&lt;";
            else if (c == '>' && !attribute)
                escape = "&gt;";
            else if (c == '"' && attribute)
                escape = "&quot;";
            else
                continue;
        }
        else if (c == '\t' || c == '\n')
        {
            if (!attribute)
                continue;
            escape = c == '\t' ? "&#x9;" : "&#xA;";
        }
        else
        {
            // The character stays in the run, which does no harm because Finish will not hand the
            // text out.
            m_plain = false;
            continue;
        }
        // Writes the pending run, then the escape, and starts a new run behind the character. For
        // "a<b" that is "a", "&lt;" and, after the loop, "b".
        m_text.append(text.data() + start, i - start);
        m_text += escape;
        start = i + 1;
    }
    m_text.append(text.data() + start, text.size() - start);
}

bool WritePlainParameters(const NTagName& root, const NParameter& p, std::string& out)
{
    PlainXMLWriter writer(TagText(root));
    WriteParameter(writer, p);
    return writer.Finish(out);
}

bool ReadPlainParameters(std::string_view text, const NTagName& root, NParameter& p)
{
    Element document;
    if (!Parser(text).Document(document) || document.name != TagText(root))
        return false;
    Cursor cursor{document.children};
    if (!ReadParameter(cursor, p) || cursor.next != document.children.size())
        return false;
    // Only a text the writer makes from these values is read the same by the library.
    std::string written;
    // This also catches a missing optional item whose default is defined: the writer would write
    // it, so the texts differ and the read fails.
    return WritePlainParameters(root, p, written) && written == text;
}

std::string_view TextView(const NBaseString& text)
{
    return std::string_view(text.GetText(), std::size_t(std::max(text.GetLength(), 0)));
}

std::string_view TagText(const NTagName& tag)
{
    return TextView(tag.GetKey().GetText());
}
