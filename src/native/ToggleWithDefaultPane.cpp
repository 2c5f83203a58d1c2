/*
 * Draws one of four pictures, picked by a state number, from a cache that all panes share. The
 * constructor stores the state unchecked; Draw looks it up at each call, so a changed state shows
 * at the next drawing. The run-time class methods delegate to RuntimeClass, passing the pane
 * itself.
 */
#include "native/ToggleWithDefaultPane.h"

#include "native/QResourcePixmap.h"
#include "resources/BitmapResources.h"
#include "ui/QResource.h"
#include "view/QDrawContext.h"

#include <array>
#include <memory>

namespace
{
// The four images, loaded on first use.
const QResourcePixmap* ToggleImage(int state)
{
    static std::array<std::unique_ptr<QResourcePixmap>, 4> images;
    // Must precede the cast to size_t, which would turn -1 into a huge index.
    if (state < 0 || state >= int(images.size()))
        return nullptr;
    std::unique_ptr<QResourcePixmap>& image = images[std::size_t(state)];
    if (image == nullptr)
    {
        image = std::make_unique<QResourcePixmap>();
        // The state is the offset from the first image's identifier: state 2 loads kToggleImages +
        // 2.
        if (!image->Load(QResource(BitmapResources::kToggleImages + state), false))
            return nullptr;
    }
    return image.get();
}
} // namespace

const NRuntimeInfo ToggleWithDefaultPane::s_runtimeInfo("ToggleWithDefaultPane");

int ToggleWithDefaultPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ToggleWithDefaultPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ToggleWithDefaultPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ToggleWithDefaultPane::ToggleWithDefaultPane(int state)
    : NView(nullptr, QPoint(kImageSize, kImageSize)), m_state(state)
{
}

void ToggleWithDefaultPane::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    const QResourcePixmap* image = ToggleImage(m_state);
    if (image == nullptr)
        return;
    const QPoint size = image->GetSize();
    // Inclusive edges: a 16-pixel-wide image spans 0 to 15.
    context.DrawPixmap(*image, QRect(0, 0, size.x - 1, size.y - 1), 1.0, 1.0, QPoint(0, 0));
}
