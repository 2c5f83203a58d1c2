#pragma once

#include "view/NView.h"

/// A view with one content view (owned), placed by anchors inside its parent, that paints its
/// background around the content. User-interface thread only.
class NClippingView : public NView
{
public:
    using RuntimeClass = TRuntimeClass<NClippingView, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The parent's size, no content, anchors (0, 0, 0, 0).
    explicit NClippingView(NBaseView* parent);
    /// Deletes the content.
    ~NClippingView() override;

    /// The content becomes view (owned; a former content is not deleted); a view is set to
    /// this parent, then this view takes anchors.
    void SetContent(NView* view, const QRect& anchors);
    /// Stores the anchors and lays the view out in its parent.
    void SetAnchors(const QRect& anchors);
    [[nodiscard]] NView* GetContent() const { return m_content; }

    /// The content, or nothing.
    void GetChildren(RBaseArray& children) const override;
    /// child must be a view (else the conversion error is raised and nothing changes); it
    /// becomes the content.
    void AddChild(NVisualObject* child) override;
    void RemoveChild(NVisualObject* child) override;
    /// The background around the content.
    void Draw(QDrawContext& context, const QRect& rect) override;
    bool GetAnchors(QRect& anchors) const override;

private:
    NView* m_content = nullptr;             // owned
    NVisualObject* m_contentLink = nullptr; // the content as the child array shows it
    QRect m_anchors{0, 0, 0, 0};
};
