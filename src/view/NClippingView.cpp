/*
 * Keeps one content view and paints the background that the content leaves uncovered. The same
 * object is held in two pointers, one typed as a view for drawing and one typed as a visual object
 * whose address GetChildren hands out as a one-element array, so SetContent, AddChild and
 * RemoveChild change both together.
 */
#include "view/NClippingView.h"

const NRuntimeInfo NClippingView::s_runtimeInfo("NClippingView");

int NClippingView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NClippingView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NClippingView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NClippingView::NClippingView(NBaseView* parent) : NView(parent) {}

NClippingView::~NClippingView()
{
    // The content leaves through RemoveChild while it is destroyed.
    delete m_content;
}

void NClippingView::SetContent(NView* view, const QRect& anchors)
{
    // Both pointers are stored before the null test, so a null view empties this one; the anchors
    // passed with it are ignored.
    m_content = view;
    m_contentLink = view;
    if (view == nullptr)
        return;
    view->SetParent(this);
    SetAnchors(anchors);
}

void NClippingView::SetAnchors(const QRect& anchors)
{
    m_anchors = anchors;
    Layout();
}

void NClippingView::GetChildren(RBaseArray& children) const
{
    children.Init(m_content != nullptr ? &m_contentLink : nullptr, m_content != nullptr ? 1 : 0);
}

void NClippingView::AddChild(NVisualObject* child)
{
    void* view = child != nullptr ? child->RuntimeCast(NView::s_runtimeInfo) : nullptr;
    if (view == nullptr)
        NRuntimeInfo::RaiseConversionError(NVisualObject::s_runtimeInfo, NView::s_runtimeInfo);
    m_content = static_cast<NView*>(view);
    m_contentLink = child;
}

void NClippingView::RemoveChild(NVisualObject* child)
{
    // A former content that SetContent replaced no longer matches here, so its leaving cannot
    // clear its successor.
    if (child == nullptr || child != m_contentLink)
        return;
    m_content = nullptr;
    m_contentLink = nullptr;
}

void NClippingView::Draw(QDrawContext& context, const QRect& rect)
{
    FillBackgroundExcept(context, rect, m_content);
}

bool NClippingView::GetAnchors(QRect& anchors) const
{
    anchors = m_anchors;
    return true;
}
