#include "project/NClass.h"

#include "base/MessageBox.h"
#include "base/NInputXML.h"
#include "base/NNumberStr.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/ProjectDescription.h"
#include "project/SheetCloser.h"
#include "view/GlobalColorTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{
constexpr std::array<QColor, 11> kPalette = {
    QColor(0, 0, 255),     QColor(255, 0, 0),     QColor(0, 128, 0),   QColor(153, 51, 0),
    QColor(0, 200, 200),   QColor(255, 128, 0),   QColor(255, 100, 255), QColor(150, 150, 255),
    QColor(204, 151, 0),   QColor(255, 210, 0),   QColor(149, 208, 0)};

int& PalettePosition()
{
    static int position = 0;
    return position;
}

struct Tags
{
    NTagName cls{NStr("Class")};
    NTagName classGroup{NStr("ClassGroup")};
    NTagName gels{NStr("Gels")};
    NTagName gel{NStr("Gel")};
    NTagName name{NStr("Name")};
    NTagName id{NStr("Id")};
    NTagName user{NStr("User")};
};

const Tags& Tag()
{
    static const Tags tags;
    return tags;
}

std::int32_t FileVersion(const NProject* project)
{
    return project != nullptr ? project->GetVersion() : ProjectDescription::kDefaultVersion;
}

bool HasNameIgnoringCase(const NPopulation& node, const void* data)
{
    return node.GetName().Matches(*static_cast<const NString*>(data), false);
}

bool HasDataIdentifier(const NPopulationLeaf& leaf, const void* data)
{
    return leaf.GetDataID().GetIdentifier().GetText().Matches(
        *static_cast<const NString*>(data), false);
}
} // namespace

NClass::NClass(NProject* project) : m_project(project), m_userInfo(std::make_unique<NUserInfo>())
{
}

NClass::~NClass()
{
    if (m_project != nullptr && !m_name.IsEmpty())
        (void)RemoveName(m_project->GetClassNames(), m_name);
    m_gels.clear();
    DestroyChildren();
}

void NClass::Clear()
{
    m_name.Clear();
    m_comment.Clear();
}

void NClass::SetName(const NBaseString& name)
{
    if (m_project != nullptr)
    {
        if (!m_name.IsEmpty())
            (void)RemoveName(m_project->GetClassNames(), m_name);
        (void)m_project->GetClassNames().Add(name);
    }
    m_name = name;
    m_modified = true;
}

NClass* NClass::CreateChild(const NBaseString& name, const NBaseString& comment, int index,
                            bool group)
{
    NClass* child = group ? new NClassGroup(m_project) : new NClass(m_project);
    (void)AddChild(child, index);
    child->SetName(name);
    child->m_comment = comment;
    return child;
}

NClass::ClassGel* NClass::AddGel(NPopulationLeaf* leaf, int index)
{
    if (leaf == nullptr)
        return nullptr;
    const int count = int(m_gels.size());
    const int at = index == kLast ? count : std::clamp(index, 0, count);
    auto it = m_gels.insert(m_gels.begin() + at, std::make_unique<ClassGel>(leaf, this));
    m_modified = true;
    return it->get();
}

bool NClass::RemoveGel(ClassGel* entry, bool destroy)
{
    for (int i = int(m_gels.size()) - 1; i >= 0; --i)
    {
        if (m_gels[std::size_t(i)].get() != entry)
            continue;
        if (!destroy)
            (void)m_gels[std::size_t(i)].release();
        m_gels.erase(m_gels.begin() + i);
        m_modified = true;
        return true;
    }
    return false;
}

void NClass::MoveGel(ClassGel* entry, int after)
{
    auto it = std::find_if(m_gels.begin(), m_gels.end(),
                           [entry](const auto& gel) { return gel.get() == entry; });
    if (it == m_gels.end())
        return;
    std::unique_ptr<ClassGel> moved = std::move(*it);
    m_gels.erase(it);
    const int count = int(m_gels.size());
    int at = 0;
    if (after == -1)
        at = 0;
    else if (after == kLast)
        at = count;
    else
        at = std::clamp(after + 1, 0, count);
    m_gels.insert(m_gels.begin() + at, std::move(moved));
    m_modified = true;
}

void NClass::CollectGels(std::vector<ClassGel*>& out, bool deep)
{
    for (const auto& gel : m_gels)
        out.push_back(gel.get());
    if (deep)
        for (NClass* child : m_children)
            child->CollectGels(out, true);
}

void NClass::CollectUniqueGels(std::vector<ClassGel*>& out, bool deep)
{
    for (const auto& gel : m_gels)
    {
        const auto same = [&gel](const ClassGel* other) {
            return other->GetLeaf()->GetDataID().GetPath().IsEqual(
                gel->GetLeaf()->GetDataID().GetPath());
        };
        if (std::find_if(out.begin(), out.end(), same) == out.end())
            out.push_back(gel.get());
    }
    if (deep)
        for (NClass* child : m_children)
            child->CollectUniqueGels(out, true);
}

void NClass::Write(NOutputXML& writer)
{
    NameAndComment names;
    names.SetName(m_name);
    names.SetComment(m_comment);
    WriteNameAndComment(writer, names, Tag().cls.GetName());
    (void)writer.GetNode().SetAttributeBool(Tag().classGroup, IsGroup());
    WriteUserInfo(*m_userInfo, writer);
    for (NClass* child : m_children)
        child->Write(writer);
    writer.BeginNode(Tag().gels);
    for (const auto& gel : m_gels)
    {
        writer.BeginNode(Tag().gel);
        writer.WriteText(Tag().name, gel->GetLeaf()->GetName());
        writer.WriteText(Tag().id, gel->GetLeaf()->GetDataID().GetIdentifier().GetText());
        writer.EndNode();
    }
    writer.EndNode();
    writer.EndNode();
    ClearModifiedDeep();
}

bool NClass::Read(NClass* cls, NProject* project, NInputXML& reader)
{
    cls->m_project = project;
    NameAndComment names;
    if (!ReadNameAndComment(reader, names))
        return false;
    NString name = names.GetName();
    // Only the top of a class tree has no name.
    if (cls->GetParent() != nullptr || !name.IsEmpty())
    {
        NStringArray none;
        (void)RepairReadName(name, project != nullptr ? project->GetClassNames() : none,
                             NStr("Class"), NStr("the class tree"));
    }
    cls->SetName(name);
    cls->m_comment = names.GetComment();
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().user, nullptr, false))
        (void)ReadUserInfo(reader, *cls->m_userInfo, FileVersion(project));
    XMLNode child;
    if (reader.GetNode().GetFirstChild(child))
    {
        for (; !child.IsEmpty(); child.GetNextSibling(child))
        {
            if (!HasNameIgnoringCase(child, Tag().cls))
                continue;
            NString groupText;
            bool group = false;
            if (child.GetAttributeIgnoringCase(Tag().classGroup, groupText))
                group = std::atoi(groupText.GetText()) != 0;
            NClass* sub = group ? new NClassGroup(project) : new NClass(project);
            (void)cls->AddChild(sub, kLast);
            NInputXML subReader(child);
            subReader.IgnoreCase(true);
            if (!Read(sub, project, subReader))
                (void)cls->RemoveChild(sub, true, true);
        }
    }
    if (!reader.EnterNode(Tag().gels, true))
        return false;
    NPopulation* matchSet = cls->GetMatchSet();
    XMLNode gel;
    if (matchSet != nullptr && reader.GetNode().GetFirstChild(gel))
    {
        for (; !gel.IsEmpty(); gel.GetNextSibling(gel))
        {
            if (!HasNameIgnoringCase(gel, Tag().gel))
                continue;
            NInputXML gelReader(gel);
            gelReader.IgnoreCase(true);
            NString gelName;
            NString id;
            (void)gelReader.ReadText(Tag().name, gelName, false);
            (void)gelReader.ReadText(Tag().id, id, false);
            NPopulation* node = matchSet->FindNode(HasNameIgnoringCase, &gelName, false);
            if (node == nullptr)
                for (NPopulation* top : matchSet->GetChildren())
                    if ((node = top->FindNode(HasNameIgnoringCase, &gelName, true)) != nullptr)
                        break;
            if (node == nullptr)
                continue;
            if (NPopulationLeaf* leaf = NPopulation::FindLeaf(node, true, HasDataIdentifier, &id))
                (void)cls->AddGel(leaf, kLast);
        }
    }
    reader.LeaveNode();
    cls->ClearModifiedDeep();
    return true;
}

void NClass::RegisterSheet(AnalysisSetSheet* sheet)
{
    auto it = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (it != m_sheets.end())
    {
        m_colours[std::size_t(it - m_sheets.begin())] = std::make_unique<QColor>(NextColour());
        return;
    }
    m_sheets.push_back(sheet);
    m_colours.push_back(std::make_unique<QColor>(NextColour()));
}

void NClass::UnregisterSheet(AnalysisSetSheet* sheet)
{
    auto it = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (it == m_sheets.end())
        return;
    m_colours.erase(m_colours.begin() + (it - m_sheets.begin()));
    m_sheets.erase(it);
}

void NClass::Recolour(AnalysisSetSheet* sheet)
{
    auto it = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (it != m_sheets.end())
        m_colours[std::size_t(it - m_sheets.begin())] = std::make_unique<QColor>(NextColour());
}

bool NClass::IsShownIn(const AnalysisSetSheet* sheet) const
{
    if (sheet == nullptr)
        return !m_sheets.empty();
    return std::find(m_sheets.begin(), m_sheets.end(), sheet) != m_sheets.end();
}

bool NClass::IsShownInAncestor(const AnalysisSetSheet* sheet) const
{
    for (const NClass* node = GetParent(); node != nullptr; node = node->GetParent())
        if (node->IsShownIn(sheet))
            return true;
    return false;
}

bool NClass::IsShownInSelfOrAncestor(const AnalysisSetSheet* sheet) const
{
    return IsShownIn(sheet) || IsShownInAncestor(sheet);
}

bool NClass::CanModify(NClass* cls, const NBaseString& title, NString& message, bool ask)
{
    SheetCloser* closer = SheetCloser::Get();
    std::vector<AnalysisSetSheet*> sheets;
    if (closer != nullptr)
        closer->GetAnalysisSheets(sheets);
    std::erase_if(sheets, [cls](const AnalysisSetSheet* sheet)
                  { return !cls->IsShownInSelfOrAncestor(sheet); });
    if (sheets.empty())
        return true;
    message = NString(NStr("The class '"), cls->m_name,
                      NStr("' can not be modified because it is open in "));
    message = NString(message, NNumberStr(int(sheets.size()), 0), NStr(" sheets.\n"));
    if (!ask)
        return false;
    static const QuestionKey key;
    const bool yes = AskQuestion(nullptr, key, title,
                                 NString(NStr("Do you want to close sheets containing the class '"),
                                         cls->m_name, NStr("' ?")),
                                 message, NStr(""), true, NStr("Yes"), NStr("No"), false, false);
    message.Clear();
    if (!yes)
        return false;
    bool closed = true;
    for (AnalysisSetSheet* sheet : sheets)
        closed = closer->CloseAnalysisSheet(*sheet) && closed;
    return closed;
}

int NClass::IndexOfGel(const ClassGel* entry) const
{
    for (int i = int(m_gels.size()) - 1; i >= 0; --i)
        if (m_gels[std::size_t(i)].get() == entry)
            return i;
    return -1;
}

QColor NClass::GetColour(const AnalysisSetSheet* sheet) const
{
    auto it = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (it == m_sheets.end())
        return GlobalColorTable::Get(1);
    return *m_colours[std::size_t(it - m_sheets.begin())];
}

QColor NClass::NextColour()
{
    int& position = PalettePosition();
    const QColor colour = kPalette[std::size_t(position)];
    position = (position + 1) % int(kPalette.size());
    return colour;
}

void NClass::ResetPalette()
{
    PalettePosition() = 0;
}

NPopulation* NClass::GetMatchSet()
{
    NClass* top = GetRoot();
    if (auto* root = dynamic_cast<NClassRoot*>(top))
        return &root->GetOwner();
    return nullptr;
}
