#pragma once

#include "base/NDynamicArray.h"
#include "base/NRuntimeInfo.h"

class Annotation;
class AnnotationCategory;
class CategoryLabel;
class GelPane;
class NString;

/// One label of an annotation: it shows a value of a category of the same MS-Run. Its destructor
/// takes it out of its annotation and its value's users.
class AnnotationLabel
{
public:
    using RuntimeClass = TRuntimeClass<AnnotationLabel>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    AnnotationLabel(Annotation& annotation, CategoryLabel& value);
    AnnotationLabel(const AnnotationLabel&) = delete;
    AnnotationLabel& operator=(const AnnotationLabel&) = delete;
    /// Leaves the annotation's labels (its overlays go), the landmark flag and the value's users
    /// (the value goes with its last user).
    virtual ~AnnotationLabel();

    /// After the annotation's rectangle changed; nothing here.
    virtual void OnAnnotationMoved() {}

    [[nodiscard]] Annotation& GetAnnotation() const { return m_annotation; }
    [[nodiscard]] CategoryLabel& GetValue() const { return *m_value; }
    [[nodiscard]] AnnotationCategory& GetCategory() const;
    [[nodiscard]] const NString& GetValueText() const;
    /// Shows value instead (the old value may go); the overlays redraw and re-lay.
    void SetValue(CategoryLabel& value);
    /// A state event to the label's overlay in each of panes.
    void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state);

    [[nodiscard]] int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    [[nodiscard]] int GetVisitStamp() const { return m_visitStamp; }
    void SetVisitStamp(int stamp) { m_visitStamp = stamp; }

private:
    friend class CategoryLabel; // threads its users through the labels

    int m_index = -1;
    Annotation& m_annotation;
    CategoryLabel* m_value; // not owned
    int m_visitStamp;
    bool m_isUser = false;
    AnnotationLabel* m_previousUser = nullptr;
    AnnotationLabel* m_nextUser = nullptr;
};
