#pragma once

#include "view/QRootPane.h"
#include "view/RangeControl.h"

#include <memory>

class NString;
class QEditField;
class QStaticText;

/// A root pane on a window's placeholder holding a bracket range control between a from-field
/// and a to-field, with the limits of the whole shown in two texts; the fields and the bar show
/// the same range in a unit of the deriving view. User-interface thread only.
class RangeControlWithTextRootView : public QRootPane, public RangeControlListener
{
public:
    using RuntimeClass = TRuntimeClass<RangeControlWithTextRootView, QRootPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Units of the texts.
    static constexpr int kPixels = 0;
    static constexpr int kPercent = 1;
    static constexpr int kReal = 2;
    /// The control's height.
    static constexpr int kControlHeight = 20;

    /// On owner's placeholder, with the window's fields and limit texts (not owned; each may
    /// be null): unit 1, not modified; edits of the fields commit; the view starts cleared,
    /// then active.
    RangeControlWithTextRootView(QBaseWindow& owner, const QResource& placeholder,
                                 QEditField* fromField, QEditField* toField,
                                 QStaticText* lowerText, QStaticText* upperText);
    /// Cancels its delayed callbacks; the control goes.
    ~RangeControlWithTextRootView() override;

    /// Empties the fields and limit texts, inactive; the owner refreshed after 0.1 s.
    void Clear();
    /// With texts, s and e formatted into the fields; with control, the bar set to them. When
    /// either changed, the view is redrawn now and, unless s = e = -1, marked modified.
    void SetRange(double s, double e, bool texts, bool control);
    /// FormatValues (0, 1) into the limit texts.
    void ShowLimits();
    /// The fields as numbers, an empty field 0; true when both read.
    bool ReadTexts(double& a, double& b) const;
    /// The limit texts as numbers; true when both read.
    bool ReadLimits(double& lower, double& upper) const;
    /// a and b brought inside the limits shown and ordered with them; false when the limits do
    /// not read.
    bool Normalise(double& a, double& b) const;

    /// Fractions x 100, the start rounded up and the end down, with two decimals.
    virtual void FormatValues(double s, double e, NString& from, NString& to);
    /// ReadTexts, then Normalise's answer.
    virtual bool ReadValues(double& s, double& e);

    /// While active and the owner shown: phase 1 shows the bar's fractions in the fields;
    /// phase 0 reads the fields back into both, then the range-committed operation.
    void OnRangeChanged(int phase, int keys) override;
    /// The control.
    void GetChildren(RBaseArray& children) const override;

    [[nodiscard]] int GetUnit() const { return m_unit; }
    void SetUnit(int unit) { m_unit = unit; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    [[nodiscard]] bool IsActive() const { return m_active; }
    /// Control and view take mouse input (true) or not.
    void SetActive(bool active);
    [[nodiscard]] HorizontalRangeUControl& GetControl() const { return *m_control; }
    [[nodiscard]] QEditField* GetFromField() const { return m_from; }
    [[nodiscard]] QEditField* GetToField() const { return m_to; }
    [[nodiscard]] QStaticText* GetLowerText() const { return m_lower; }
    [[nodiscard]] QStaticText* GetUpperText() const { return m_upper; }

protected:
    /// A committed range; nothing here.
    virtual void OnRangeCommitted();
    /// A new control at (0, (height - 20) / 2) of the root's width, replacing the old one.
    void RebuildControl();
    [[nodiscard]] QBaseWindow& GetOwner() const { return m_owner; }

private:
    static void RefreshOwner(void* view);
    static void OnFieldEdited(void* view, QControl* control);

    QBaseWindow& m_owner;
    int m_unit = kPercent;
    bool m_modified = false;
    bool m_active = false;
    std::unique_ptr<HorizontalRangeUControl> m_control;
    QEditField* m_from;
    QEditField* m_to;
    QStaticText* m_lower;
    QStaticText* m_upper;
    NVisualObject* m_children[1] = {nullptr};
};
