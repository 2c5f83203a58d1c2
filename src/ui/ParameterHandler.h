#pragma once

#include "ui/QDialog.h"

#include <vector>

class NBaseString;
class NStringArray;
class ParameterHandler;

/// One field of a ParameterHandler; read during construction only.
struct ParameterHandlerField
{
    const char* label;        // caption text, or the check box's own caption
    int kind;                 // ParameterHandler::FieldKind
    const char* defaultValue; // not used by the dialog
    const char* initialValue; // the text; a decimal integer for sliders and check boxes
    int minimum;              // sliders
    int maximum;
};

/// The field controls of a ParameterHandler: it makes, reads and checks them and dispatches the
/// dialog's buttons. Fields count from 0; field i uses caption 1200 + i, text field 1300 + i,
/// slider 1400 + i or check box 1600 + i of the dialog's resource.
class ParameterHandlerManager
{
public:
    static constexpr int kCaptionBase = 1200;
    static constexpr int kTextFieldBase = 1300;
    static constexpr int kSliderBase = 1400;
    static constexpr int kCheckBoxBase = 1600;

    explicit ParameterHandlerManager(ParameterHandler& handler) : m_handler(&handler) {}
    virtual ~ParameterHandlerManager() = default;
    ParameterHandlerManager(const ParameterHandlerManager&) = delete;
    ParameterHandlerManager& operator=(const ParameterHandlerManager&) = delete;

    /// Shows and fills the controls of each field and stores the kinds.
    void CreateFieldControls(const ParameterHandlerField* fields, int count);
    /// From the slot after the last field, while a caption of the slot exists: hides the
    /// caption, the text field and the slider (with the caption that shows its position).
    void HideSpareFields();
    /// Buttons 1 and 2: "OK" and "Cancel", shown, dispatching to the handler.
    void SetButtons();

    [[nodiscard]] int GetFieldCount() const { return int(m_kinds.size()); }
    [[nodiscard]] int GetFieldKind(int field) const { return m_kinds[std::size_t(field)]; }
    [[nodiscard]] int GetButtonCount() const { return m_buttonCount; }

private:
    static void OnButtonAction(QControlsSupervisor* supervisor, QControl* control);

    ParameterHandler* m_handler; // not owned; the handler embeds the manager
    std::vector<int> m_kinds;
    int m_buttonCount = 2;
};

/// The generic modal dialog that asks a few values at once: text fields, integer sliders and
/// check boxes on a dialog resource whose controls follow the manager's numbering. OK ends it
/// only when the validation callback accepts every field; the values stay in the controls
/// between runs. User-interface thread only.
class ParameterHandler : public QDialog
{
public:
    enum FieldKind
    {
        kText = 0,
        kSlider = 1,
        kCheckBox = 2,
    };

    using Field = ParameterHandlerField;

    /// Called on OK with the values (GetValues) and one flag per field, all 1; it clears the
    /// flag of each field it refuses and normally tells the user why.
    using Validator = void (*)(const NStringArray& values, unsigned char* accepted, void* data);

    ParameterHandler(const QWindowResource& resource, QBaseWindow* parent, const NBaseString& title,
                     const NBaseString& message, const Field* fields, int count,
                     Validator validator, void* data);
    ~ParameterHandler() override;

    /// Runs the dialog; false when it was not accepted (out untouched), else out (when given)
    /// gets the values.
    bool RunAndGetValues(NStringArray* out);
    /// One string per field: the trimmed text, the slider position in decimal, "1" or "0".
    virtual void GetValues(NStringArray& out);

    /// Button 1 (index 0) is OK, button 2 Cancel.
    void OnButton(int index);
    /// Accepts when every field passes the validator; else beeps and selects the text of each
    /// refused text field (accepted ones get the caret at their end).
    void OnOk();
    void OnCancel();

    [[nodiscard]] ParameterHandlerManager& GetManager() { return m_manager; }

private:
    ParameterHandlerManager m_manager;
    Validator m_validator;
    void* m_validatorData; // not owned; handed to the validator
};
