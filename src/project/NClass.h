#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "project/Tree.h"
#include "project/ViewManager.h"

#include <memory>
#include <vector>

class AnalysisSetSheet;
class NInputXML;
class NOutputXML;
class NPopulation;
class NPopulationLeaf;
class NProject;
class NUserInfo;

/// A class of a match set's class tree: a group of MS-Runs of the match set (by their leaves)
/// for the class analysis, with its colour in each analysis sheet that shows it.
class NClass : public Tree<NClass>
{
public:
    /// One MS-Run of a class: the leaf of the match set.
    class ClassGel
    {
    public:
        ClassGel(NPopulationLeaf* leaf, NClass* owner) : m_leaf(leaf), m_owner(owner) {}
        virtual ~ClassGel() = default;

        [[nodiscard]] NPopulationLeaf* GetLeaf() const { return m_leaf; }
        [[nodiscard]] NClass* GetOwner() const { return m_owner; }
        [[nodiscard]] ViewManager& GetView() { return m_view; }

    private:
        ViewManager m_view;
        NPopulationLeaf* m_leaf; // not owned
        NClass* m_owner;         // not owned
    };

    explicit NClass(NProject* project);
    /// Removes the name from the project's list of class names.
    ~NClass() override;

    virtual void Clear();
    /// The project's list of class names follows (also for an equal name); marked modified.
    virtual void SetName(const NBaseString& name);
    [[nodiscard]] virtual bool IsGroup() const { return false; }

    /// A new class (an NClassGroup when group) named through SetName, inserted at index.
    NClass* CreateChild(const NBaseString& name, const NBaseString& comment, int index,
                        bool group);
    /// Null for a null leaf. kLast appends, other indexes are clamped; marked modified.
    ClassGel* AddGel(NPopulationLeaf* leaf, int index);
    /// Searched from the last; destroyed when asked.
    bool RemoveGel(ClassGel* entry, bool destroy);
    /// after -1 puts the entry first, kLast last, otherwise at after + 1 (clamped).
    void MoveGel(ClassGel* entry, int after);
    /// The class's entries, then (deep) those of each child class.
    void CollectGels(std::vector<ClassGel*>& out, bool deep);
    /// As CollectGels, each MS-Run data file once.
    void CollectUniqueGels(std::vector<ClassGel*>& out, bool deep);
    [[nodiscard]] const std::vector<std::unique_ptr<ClassGel>>& GetGels() const { return m_gels; }
    /// The position of entry among the class's entries, searched from the last; -1 when absent.
    [[nodiscard]] int IndexOfGel(const ClassGel* entry) const;

    /// The "Class" element under the writer's current element; clears the modified flags.
    void Write(NOutputXML& writer);
    /// Reads the "Class" element under the reader into cls; names that fail the file-name rule
    /// are renamed (with a message).
    static bool Read(NClass* cls, NProject* project, NInputXML& reader);

    // Analysis sheets and colours.
    void RegisterSheet(AnalysisSetSheet* sheet);
    void UnregisterSheet(AnalysisSetSheet* sheet);
    void Recolour(AnalysisSetSheet* sheet);
    [[nodiscard]] bool IsShownIn(const AnalysisSetSheet* sheet) const;
    [[nodiscard]] bool IsShownInAncestor(const AnalysisSetSheet* sheet) const;
    [[nodiscard]] bool IsShownInSelfOrAncestor(const AnalysisSetSheet* sheet) const;
    /// The guard against classes open in analysis sheets: true when no open analysis sheet
    /// shows the class or one of its ancestors. Otherwise the guard's message, and when asked,
    /// a question whose "Yes" closes those sheets (true when all closed; message then empty).
    static bool CanModify(NClass* cls, const NBaseString& title, NString& message, bool ask);
    /// The registered colour, else colour 1 of the program's colour table.
    [[nodiscard]] QColor GetColour(const AnalysisSetSheet* sheet) const;
    /// The palette colour at the program-wide position, which then advances (modulo 11).
    [[nodiscard]] static QColor NextColour();
    static void ResetPalette();

    [[nodiscard]] NProject* GetProject() const { return m_project; }
    void SetProject(NProject* project) { m_project = project; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] const NString& GetComment() const { return m_comment; }
    void SetComment(const NBaseString& comment) { m_comment = comment; }
    [[nodiscard]] NUserInfo& GetUserInfo() { return *m_userInfo; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    /// The match-set root that owns the class tree, or null.
    [[nodiscard]] NPopulation* GetMatchSet();

private:
    ViewManager m_view;
    NProject* m_project = nullptr; // not owned
    NString m_name;
    NString m_comment;
    std::unique_ptr<NUserInfo> m_userInfo;
    std::vector<AnalysisSetSheet*> m_sheets;               // not owned
    std::vector<std::unique_ptr<QColor>> m_colours;        // parallel to m_sheets
    std::vector<std::unique_ptr<ClassGel>> m_gels;
};

/// The top of a match set's class tree, owned by the match set's root data.
class NClassRoot : public NClass
{
public:
    NClassRoot(NPopulation& owner, NProject* project) : NClass(project), m_owner(owner) {}
    [[nodiscard]] NPopulation& GetOwner() const { return m_owner; }

private:
    NPopulation& m_owner;
};

/// A class that groups classes.
class NClassGroup : public NClass
{
public:
    using NClass::NClass;
    [[nodiscard]] bool IsGroup() const override { return true; }
};
