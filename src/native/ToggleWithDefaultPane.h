#pragma once

#include "view/NView.h"

class QDrawContext;

/// The 16 x 16 view that shows a toggle with a default: image number state of the toggle image
/// list (0 default yes, 1 yes, 2 no, 3 default no). Table cells draw it into their rectangle.
class ToggleWithDefaultPane : public NView
{
public:
    using RuntimeClass = TRuntimeClass<ToggleWithDefaultPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The program-wide toggle image size.
    static constexpr int kImageSize = 16;

    explicit ToggleWithDefaultPane(int state);

    [[nodiscard]] int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }

    /// The state's image at the view's origin; nothing for a state outside 0 ... 3.
    void Draw(QDrawContext& context, const QRect& rect) override;

private:
    int m_state;
};
