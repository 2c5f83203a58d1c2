#pragma once

class NInputXML;
class NOutputXML;

/// Where the last pane of each docking kind was: side, state and whether it shared a tab
/// group.
struct DockingEntry
{
    int side;      // QDockingManager::kTop .. kBottom
    int state;     // QDockingManager::kAutoHidden, kDocked or kFloating
    bool attached; // it shared a tab group when its state was last recorded
};

/// The one docking object of the application: the docking table of the kinds of docked windows,
/// read from and written with the user preferences. User-interface thread only.
class QDockingManager
{
public:
    /// Docking kinds with a table entry: 0 .. 6. 12 is a window not docked through the table.
    static constexpr int kKindCount = 7;
    static constexpr int kNotDockedKind = 12;

    /// Sides, then the placement codes beside them.
    static constexpr int kTop = 0;
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kBottom = 3;
    static constexpr int kAttach = 4;
    static constexpr int kFloat = 5;
    static constexpr int kNoSide = 6;

    /// Pane states.
    static constexpr int kAutoHidden = 0;
    static constexpr int kDocked = 1;
    static constexpr int kFloating = 2;

    /// The table with its defaults.
    QDockingManager();
    QDockingManager(const QDockingManager&) = delete;
    QDockingManager& operator=(const QDockingManager&) = delete;
    ~QDockingManager();

    /// The application's one manager.
    [[nodiscard]] static QDockingManager& GetDockingManager();

    /// The kind's name in the saved table, e.g. "Workspace Window" (0 <= kind < kKindCount).
    [[nodiscard]] static const char* GetKindName(int kind);
    /// Kinds 0, 3, 6 and 8 are tool windows; every other kind is a report.
    [[nodiscard]] static bool IsToolWindowKind(int kind);

    /// The entry of kind (0 <= kind < kKindCount).
    [[nodiscard]] const DockingEntry& GetEntry(int kind) const { return m_table[kind]; }

    /// The table as the parameter list "Docking" under the writer's current element.
    void WriteDockingState(NOutputXML& writer) const;
    /// From the "Docking" element under the reader's current element: each sub-list holding its
    /// three values replaces its kind's entry; a missing element or sub-list, or one without all
    /// three values, leaves the entry. An unreadable value is reported as parameters report it.
    /// The reader's cursor does not move.
    void ReadDockingState(NInputXML& reader);

private:
    DockingEntry m_table[kKindCount];
};
