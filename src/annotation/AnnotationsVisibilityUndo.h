#pragma once

#include "base/NHashString.h"
#include "command/NUndo.h"

#include <cstdint>
#include <vector>

class GelPane;
class NBaseString;
class NCmd;
class NStringArray;
class OverlayAnnotation;
class OverlayAnnotationCategory;
class Sheet;

/// The display state of one annotation overlay, by the annotation's identifier.
struct AnnotationVisibilitySnapShot
{
    explicit AnnotationVisibilitySnapShot(const OverlayAnnotation& overlay);
    /// Puts the state back where the overlay differs; the selection only when asked.
    void ApplyTo(OverlayAnnotation& overlay, bool withSelection) const;

    std::int32_t id;
    std::int32_t color;
    bool visible;
    std::int32_t textOffsetX;
    std::int32_t textOffsetY;
    bool selected;
};

/// Display states of annotation overlays of one pane.
class AnnotationsVisibilitySnapShot
{
public:
    AnnotationsVisibilitySnapShot() { m_records.reserve(1024); }
    virtual ~AnnotationsVisibilitySnapShot() = default;

    void Add(const OverlayAnnotation& overlay) { m_records.emplace_back(overlay); }
    /// Unselects the pane, then exchanges the held states with the overlays' (records of
    /// annotations gone are dropped).
    void Restore(GelPane& pane, bool withSelection);
    [[nodiscard]] int GetCount() const { return int(m_records.size()); }

private:
    std::vector<AnnotationVisibilitySnapShot> m_records;
};

/// Restores colour, visibility and label-block offset of annotation overlays of the pane whose
/// undo list holds it; the pane is left without selection.
class AnnotationsVisibilityUndo : public NUndo
{
public:
    explicit AnnotationsVisibilityUndo(NCmd* command) : NUndo(command) {}
    void Apply() override;

protected:
    AnnotationsVisibilitySnapShot m_snapShot;
};

/// Records overlays of one pane before their display state changes; the entry is pushed on the
/// pane's undo list at the first recording.
class AnnotationsVisibilityUndoCreator
{
public:
    /// The entry a creator fills.
    class Undo : public AnnotationsVisibilityUndo
    {
    public:
        using AnnotationsVisibilityUndo::AnnotationsVisibilityUndo;
        void SaveState() override {}
        void Add(const OverlayAnnotation& overlay);
    };

    AnnotationsVisibilityUndoCreator(NCmd* command, GelPane& pane)
        : m_command(command), m_pane(pane)
    {
    }
    void Record(const OverlayAnnotation& overlay);
    [[nodiscard]] Undo* GetUndo() const { return m_undo; }

private:
    NCmd* m_command; // not owned
    Undo* m_undo = nullptr; // owned by the pane's list
    GelPane& m_pane;
};

/// Whether a category was shown, by name.
struct CategorySnapShot
{
    NHashString name;
    bool visible;
};

/// Which categories the panes of a sheet show.
class CategoriesSnapShot
{
public:
    CategoriesSnapShot() { m_records.reserve(128); }
    virtual ~CategoriesSnapShot() = default;

    /// One record per category name of the sheet's panes.
    void TakeAll(Sheet& sheet);
    /// Records of the named categories found in the sheet.
    void TakeNamed(Sheet& sheet, const NStringArray& names);
    /// Exchanges the held states with the sheet's (comparing the first pane found only).
    void Restore(Sheet& sheet);
    [[nodiscard]] const std::vector<CategorySnapShot>& GetRecords() const { return m_records; }

private:
    std::vector<CategorySnapShot> m_records;
};

/// Restores which categories the panes of the current sheet show; on the sheet's undo list.
class CategoryUndo : public NUndo
{
public:
    explicit CategoryUndo(NCmd* command) : NUndo(command) {}
    void SaveState() override {}
    void Apply() override;

    static void RecordAll(Sheet& sheet, NCmd* command);
    static void RecordNamed(Sheet& sheet, NCmd* command, const NStringArray& names);

    [[nodiscard]] CategoriesSnapShot& GetSnapShot() { return m_snapShot; }

private:
    CategoriesSnapShot m_snapShot;
};

/// The sheet's overlay category of name: over its panes from the last, each pane's categories
/// from the last, the first whose name equals name ignoring case; null when none.
[[nodiscard]] OverlayAnnotationCategory* FindSheetOverlayCategory(Sheet& sheet,
                                                                  const NBaseString& name);
/// The sheet's overlay categories one per name (hash and text ignoring case), panes and their
/// categories from the last.
void CollectSheetOverlayCategories(Sheet& sheet, std::vector<OverlayAnnotationCategory*>& out);
