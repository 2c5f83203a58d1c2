// The annotation text of an MS-Run: the XML form that Save writes and Load reads, and the older
// text form with control-character markers that Load still reads.

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "base/NBigString.h"
#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/CategoryArray.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/SharedCategoryData.h"
#include "view/GlobalColorTable.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <unordered_map>
#include <utility>

namespace
{
/// The colour-table entry of the "Set" categories that older texts name "Set:...".
constexpr int kOlderSetColorEntry = 23;
constexpr int kNoPosition = Annotation::kNoPosition;
// In the older form a backspace opens an item (a category, a label or an annotation record), and a
// bell closes a name, a record or a section.
constexpr char kBS = '\x08';
constexpr char kBEL = '\x07';
// The literals are split because a hex escape swallows every hex digit after it: written in one
// piece, the C and A of CAT would become part of the escape.
constexpr const char* kCategoryMarker = "\x08\x08" "CAT\x08:";
constexpr const char* kLabelMarker = "\x08\x08" "LAB\x08:";
constexpr const char* kAnnotationMarker = "\x08\x08" "ANN\x08:";

struct Tags
{
    NTagName manager{NStr("Annotation Manager")};
    NTagName annotations{NStr("Annotations")};
    NTagName annotation{NStr("Annotation")};
    NTagName label{NStr("Label")};
    NTagName category{NStr("Category")};
    NTagName value{NStr("Value")};
    NTagName x{NStr("X")};
    NTagName y{NStr("Y")};
    NTagName left{NStr("Left")};
    NTagName top{NStr("Top")};
    NTagName right{NStr("Right")};
    NTagName bottom{NStr("Bottom")};
    NTagName realX{NStr("Real Val X")};
    NTagName realY{NStr("Real Val Y")};
    NTagName spotId{NStr("Spot Id")};
};

// The tags are built at the first call, not during static initialisation, and then shared by Save
// and the readers.
const Tags& GetTags()
{
    static const Tags tags;
    return tags;
}

std::string Std(const NBaseString& s)
{
    // A negative length counts as 0, since the cast to size_t would otherwise turn it into a huge
    // one.
    return std::string(s.GetText(), std::size_t(std::max(s.GetLength(), 0)));
}

NStr View(const std::string& s)
{
    return NStr(s.data(), int(s.size()));
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Sizes are compared first, so "Set" does not match "Settings" on its first three characters.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

/// An integer attribute; missing or not a number counts as absent.
int AttributeOr(const XMLNode& node, const NTagName& tag, int absent)
{
    // The caller picks the absent value, so a real 0 and a missing attribute stay distinct: the
    // positions use kNoPosition for it.
    int value = 0;
    return node.GetAttributeInt(tag, value) ? value : absent;
}

/// The definition's name (hash, then text ignoring case) equals name.
bool SameName(const NBaseString& a, const NBaseString& b)
{
    return NHashString(a).IsEqual(NHashString(b)) ||
           (a.GetLength() == b.GetLength() &&
            strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0);
}

/// The read definition into target, its attribute word kept. An engine that comes from a file
/// never counts as the user's own: target keeps that standing only when the engine stays.
void AssignFromFile(CategoryData& target, const CategoryData& read)
{
    // Compared before the assignment, while target still holds its former engine text.
    const bool ownEngine = target.engineFromSettings &&
                           Std(target.externalEngine) == Std(read.externalEngine);
    target.AssignKeepingAttributes(read);
    // Set after the assignment, so that whatever flag came along with read does not stand.
    target.engineFromSettings = ownEngine;
}

/// The document writer keeps an element's attributes sorted by name; the annotation attributes
/// go in their own order: X, Y, Left, Top, Right, Bottom, then the peak. Their values are
/// integers, so each start tag is taken apart and written again as it stands.
std::string OrderAnnotationAttributes(const std::string& text)
{
    static const char* const kOrder[] = {"X", "Y", "Left", "Top", "Right", "Bottom", "Spot_Id"};
    // The trailing space keeps the search to annotation elements: the enclosing annotations block
    // and the manager element continue with another character at that place.
    static const std::string kStart = "<Annotation ";
    std::string out;
    out.reserve(text.size());
    // Everything before done has already gone to out; each pass copies from there, so the text
    // between the elements is carried over unchanged.
    std::size_t done = 0;
    for (std::size_t at = text.find(kStart); at != std::string::npos;
         at = text.find(kStart, done))
    {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        // close is where the attributes end: at the slash of a self-closing tag, otherwise at the
        // closing bracket.
        std::size_t close = end;
        if (close > at && text[close - 1] == '/')
            --close;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::size_t p = at + kStart.size();
        bool plain = true;
        while (p < close && plain)
        {
            while (p < close && text[p] == ' ')
                ++p;
            if (p >= close)
                break;
            const std::size_t equals = text.find("=\"", p);
            const std::size_t quote = equals == std::string::npos ? equals
                                                                   : text.find('"', equals + 2);
            // An attribute must have its opening and closing quote inside this tag. If one does
            // not, the tag is not taken apart: done then stops right after the element name and
            // the attributes are copied as they stand.
            plain = quote != std::string::npos && quote < close;
            if (plain)
            {
                attributes.emplace_back(text.substr(p, equals - p),
                                        text.substr(equals + 2, quote - equals - 2));
                p = quote + 1;
            }
        }
        // Copies up to and including the element name but not the space after it, because each
        // attribute below brings its own leading space.
        out.append(text, done, at + kStart.size() - 1 - done);
        if (plain)
        {
            // Attributes that arrive as Bottom=9, Left=1, X=1 leave as X=1, Left=1, Bottom=9. The
            // last name in kOrder has an underscore where the tag is declared with a space, as
            // that is its spelling in the written text.
            for (const char* name : kOrder)
                for (const auto& [key, value] : attributes)
                    if (key == name)
                        out.append(" ").append(key).append("=\"").append(value).append("\"");
            // Attributes that kOrder does not name follow in the order they were found, so none is
            // lost.
            for (const auto& [key, value] : attributes)
                if (std::find(std::begin(kOrder), std::end(kOrder), key) == std::end(kOrder))
                    out.append(" ").append(key).append("=\"").append(value).append("\"");
            done = close;
        }
        else
            done = at + kStart.size() - 1;
    }
    out.append(text, done, std::string::npos);
    return out;
}

/// A walk through an older annotation text; every read fails at the end of the text.
class Cursor
{
public:
    // Keeps a reference, not a copy: the text must outlive the cursor. The position never passes
    // the end of the text, which the compare in Expect relies on, as it throws beyond it.
    explicit Cursor(const std::string& text) : m_text(text) {}

    [[nodiscard]] std::size_t GetPosition() const { return m_position; }
    /// To just after the first occurrence of marker from the start; false when absent.
    bool SeekAfter(const char* marker)
    {
        const std::size_t found = m_text.find(marker);
        if (found == std::string::npos)
            return false;
        m_position = found + std::char_traits<char>::length(marker);
        return true;
    }
    /// The marker stands exactly at the cursor; the cursor passes it.
    bool Expect(const char* marker)
    {
        const std::size_t length = std::char_traits<char>::length(marker);
        if (m_text.compare(m_position, length, marker) != 0)
            return false;
        m_position += length;
        return true;
    }
    bool ExpectChar(char c)
    {
        if (m_position >= m_text.size() || m_text[m_position] != c)
            return false;
        ++m_position;
        return true;
    }
    void SkipSpace()
    {
        while (m_position < m_text.size() &&
               std::isspace(static_cast<unsigned char>(m_text[m_position])) != 0)
            ++m_position;
    }
    /// A decimal integer after optional white space; false (cursor kept) when none or beyond
    /// the int range.
    bool ReadInt(int& out)
    {
        // Works on a local position and stores it only on success, so a failed read leaves the
        // cursor before the white space. The optional corner in LoadOlderForm depends on this.
        std::size_t at = m_position;
        while (at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[at])) != 0)
            ++at;
        bool negative = false;
        if (at < m_text.size() && (m_text[at] == '-' || m_text[at] == '+'))
            negative = m_text[at++] == '-';
        const std::size_t digits = at;
        long long value = 0;
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9')
        {
            value = value * 10 + (m_text[at++] - '0');
            // Stops long before long long could overflow. The limit is INT_MAX + 1 because
            // 2147483648 is still valid after a minus sign; without one, the range check below
            // turns it down.
            if (value > 1LL + INT_MAX)
                return false;
        }
        // A sign alone, or no digit at all, is not a number.
        if (at == digits)
            return false;
        value = negative ? -value : value;
        if (value > INT_MAX || value < INT_MIN)
            return false;
        out = int(value);
        m_position = at;
        return true;
    }
    /// The text up to the next c (excluded); the cursor passes c. False when no c follows.
    bool ReadUpTo(char c, std::string& out)
    {
        const std::size_t end = m_text.find(c, m_position);
        if (end == std::string::npos)
            return false;
        out.assign(m_text, m_position, end - m_position);
        m_position = end + 1;
        return true;
    }
    /// To just after the next c; false when none follows.
    bool PassNext(char c)
    {
        const std::size_t found = m_text.find(c, m_position);
        if (found == std::string::npos)
            return false;
        m_position = found + 1;
        return true;
    }

private:
    const std::string& m_text;
    std::size_t m_position = 0;
};

/// Numbers of an older text to names: the last entry of a number wins.
class NumberedNames
{
public:
    void Add(int number, std::string name)
    {
        // Names are appended and never overwritten; m_last points at the newest entry. Adding 4 as
        // "a" and then 4 as "b" keeps both strings, and Find(4) gives "b".
        m_names.push_back(std::move(name));
        m_last[number] = m_names.size() - 1;
    }
    // Null for an unknown number. The pointer goes into the vector, so a later Add may invalidate
    // it.
    [[nodiscard]] const std::string* Find(int number) const
    {
        const auto found = m_last.find(number);
        return found != m_last.end() ? &m_names[found->second] : nullptr;
    }
    std::vector<std::string>& GetNames() { return m_names; }

private:
    std::vector<std::string> m_names;
    std::unordered_map<int, std::size_t> m_last;
};
} // namespace

const std::string& AnnotationManager::Renames::Apply(const std::string& name) const
{
    // The first match wins. The result refers either to an entry of newNames or to the argument
    // itself, so it lives no longer than these do.
    for (std::size_t i = 0; i < oldNames.size(); ++i)
        if (EqualIgnoringCase(oldNames[i], name))
            return newNames[i];
    return name;
}

void AnnotationManager::Save(std::string& text, int mask) const
{
    const Tags& tags = GetTags();
    NOutputXML output(tags.manager);
    // The list has the layout that ReadCategories reads back; its first parameter holds one entry
    // per category.
    const std::unique_ptr<NParameterList> list = CategoriesParam::Instance().NewList();
    NParameter& entries = *list->GetAt(0);
    // Written from last to first; ReadCategories also goes through what it read from the end, so
    // the definitions are resolved in the manager's order.
    for (int i = m_categories.GetCount() - 1; i >= 0; --i)
    {
        const AnnotationCategory& category = *m_categories[i];
        // A category is written when its kind shares a bit with mask: kind 2 passes with mask 3
        // but not with mask 1. The labels below undergo the same test, so no label is written
        // without its category.
        if ((category.GetSaveKind() & mask) == 0)
            continue;
        const CategoryData& definition = category.GetDefinition();
        NParameter& entry = *entries.AddNew();
        definition.Write(entry);
        // Must follow Write, which fills the entry from the definition: the name that goes to the
        // file is the stored one, which can differ from the name in use when ResolveDefinition had
        // to choose another.
        entry.GetAt(0)->SetString(definition.GetStoredName());
    }
    output.WriteParameters(*list);

    const AnnotationContainer& container = *m_container;
    if (container.GetCount() > 0)
    {
        XMLNode block = output.GetNode().AddElement(tags.annotations);
        for (int i = 0; i < container.GetCount(); ++i)
        {
            const Annotation& annotation = *container[i];
            // Stays empty until a label passes the mask, so an annotation with no label to write
            // leaves no element behind.
            XMLNode element;
            for (int k = 0; k < annotation.GetLabelCount(); ++k)
            {
                const AnnotationLabel& label = *annotation.GetLabel(k);
                if ((label.GetCategory().GetSaveKind() & mask) == 0)
                    continue;
                if (element.IsEmpty())
                {
                    element = block.AddElement(tags.annotation);
                    const QRect rect = annotation.GetRect();
                    // X and Y repeat the left and top edge. ReadAnnotations falls back on them
                    // when Left or Top is missing.
                    const std::pair<const NTagName*, int> attributes[] = {
                        {&tags.x, rect.left},     {&tags.y, rect.top},
                        {&tags.left, rect.left},  {&tags.top, rect.top},
                        {&tags.right, rect.right}, {&tags.bottom, rect.bottom}};
                    // An edge without a position is left out instead of being written as a number;
                    // reading turns the missing attribute back into kNoPosition.
                    for (const auto& [tag, value] : attributes)
                        if (value != kNoPosition)
                            (void)element.SetAttributeInt(*tag, value);
                    if (annotation.GetLinkedPeak() != nullptr)
                        (void)element.SetAttributeInt(tags.spotId, annotation.GetLinkedPeakId());
                }
                XMLNode written = element.AddElement(tags.label);
                (void)written.SetAttribute(tags.category, label.GetCategory().GetName());
                (void)written.SetAttribute(tags.value, label.GetValueText());
            }
        }
    }
    NBigString document;
    (void)output.WriteToString(document);
    // Runs on the finished document, because the order in which attributes are set above has no
    // effect on the order they are written in.
    text = OrderAnnotationAttributes(Std(document));
}

bool AnnotationManager::Load(const std::string& text, int version)
{
    // Texts below version 73 use the marker form, possibly with an XML part in front; from 73 on
    // the whole text is XML.
    if (version < 73)
        return LoadOlderForm(text, version);
    NInputXML input;
    if (!input.OpenText(View(text), GetTags().manager, m_gel.GetName(), false))
        return false;
    // Filled while the categories are read and applied to the labels, so the categories have to
    // come first.
    Renames renames;
    if (!ReadCategories(input, renames))
        return false;
    return ReadAnnotations(input, renames);
}

bool AnnotationManager::ReadCategories(NInputXML& input, Renames& renames)
{
    CategoryArray<CategoryData> read;
    const std::unique_ptr<NParameterList> list = CategoriesParam::Instance().NewList();
    // An exception from the reader counts as an unreadable text. No definition has been resolved
    // at that point, so the shared ones are untouched.
    try
    {
        if (!read.Read(input, *list))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    for (int i = read.GetCount() - 1; i >= 0; --i)
    {
        const CategoryData& resolved = ResolveDefinition(read[i]);
        // Recorded only when the definition goes by another name here: if "Stain" had to become
        // "Stain[1]", the labels of this text that name "Stain" are led to "Stain[1]".
        if (!SameName(resolved.GetName(), read[i].GetName()))
        {
            renames.oldNames.push_back(Std(read[i].GetName()));
            renames.newNames.push_back(Std(resolved.GetName()));
        }
    }
    return true;
}

// Finds the shared definition for one read from a text. An unknown name gets a new definition; a
// known name with the same type uses the existing one as it is, ignoring the read settings; a
// known name with other types only gets a new definition under a numbered name.
CategoryData& AnnotationManager::ResolveDefinition(const CategoryData& read)
{
    std::vector<CategoryData*> found;
    if (!SharedCategoryData::FindAll(read.GetName(), found))
    {
        CategoryData& definition = SharedCategoryData::FindOrCreate(read.GetName());
        AssignFromFile(definition, read);
        return definition;
    }
    for (CategoryData* definition : found)
        if (definition->GetType() == read.GetType())
            return *definition;
    const std::string name = Std(read.GetName());
    std::string candidate = name;
    // Looks for a free name. "Stain" gives "Stain[1]", and if that is taken the number in the
    // brackets is replaced: "Stain[2]", "Stain[3]". A name that already has brackets, such as
    // "Stain[7]", starts again at "Stain[1]".
    for (int n = 1;; ++n)
    {
        const std::size_t open = candidate.find('[');
        const std::size_t close = candidate.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close)
            candidate = candidate.substr(0, open + 1) + std::to_string(n) + candidate.substr(close);
        else
            candidate += "[" + std::to_string(n) + "]";
        if (SharedCategoryData::Find(View(candidate)) == nullptr)
            break;
    }
    CategoryData& definition = SharedCategoryData::FindOrCreate(View(candidate));
    AssignFromFile(definition, read);
    // Set after the assignment, so that the candidate stands whatever name came with read. The
    // type is passed back in unchanged.
    definition.SetNameAndType(View(candidate), definition.GetType());
    // Keeps the name from the text, which Save writes into the category's entry.
    definition.storedName = read.GetName();
    return definition;
}

bool AnnotationManager::ReadAnnotations(NInputXML& input, const Renames& renames)
{
    const Tags& tags = GetTags();
    XMLNode block;
    // A text without an annotations block is valid and simply has no annotations.
    if (!GoToNode(input.GetNode(), tags.annotations, &block, false))
        return true;
    // May be null; the annotations are then still made, but without a link to a peak.
    SpotsManager* peaks = m_gel.GetSpotsManager();
    for (const XMLNode& element : ChildElementsIgnoringCase(block, tags.annotation))
    {
        QRect rect(AttributeOr(element, tags.left, kNoPosition),
                   AttributeOr(element, tags.top, kNoPosition),
                   AttributeOr(element, tags.right, kNoPosition),
                   AttributeOr(element, tags.bottom, kNoPosition));
        const int x = AttributeOr(element, tags.x, kNoPosition);
        const int y = AttributeOr(element, tags.y, kNoPosition);
        // A text with X but no Left describes a point on that axis: X 120 gives left and right
        // 120, and a Right given alone is replaced. Y works the same way for top and bottom.
        if (x != kNoPosition && rect.left == kNoPosition)
            rect.left = rect.right = x;
        if (y != kNoPosition && rect.top == kNoPosition)
            rect.top = rect.bottom = y;
        Annotation* annotation = Annotation::Create(*this, -1);
        annotation->SetRect(rect);
        for (const XMLNode& label : ChildElementsIgnoringCase(element, tags.label))
        {
            NString category;
            NString value;
            // A label without either attribute names nothing: it is left out.
            if (!label.GetAttribute(tags.category, category) ||
                !label.GetAttribute(tags.value, value))
                continue;
            // Must be a copy: when no rename applies, Apply answers its argument, here a temporary
            // that is gone after this statement.
            const std::string name = renames.Apply(Std(category));
            (void)annotation->AddLabelValue(View(name), value);
        }
        // A peak that is not found is no error: the annotation keeps its rectangle and its labels.
        int peakId = 0;
        if (element.GetAttributeInt(tags.spotId, peakId) && peaks != nullptr)
            if (BaseSpot* peak = peaks->FindSpot(peakId))
                annotation->LinkToPeak(peak);
    }
    return true;
}

bool AnnotationManager::LoadOlderForm(const std::string& text, int version)
{
    Renames renames;
    // Some older texts begin with an XML part that holds the category definitions. It is read
    // first, so that the renames are known when the marker sections name their categories.
    if (text.size() >= 5 && strncasecmp(text.data(), "<?xml", 5) == 0)
    {
        const std::string key = "Annotation_Manager";
        const std::size_t first = text.find(key);
        const std::size_t second =
            first == std::string::npos ? std::string::npos : text.find(key, first + 1);
        // Exactly two occurrences mean one opening and one closing tag, with the marker sections
        // behind them. Any other number leaves the text whole.
        const bool two = second != std::string::npos &&
                         text.find(key, second + 1) == std::string::npos;
        // The extra character takes in the closing bracket of the end tag; the XML reader gets
        // nothing of what follows.
        const std::string part =
            two ? text.substr(0, std::min(text.size(), second + key.size() + 1)) : text;
        NInputXML input;
        if (!input.OpenText(View(part), GetTags().manager, m_gel.GetName(), false) ||
            !ReadCategories(input, renames))
            return false;
    }

    Cursor cursor(text);
    // No category marker means there is nothing in the older form to read, which is a success.
    if (!cursor.SeekAfter(kCategoryMarker))
        return true;
    int count = 0;
    if (!cursor.ReadInt(count))
        return false;
    NumberedNames categories;
    NumberedNames labels;
    // Held in the order of the text until both sections have proved complete; then the renames are
    // applied and the names go into categories.
    std::vector<std::pair<int, std::string>> categoryEntries;
    bool good = true;
    // Counts come from the text: each entry must be there, so a count beyond the text fails at
    // its end instead of reserving anything.
    for (int i = 0; i < count && good; ++i)
    {
        std::string name;
        int number = 0;
        // One entry is a backspace, the name, a bell and the number. The number is what the
        // annotation records refer to.
        good = cursor.ExpectChar(kBS) && cursor.ReadUpTo(kBEL, name) && cursor.ReadInt(number);
        if (good)
        {
            cursor.SkipSpace();
            categoryEntries.emplace_back(number, std::move(name));
        }
    }
    // The label section must follow at once. It has one list for each category, hence the same
    // count in the loop below.
    good = good && cursor.ExpectChar(kBEL) && cursor.Expect(kLabelMarker);
    for (int i = 0; i < count && good; ++i)
    {
        int labelCount = 0;
        good = cursor.ReadInt(labelCount);
        for (int k = 0; k < labelCount && good; ++k)
        {
            std::string label;
            int number = 0;
            good = cursor.ExpectChar(kBS) && cursor.ReadUpTo(kBEL, label) && cursor.ReadInt(number);
            // Label numbers share one table over all categories, because a record looks a label up
            // by its number alone.
            if (good)
                labels.Add(number, std::move(label));
        }
    }
    if (!good)
        return false;
    for (auto& [number, name] : categoryEntries)
        categories.Add(number, renames.Apply(name));

    // The annotation section.
    Cursor records(text);
    int annotationCount = 0;
    if (!records.SeekAfter(kAnnotationMarker) || !records.ReadInt(annotationCount))
        return false;
    records.SkipSpace();
    const int counter = m_gel.GetAnnotationIdentifierCounter();
    for (int i = 0; i < annotationCount; ++i)
    {
        // Moves on to the next backspace, wherever it is, so text between two records does no
        // harm.
        if (!records.PassNext(kBS))
            return false;
        int header = 0;
        // The record header depends on the version: two numbers above 70, one from 36 to 70, none
        // up to 35. Of two, the first is read only to get past it; the second overwrites it and is
        // checked against the MS-Run's identifier counter.
        if (version > 70 && !records.ReadInt(header))
            return false;
        if (version > 35)
        {
            if (!records.ReadInt(header))
                return false;
            if (header > counter)
                return false;
        }
        int x = 0;
        int y = 0;
        int oldId = 0;
        int pairCount = 0;
        // oldId has no further use but must be read to reach the number of pairs.
        if (!records.ReadInt(x) || !records.ReadInt(y) || !records.ReadInt(oldId) ||
            !records.ReadInt(pairCount))
            return false;
        // Each pair is a category number and a label number. The vector grows as pairs are read,
        // so a count larger than the text fails at its end without a large allocation.
        std::vector<std::pair<int, int>> pairs;
        for (int k = 0; k < pairCount; ++k)
        {
            std::pair<int, int> pair;
            if (!records.ReadInt(pair.first) || !records.ReadInt(pair.second))
                return false;
            pairs.push_back(pair);
        }
        // A point unless both further numbers follow: 10 20 alone gives the corners (10, 20) and
        // (10, 20), while a later 50 60 moves the second corner to (50, 60).
        QRect rect(x, y, x, y);
        int right = 0;
        int bottom = 0;
        if (records.ReadInt(right) && records.ReadInt(bottom))
        {
            rect.right = right;
            rect.bottom = bottom;
        }
        // Skips whatever is left of the record up to its bell.
        if (!records.PassNext(kBEL))
            return false;
        if (x == kNoPosition)
            rect.left = rect.right = 0;
        else if (y == kNoPosition)
            rect.top = rect.bottom = 0;
        Annotation* annotation = Annotation::Create(*this, -1);
        annotation->SetRect(rect);
        for (const auto& [categoryNumber, labelNumber] : pairs)
        {
            // A pair that refers to a number missing from the tables makes the whole load fail.
            // Annotations made before that are not taken back here.
            const std::string* name = categories.Find(categoryNumber);
            const std::string* label = labels.Find(labelNumber);
            if (name == nullptr || label == nullptr)
                return false;
            // Has to be asked before SetLabel, which can bring the category into being.
            const bool existed = FindCategory(View(*name)) != nullptr;
            AnnotationLabel* made = annotation->SetLabel(View(*name), View(*label));
            // Up to version 70 the type of such a category shows only in its name. The definition
            // is adjusted just once, when the category first appears, so one the manager already
            // had keeps its type and colour.
            if (version <= 70 && !existed && made != nullptr && name->size() >= 4 &&
                strncasecmp(name->data(), "Set:", 4) == 0)
            {
                CategoryData& definition = made->GetCategory().GetDefinition();
                definition.SetNameAndType(definition.GetName(), CategoryDataBase::kSet);
                definition.unique = false;
                definition.color = GlobalColorTable::Get(kOlderSetColorEntry);
            }
        }
    }
    // The section closes with a bell of its own, directly after the bell of the last record, or
    // after the count and its white space when there are no records.
    return records.ExpectChar(kBEL);
}

void AnnotationManager::DeleteCategory(const NBaseString& name)
{
    // Works through the category's values; a name that no category has is ignored.
    if (AnnotationCategory* category = FindCategory(name))
        category->DeleteAllValues();
}

void AnnotationManager::DeleteAllCategories()
{
    for (int i = m_categories.GetCount() - 1; i >= 0; --i)
    {
        // One deletion may shorten the list by more than one. If 5 categories shrink to 2 after
        // the first step, the indices 3 and 2 are skipped and the loop goes on at 1.
        if (i >= m_categories.GetCount())
            continue;
        // A copy, so the name stays valid while the category it came from is being emptied.
        const NString name(m_categories[i]->GetName());
        DeleteCategory(name);
    }
}

void AnnotationManager::RenameCategory(const NBaseString& oldName, const NBaseString& newName)
{
    AnnotationCategory* category = FindCategory(oldName);
    if (category == nullptr)
        return;
    CategoryData& definition = category->GetDefinition();
    definition.SetNameAndType(newName, definition.GetType());
    // The stored name has to change as well, or Save would go on writing the former one into the
    // entry.
    definition.storedName = newName;
    // The definition is shared: every open MS-Run that uses it is touched, so that its file
    // takes the new name, and its "Set" values follow the name.
    std::vector<AnnotationCategory*> users{category};
    // All users are collected before any value changes, so the walk over the categories is not
    // disturbed by the updates. The definition is compared by address: a category of the same name
    // with another definition is not a user.
    for (Gel* gel : GetOpenGels())
    {
        AnnotationManager* other = gel != nullptr && gel != &m_gel ? gel->GetAnnotationManager()
                                                                    : nullptr;
        for (int i = 0; other != nullptr && i < other->GetCategoryCount(); ++i)
            if (&other->GetCategory(i)->GetDefinition() == &definition)
                users.push_back(other->GetCategory(i));
    }
    for (AnnotationCategory* user : users)
    {
        user->Touch();
        if (definition.GetType() != CategoryDataBase::kSet)
            continue;
        // Works on its own list of the values, from last to first, so changes that SetValue makes
        // to the category's list do not upset the loop.
        const std::vector<CategoryLabel*> values = user->GetValues();
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            (void)(*it)->SetValue(newName);
    }
}

bool AnnotationManager::CheckLabel(const NBaseString& name, const NBaseString& text,
                                   const CategoryLabel* replaced)
{
    // An existing category judges the text itself and is told which label is being replaced. For a
    // name without a category there is nothing to replace, so the check needs just the name and
    // the text.
    if (const AnnotationCategory* category = FindCategory(name))
        return category->CheckValue(text, true, replaced);
    return CheckValue(name, text);
}
