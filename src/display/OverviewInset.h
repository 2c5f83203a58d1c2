#pragma once

class GelPane;
class QDrawContext;

/// The overview inset of an MS-Run pane as the pane calls it. It is not drawn yet and holds no
/// pixmap.
class OverviewInset
{
public:
    explicit OverviewInset(GelPane& pane) : m_pane(pane) {}
    OverviewInset(const OverviewInset&) = delete;
    OverviewInset& operator=(const OverviewInset&) = delete;

    void Draw(QDrawContext& /*context*/) {}
    /// Lets go of the inset's pixmap.
    void ReleasePixmap() {}

    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    GelPane& m_pane;
};
