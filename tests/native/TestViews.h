#pragma once

#include "base/QColor.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

/// Fills what it is asked to draw in its colour and outlines its whole rectangle in black.
class Tile : public NView
{
public:
    Tile(NBaseView* parent, const QPoint& size, const QColor& color)
        : NView(parent, size), m_color(color)
    {
    }

    void Draw(QDrawContext& context, const QRect& rect) override
    {
        context.FillRectRGB(rect, m_color);
        context.SetPenRGB(QColor(0, 0, 0), 1);
        const QPoint size = GetSize();
        context.DrawRectangle(QRect(0, 0, size.x - 1, size.y - 1));
    }

private:
    QColor m_color;
};

/// A view at the root of its tree, shown as a root pane is, at zoom 2: model coordinates are
/// doubled.
class ZoomedRootView : public NView
{
public:
    explicit ZoomedRootView(const QPoint& size) : NView(nullptr, size)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(NVisualObject::kVisibleNotSelected);
    }

    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
    QRect ModelToViewRect(const QRect& rect) const override
    {
        return QRect(rect.left * 2, rect.top * 2, rect.right * 2, rect.bottom * 2);
    }
};
