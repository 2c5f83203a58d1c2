/*
 * Holds the settings in memory as a map of keys, each with its own map of values, and mirrors that
 * map in one XML file. Calls that use the map lock m_mutex and run EnsureRead, which loads the
 * file the first time; lookups after that need only the map. A change is made in the map, written
 * out by Save, and undone when Save fails, so a refused change leaves no trace. The private
 * helpers count on the caller's lock and must not take it themselves, since std::mutex is not
 * recursive.
 */
#include "platform/NSettingsStore.h"

#include "base/NDynamicArray.h"
#include "base/NExceptionManager.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/NTime.h"
#include "base/SystemReason.h"
#include "base/XMLLibrary.h"
#include "base/XMLNode.h"
#include "base/XMLTree.h"
#include "platform/SystemServices.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr char kRootElement[] = "Registry";
constexpr char kKeyElement[] = "Key";
constexpr char kValueElement[] = "Value";
constexpr char kRootAttribute[] = "Root";
constexpr char kPathAttribute[] = "Path";
constexpr char kNameAttribute[] = "Name";

// Constant-initialised, so Get and Install already work while static objects are being
// constructed.
constinit std::atomic<NSettingsStore*> s_installed{nullptr};

std::string Std(const NBaseString& text)
{
    // A negative length would become a huge size_t, hence the floor of 0.
    return std::string(text.GetText(), std::size_t(std::max(text.GetLength(), 0)));
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = CharToLower(c);
    return text;
}

/// The components between '\' separators, empty ones dropped, joined by one '\'.
std::string NormalizePath(const NBaseString& path)
{
    std::string normal;
    std::string component;
    for (int i = 0; i <= path.GetLength(); ++i)
    {
        if (i < path.GetLength() && path[i] != '\\')
        {
            component += path[i];
            continue;
        }
        if (component.empty())
            continue;
        if (!normal.empty())
            normal += '\\';
        normal += component;
        component.clear();
    }
    return normal;
}

// Root 1 with the path Software\Tool gives "1:software\tool". Lower-casing here is what makes key
// lookups ignore case; Key::path keeps the spelling for the file.
std::string MapKey(int root, const std::string& normalPath)
{
    return std::to_string(root) + ':' + Lower(normalPath);
}

/// Text that the XML file gives back unchanged: UTF-8 without control characters (a tab and,
/// outside names, a line feed allowed).
bool IsStorable(const NBaseString& text, bool multiLine)
{
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // Unsigned, so that the bytes of UTF-8 sequences, 0x80 and up, do not count as negative
        // and fall under the control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && !(multiLine && c == '\n')) || c == 0x7f)
            return false;
    }
    // The round trip through the XML conversion catches whatever the byte test lets pass but the
    // conversion would alter.
    NString back;
    XMLLibrary::FromXML(XMLLibrary::ToXML(text).c_str(), back);
    return back.IsEqual(text);
}

/// Owns the handles that XMLNode::GetChildren hands out.
struct ChildList
{
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList()
    {
        for (XMLNode* node : nodes)
            delete node;
    }
    NDynamicArray<XMLNode*> nodes;
};
} // namespace

NSettingsStore::NSettingsStore(const NFilePath& file) : m_file(file) {}

NSettingsStore::~NSettingsStore() = default;

bool NSettingsStore::IsValidRoot(int root)
{
    return root >= 0 && root < kRootCount;
}

void NSettingsStore::EnsureRead()
{
    if (m_state != State::NotRead)
        return;
    // Set before reading, so the file is tried once only, whatever comes of it. A missing file or
    // an empty path simply leaves an empty map that counts as read.
    m_state = State::Read;
    const NExceptionManager quiet(false);
    if (m_file.IsEmpty() || !m_file.ExistsAny() || ReadKeys())
        return;
    // The user's settings stay in the damaged file, under another name; a fresh store takes
    // its place.
    m_damaged = SetAsideDamagedFile(m_file, NTime());
    // Lets TakeDamagedFile report the file, also when it could not be moved aside.
    m_damagedTold = false;
    if (!m_damaged.IsKept())
    {
        // From here on IsWritable refuses every change, which keeps Save from overwriting the only
        // copy of the user's settings.
        m_state = State::Unreadable;
        return;
    }
    (void)Save();
}

bool NSettingsStore::ReadKeys()
{
    XMLTree tree;
    if (!tree.ReadFile(m_file, NTagName(NStr(kRootElement)), false, false))
        return false;
    // Filled apart from m_keys and swapped in only at the end, so that a bad element halfway
    // through leaves the store as it was. The ChildList objects free their node handles on the
    // early returns too.
    std::map<std::string, Key> keys;
    ChildList keyNodes;
    tree.GetRoot().GetChildrenNamed(NTagName(NStr(kKeyElement)), false, keyNodes.nodes);
    for (const XMLNode* keyNode : keyNodes.nodes)
    {
        int root = 0;
        NString path;
        if (!keyNode->GetAttributeInt(NTagName(NStr(kRootAttribute)), root) || !IsValidRoot(root) ||
            !keyNode->GetAttribute(NTagName(NStr(kPathAttribute)), path))
            return false;
        const std::string normal = NormalizePath(path);
        // Two elements whose paths differ only in case or in extra separators land in the same
        // entry: their values merge and the later spelling of the path stays.
        Key& key = keys[MapKey(root, normal)];
        key.root = root;
        key.path = normal;
        ChildList valueNodes;
        keyNode->GetChildrenNamed(NTagName(NStr(kValueElement)), false, valueNodes.nodes);
        for (const XMLNode* valueNode : valueNodes.nodes)
        {
            NString name;
            NString text;
            if (!valueNode->GetAttribute(NTagName(NStr(kNameAttribute)), name) ||
                !valueNode->GetText(text))
                return false;
            // A repeated value name within a key replaces the earlier one.
            key.values[Lower(Std(name))] = Value{Std(name), Std(text)};
        }
    }
    m_keys.swap(keys);
    return true;
}

bool NSettingsStore::Save()
{
    // A store without a file ends here on every change, and the caller then takes its change back.
    if (m_file.IsEmpty())
    {
        Refuse("the settings have no file");
        return false;
    }
    const NExceptionManager quiet(false);
    XMLTree tree;
    if (!tree.CreateDocument(NTagName(NStr(kRootElement))))
    {
        Refuse("the document cannot be made");
        return false;
    }
    XMLNode rootNode = tree.GetRoot();
    for (const auto& [mapKey, key] : m_keys)
    {
        XMLNode keyNode = rootNode.AddElement(NTagName(NStr(kKeyElement)));
        keyNode.SetAttributeInt(NTagName(NStr(kRootAttribute)), key.root);
        keyNode.SetAttribute(NTagName(NStr(kPathAttribute)), NStr(key.path.c_str()));
        for (const auto& [lowerName, value] : key.values)
        {
            XMLNode valueNode = keyNode.AddElementWithText(
                NTagName(NStr(kValueElement)), NStr(value.text.c_str(), int(value.text.size())));
            valueNode.SetAttribute(NTagName(NStr(kNameAttribute)), NStr(value.name.c_str()));
        }
    }
    // Cleared first, so that the reason given below cannot be a leftover from some earlier call.
    // When it is still 0 after a failure, the general text is used.
    errno = 0;
    if (tree.WriteFile(m_file))
    {
        m_failure.Clear();
        return true;
    }
    Refuse(errno != 0 ? SystemReason(errno).GetText() : "the file cannot be written");
    return false;
}

// Only records the reason; the caller still has to return false itself.
void NSettingsStore::Refuse(const char* reason)
{
    const std::string text = m_file.IsEmpty()
                                 ? std::string(reason)
                                 : "'" + std::string(m_file.GetText()) + "': " + reason;
    m_failure.SetText(text.c_str(), int(text.size()));
}

bool NSettingsStore::HasKey(int root, const NBaseString& path)
{
    if (!IsValidRoot(root))
        return false;
    const std::scoped_lock lock(m_mutex);
    EnsureRead();
    const std::string normal = NormalizePath(path);
    if (normal.empty())
        return true;
    const std::string mapKey = MapKey(root, normal);
    if (m_keys.count(mapKey) != 0)
        return true;
    // Keys below it sort together, first among the texts from the prefix on.
    const std::string prefix = mapKey + '\\';
    // With the path A under root 1 the prefix is "1:a\", which finds "1:a\b" but not "1:ab". One
    // ordered lookup is enough, because a key below would be the first entry at or after the
    // prefix.
    const auto below = m_keys.lower_bound(prefix);
    return below != m_keys.end() && below->first.compare(0, prefix.size(), prefix) == 0;
}

bool NSettingsStore::CreateKey(int root, const NBaseString& path)
{
    // Locked before the checks, because Refuse writes m_failure.
    const std::scoped_lock lock(m_mutex);
    if (!IsValidRoot(root) || !IsStorable(path, false))
    {
        Refuse("the key cannot be stored");
        return false;
    }
    EnsureRead();
    if (!IsWritable())
        return false;
    const std::string normal = NormalizePath(path);
    if (normal.empty())
        return true;
    const std::string mapKey = MapKey(root, normal);
    if (m_keys.count(mapKey) != 0)
        return true;
    // Adds this one entry and none for the keys above it; HasKey finds those through the prefix.
    m_keys[mapKey] = Key{root, normal, {}};
    if (Save())
        return true;
    // The key was missing before, so erasing it restores the map in full.
    m_keys.erase(mapKey);
    return false;
}

bool NSettingsStore::GetValue(int root, const NBaseString& path, const NBaseString& name,
                              NString& out)
{
    if (!IsValidRoot(root))
        return false;
    const std::scoped_lock lock(m_mutex);
    EnsureRead();
    const auto key = m_keys.find(MapKey(root, NormalizePath(path)));
    if (key == m_keys.end())
        return false;
    const auto value = key->second.values.find(Lower(Std(name)));
    if (value == key->second.values.end())
        return false;
    out.SetText(value->second.text.c_str(), int(value->second.text.size()));
    return true;
}

bool NSettingsStore::SetValue(int root, const NBaseString& path, const NBaseString& name,
                              const NBaseString& text)
{
    const std::string normal = NormalizePath(path);
    const std::scoped_lock lock(m_mutex);
    // Values live in keys: the root itself holds none here.
    if (!IsValidRoot(root) || normal.empty() || !IsStorable(path, false) ||
        !IsStorable(name, false) || !IsStorable(text, true))
    {
        Refuse("the value cannot be stored");
        return false;
    }
    EnsureRead();
    if (!IsWritable())
        return false;
    // A copy of the whole map undoes either case, a new key or an overwritten value, with one
    // assignment.
    const std::map<std::string, Key> previous = m_keys;
    const std::string mapKey = MapKey(root, normal);
    Key& key = m_keys[mapKey];
    // An empty path marks an entry that operator[] has just made, since normal is not empty here.
    // An existing key keeps its first spelling and its other values.
    if (key.path.empty())
        key = Key{root, normal, {}};
    // Setting WIDTH after Width replaces the entry "width" and takes over the new spelling of the
    // name.
    key.values[Lower(Std(name))] = Value{Std(name), Std(text)};
    if (Save())
        return true;
    m_keys = previous;
    return false;
}

bool NSettingsStore::IsWritable()
{
    // Call EnsureRead first: in the state NotRead this would refuse as well, with a reason that
    // does not apply.
    if (m_state == State::Read)
        return true;
    const std::string reason = "the file cannot be read, nor kept under another name (" +
                               std::string(SystemReason(m_damaged.error).GetText()) + ")";
    Refuse(reason.c_str());
    return false;
}

NString NSettingsStore::GetLastFailure()
{
    const std::scoped_lock lock(m_mutex);
    return m_failure;
}

bool NSettingsStore::TakeDamagedFile(DamagedFile& out)
{
    const std::scoped_lock lock(m_mutex);
    EnsureRead();
    // The flag starts out true and only a damaged file clears it, so a store that read well
    // answers false from the first call.
    if (m_damagedTold)
        return false;
    m_damagedTold = true;
    out = m_damaged;
    return true;
}

NSettingsStore& NSettingsStore::Get()
{
    if (NSettingsStore* store = s_installed.load(std::memory_order_acquire))
        return *store;
    // Built on the first call that finds nothing installed, and kept until the program ends.
    // Without an application-data folder the path stays empty: reading then finds nothing and
    // changes are refused.
    static NSettingsStore user(
        []
        {
            NFilePath folder;
            if (!GetAppDataFolder(NStr("Spexia"), folder))
                return NFilePath();
            return NFilePath(folder, NStr("Registry.xml"));
        }());
    return user;
}

NSettingsStore* NSettingsStore::Install(NSettingsStore* store)
{
    return s_installed.exchange(store, std::memory_order_acq_rel);
}
