#pragma once

#include "base/NFileType.h"
#include "base/NString.h"
#include "base/NTime.h"
#include "ui/QTreeItem.h"
#include "ui/QWindow.h"

class NBigString;
class NFilePath;
class QTreeCtrl;
class ScriptItem;

/// The window base of the History and Script windows: the tree of actions under one root item,
/// the question whether only the selected actions are meant, and saving an action list through
/// the save-file dialog. User-interface thread only.
class NActionReport : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<NActionReport, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kTreeId = 1072;
    static constexpr int kMessageId = 1001;
    static constexpr int kOpenCommand = 39001;
    static constexpr int kSaveCommand = 39002;
    static constexpr int kPrintCommand = 39004;
    static constexpr int kCutCommand = 39005;
    static constexpr int kCopyCommand = 39006;
    static constexpr int kPasteCommand = 39007;
    /// The first tree image resource (images 0 to 5).
    static constexpr int kFirstImage = 600;

    NActionReport(int resource, const NBaseString& title, const NBaseString& message,
                  bool script);
    ~NActionReport() override;

    /// 39004 prints; anything else is left to the window.
    bool DoCommand(QMessage& message) override;
    [[nodiscard]] virtual NString GetKindName() const;
    [[nodiscard]] virtual NFileType::Type GetFileType() const = 0;
    /// Saves the list (the selected actions only when asked and so answered); true when a file
    /// was written, its path then in path.
    virtual bool SaveActions(NFilePath& path, bool askSelected);
    virtual void Print() = 0;
    /// The actions of items as an action-list document named rootName.
    virtual bool WriteItems(const NBaseString& rootName, const QTreeItemArray& items,
                            NBigString& text) = 0;

    /// The root item; null when the tree is empty.
    [[nodiscard]] ScriptItem* GetRoot() const;
    /// Empties the tree and makes a new root named after the kind.
    void ResetTree();
    /// items: the root's children; when some but not all are selected and the question is
    /// answered "Yes", only the selected ones, and false. True means the whole list. Without a
    /// root: false, items empty.
    bool AskSelectedOrAll(const NBaseString& question, QTreeItemArray& items);
    /// Writes text to a file the user chooses, proposing path's name; true with the chosen path
    /// in path.
    bool WriteFile(const NBaseString& text, NFilePath& path);

    [[nodiscard]] QTreeCtrl* GetTree() const { return m_tree; }
    [[nodiscard]] const NTime& GetSnapshotTime() const { return m_time; }

protected:
    void SetSnapshotTime();

private:
    NTime m_time;
    QTreeCtrl* m_tree = nullptr; // a control of the window
};
