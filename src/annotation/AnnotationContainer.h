#pragma once

#include "base/ArrayWithIndexedElements.h"

#include <unordered_map>
#include <vector>

class Annotation;
class AnnotationManager;
class QPoint;
class QRect;

/// The annotations of one MS-Run in creation order; owns them. Identifiers are looked up through
/// a map kept beside the array.
class AnnotationContainer
{
public:
    explicit AnnotationContainer(AnnotationManager& manager) : m_manager(manager) {}
    AnnotationContainer(const AnnotationContainer&) = delete;
    AnnotationContainer& operator=(const AnnotationContainer&) = delete;
    /// Deletes every annotation, from the last to the first.
    virtual ~AnnotationContainer();

    [[nodiscard]] AnnotationManager& GetManager() const { return m_manager; }
    [[nodiscard]] int GetCount() const { return m_annotations.GetCount(); }
    [[nodiscard]] Annotation* operator[](int index) const { return m_annotations[index]; }

    /// The annotation of identifier id, the last one when several carry it; null when absent.
    [[nodiscard]] Annotation* Find(int id) const;
    /// The annotation whose four coordinates equal rect's, searched from the last.
    [[nodiscard]] Annotation* FindAtRect(const QRect& rect) const;
    /// The annotation whose top-left corner is nearest to point, strictly within radius; on equal
    /// distances the one nearer the end.
    [[nodiscard]] Annotation* FindNear(const QPoint& point, int radius) const;
    /// Replaces out by every annotation whose rectangle contains point (bounds inclusive).
    void CollectContaining(const QPoint& point, std::vector<Annotation*>& out) const;
    /// Room for count more annotations, before making many.
    void Reserve(int count);
    /// Deletes every annotation, from the last to the first.
    void DeleteAll();
    /// Deletes annotations (each once, of this container) with one re-indexing pass.
    void DeleteAnnotations(const std::vector<Annotation*>& annotations);
    /// Rearranges the annotations: the one at from[i] goes to index i (from lists every index
    /// once); the panes' overlays follow.
    void Arrange(const std::vector<int>& from);

private:
    friend class Annotation;

    void Add(Annotation& annotation);
    void Remove(Annotation& annotation);
    void Register(Annotation& annotation);

    AnnotationManager& m_manager;
    ArrayWithIndexedElements<Annotation> m_annotations;
    // Identifier -> the annotation carrying it, the last in container order when several do;
    // only identifiers carried by several are listed with all their annotations, in order.
    std::unordered_map<int, Annotation*> m_byId;
    std::unordered_map<int, std::vector<Annotation*>> m_sharedIds;
    // While DeleteAnnotations runs: the former positions of the annotations gone so far.
    std::vector<int>* m_pendingRemovals = nullptr;
};
