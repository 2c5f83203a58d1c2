#pragma once

#include "app/NActionReport.h"
#include "base/NFilePath.h"
#include "base/XMLNode.h"

#include <memory>
#include <vector>

class XMLTree;

/// The "Script" window: edits and runs a script, an action-list document with the root
/// "Script", shown as one item per action. Not docked. User-interface thread only.
class ScriptWindow : public NActionReport
{
public:
    using RuntimeClass = TRuntimeClass<ScriptWindow, NActionReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10075;
    static constexpr int kRunCommand = 39501;
    static constexpr int kRunImage = 622;

    ScriptWindow();
    ~ScriptWindow() override;

    bool DoCommand(QMessage& message) override;
    /// Unmodified, or "No" to the save question, or saved; false keeps the window.
    [[nodiscard]] bool CanClose() override;
    [[nodiscard]] NString GetKindName() const override;
    [[nodiscard]] NFileType::Type GetFileType() const override { return 16; }
    /// Saves, then shows the file as written.
    bool SaveActions(NFilePath& path, bool askSelected) override;
    void Print() override;
    bool WriteItems(const NBaseString& rootName, const QTreeItemArray& items,
                    NBigString& text) override;

    /// Reads the script from a text (root "Script"); on failure nothing changes. The path stays.
    bool LoadText(const NBaseString& text);
    /// Reads the script from a file (root "Script"); on success the path becomes path.
    bool Load(const NFilePath& path);
    /// "Actions list", the file name when there is a path, ".".
    void ShowFileName();
    /// A document of the kind "Script": root rootName, "Fileinfo", copies of elements.
    static bool WriteNodes(const NBaseString& rootName, const std::vector<XMLNode>& elements,
                           NBigString& text);

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    [[nodiscard]] XMLTree& GetDocument() const { return *m_document; }
    /// The elements of the action items among items, in order.
    static void ElementsOfItems(const QTreeItemArray& items, std::vector<XMLNode>& out);

private:
    void BuildItems();
    void Run();
    void Open();
    void CutOrCopy(bool cut);
    bool Paste();

    NFilePath m_path;
    std::unique_ptr<XMLTree> m_document;
};

/// A new empty Script window, shown.
ScriptWindow* OpenScriptWindow();
