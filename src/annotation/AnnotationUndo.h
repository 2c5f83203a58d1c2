#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/QRect.h"
#include "command/NUndo.h"
#include "prefs/SharedCategoryData.h"

#include <climits>
#include <memory>
#include <vector>

class Annotation;
class AnnotationManager;
class Gel;
class GelPane;
class NCmd;

/// The recorded state of one annotation: identifier, labels (without "Landmark" ones), linked
/// peak and rectangle, and the identifier of the annotation before it in its container, which
/// places it again when it is re-made.
class AnnotationSnapShot
{
public:
    /// The annotation was the first of its container.
    static constexpr int kFirst = INT_MIN;
    /// The annotation was in no container.
    static constexpr int kUnplaced = INT_MIN + 1;

    struct LabelSnapShot
    {
        NString text;
        SharedCategoryData::Ptr definition; // keeps a deleted category's definition
    };

    explicit AnnotationSnapShot(const Annotation& annotation);
    AnnotationSnapShot(AnnotationSnapShot&&) noexcept = default;
    AnnotationSnapShot& operator=(AnnotationSnapShot&&) noexcept = default;
    virtual ~AnnotationSnapShot() = default;

    /// Puts annotation into the recorded state; an unlabelled snapshot deletes it.
    void ApplyTo(Annotation& annotation) const;

    [[nodiscard]] int GetId() const { return m_id; }
    [[nodiscard]] bool IsUnlabelled() const { return m_unlabelled; }
    [[nodiscard]] const std::vector<LabelSnapShot>& GetLabels() const { return m_labels; }
    /// The identifier of the annotation before it then, kFirst or kUnplaced.
    [[nodiscard]] int GetPredecessor() const { return m_predecessor; }

private:
    int m_id;
    int m_predecessor;
    bool m_unlabelled;
    std::vector<LabelSnapShot> m_labels;
    int m_peak;
    QRect m_rect;
};

/// Snapshots of annotations of one MS-Run, with the order of its categories then: a category
/// that comes back takes its recorded place again.
class AnnotationsSnapShot
{
public:
    AnnotationsSnapShot() { m_items.reserve(128); }
    virtual ~AnnotationsSnapShot() = default;

    /// Replaces the held snapshots by one per annotation, walking the list from its end.
    void TakeList(const std::vector<Annotation*>& annotations);
    /// The first snapshot also records the category order.
    void Add(const Annotation& annotation);
    /// Puts the recorded annotations of gel back, from the last snapshot, and holds the
    /// replaced states instead. Annotations and categories made on the way move to their
    /// recorded places.
    void Restore(Gel& gel);
    [[nodiscard]] int GetCount() const { return int(m_items.size()); }

private:
    std::vector<AnnotationSnapShot> m_items; // in place: an import records thousands
    std::vector<NString> m_categoryOrder; // names, in the manager's order
};

/// The undo of annotations of one MS-Run: each Apply exchanges the held states with the current
/// ones, so one entry undoes and redoes.
class AnnotationsUndo : public NUndo
{
public:
    explicit AnnotationsUndo(NCmd* command) : NUndo(command) {}

    void Apply() override;
    void SaveState() override {}

    [[nodiscard]] AnnotationsSnapShot& GetSnapShot() { return m_snapshot; }
    /// The object count follows the number of snapshots.
    void UpdateCount() { SetObjectCount(m_snapshot.GetCount()); }

private:
    AnnotationsSnapShot m_snapshot;
};

/// Every annotation of its MS-Run, taken when the entry is pushed.
class AllAnnotationsUndo : public AnnotationsUndo
{
public:
    explicit AllAnnotationsUndo(NCmd* command) : AnnotationsUndo(command) {}

    void SaveState() override;
    /// The creator function of the undo lists.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);
};

/// One entry per MS-Run for a command run: Record before each change of an annotation.
class AnnotationsUndoCreator
{
public:
    explicit AnnotationsUndoCreator(NCmd* command) : m_command(command) {}
    AnnotationsUndoCreator(const AnnotationsUndoCreator&) = delete;
    AnnotationsUndoCreator& operator=(const AnnotationsUndoCreator&) = delete;

    /// Adds a snapshot of annotation to its MS-Run's entry, made and pushed at the first one.
    void Record(Annotation& annotation);

private:
    NCmd* m_command;
    NDynamicArray<AnnotationsUndo*> m_undos; // not owned: the undo lists own them
    NDynamicArray<Gel*> m_gels;
};

/// A pushed AnnotationsUndo of annotations (of gel); nothing for an empty list.
void RecordAnnotationsUndo(Gel& gel, const std::vector<Annotation*>& annotations, NCmd* command);
/// RecordAnnotationsUndo of the selected annotations of each MS-Run of panes, from the last.
void RecordAnnotationsUndoOfSelection(const NDynamicArray<GelPane*>& panes, NCmd* command);
/// Deletes the annotation undo entries of gel's undo list (its annotations were reloaded).
void DropAnnotationsUndo(Gel& gel);
