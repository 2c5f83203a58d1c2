#pragma once

#include "base/NString.h"
#include "ui/QWindow.h"

class Sheet;

/// The modeless "Mass Step" window (resource 10193) that edits the display mass step of one
/// sheet: Preview shows a step, OK keeps it in the preferences too, Cancel brings back what the
/// sheet had. It lives among the sheet's windows, so it goes with the sheet. User-interface
/// thread only.
class MassStepWindow : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<MassStepWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10193;
    static constexpr int kCaptionId = 1200;
    static constexpr int kStepId = 1300;
    static constexpr int kPreviewId = 4;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    /// Over sheet, titled title, showing the sheet's step (kept as a float) and remembering it
    /// with its flag.
    MassStepWindow(Sheet& sheet, const NBaseString& title);
    ~MassStepWindow() override;

    /// The leading number of the step field; false, after an error message, when none is read
    /// or it is not above 0 (the display divides by it).
    bool ReadMassStep(double& value);
    /// The leading number of text (at most 100 characters, no white space); read tells whether
    /// one was.
    static bool ParseMassStep(const NBaseString& text, double& value, bool& read);
    /// "Mass step value '...' is not valid." with the value read in six significant digits,
    /// or text itself when no number was read.
    static NString InvalidStepText(const NBaseString& text, double value, bool read);

    /// A valid step is shown in the sheet, switched on.
    void Preview();
    /// A valid step is shown and stored in the preferences, switched on; the window closes.
    void Ok();
    /// The sheet and the preferences take the remembered step and flag; the window closes.
    void Cancel();

    void SetStepText(const NBaseString& text);
    [[nodiscard]] NString GetStepText();
    [[nodiscard]] Sheet& GetSheet() const { return m_sheet; }
    [[nodiscard]] float GetRememberedStep() const { return m_step; }
    [[nodiscard]] bool GetRememberedFlag() const { return m_active; }

    /// The window open on sheet; null when none.
    [[nodiscard]] static MassStepWindow* Find(const Sheet& sheet);

private:
    /// The preferences' display mass step and flag.
    static void StorePreferences(double step, bool active);

    Sheet& m_sheet; // holds the window among its windows
    float m_step;
    bool m_active;
    NString m_title;
    NString m_text; // the step field without a native window
};
