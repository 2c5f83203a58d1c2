#pragma once

#include "base/QRect.h"

class GelPane;
class QDrawContext;

/// The match vectors of an MS-Run pane as the pane calls them. There are none yet: nothing is
/// rebuilt or drawn.
class PairsDisplay
{
public:
    explicit PairsDisplay(GelPane& pane) : m_pane(pane) {}
    PairsDisplay(const PairsDisplay&) = delete;
    PairsDisplay& operator=(const PairsDisplay&) = delete;

    void Rebuild() {}
    void Draw(QDrawContext& /*context*/, const QRect& /*rect*/) {}

    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    GelPane& m_pane;
};
