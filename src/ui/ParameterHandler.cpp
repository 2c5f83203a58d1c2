/*
 * Builds a question dialog from an array of field descriptions and returns the answers as strings.
 * During construction the manager fills and shows the controls of each field, records the kinds,
 * hides unused slots and connects the two buttons. A click travels from the manager's static
 * callback to OnButton and on to OnOk or OnCancel. OnOk reads the controls with GetValues, lets
 * the validator clear flags and ends the dialog only if none was cleared. RunAndGetValues then
 * reads the controls again, so the caller gets strings in the same form the validator saw.
 */
#include "ui/ParameterHandler.h"

#include "base/NStringArray.h"
#include "platform/SystemServices.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QSlider.h"
#include "ui/QStaticText.h"
#include "ui/QToggleText.h"

#include <cstdlib>
#include <string>

namespace
{
/// The decimal integer the text starts with; 0 for none (and for null).
int ParseInitial(const char* text)
{
    // Parsing stops at the first character that is not a digit: "12px" gives 12 and "abc" gives 0.
    return text != nullptr ? int(std::strtol(text, nullptr, 10)) : 0;
}

void HideControl(QControlsSupervisor& supervisor, int identifier)
{
    // A slot need not have every sort of control, so a missing one is passed over. State 1 hides a
    // control and 0 shows it.
    if (QControl* control = supervisor.FindControl(identifier))
        control->SetState(1);
}
} // namespace

void ParameterHandlerManager::CreateFieldControls(const ParameterHandlerField* fields, int count)
{
    ParameterHandler& dialog = *m_handler;
    bool firstText = true;
    m_kinds.clear();
    for (int i = 0; i < count; ++i)
    {
        const ParameterHandlerField& field = fields[i];
        if (field.kind != ParameterHandler::kCheckBox)
        {
            // The resource must hold the controls that a field's position and kind call for: a
            // slider as field 2 needs caption 1202 and slider 1402.
            QStaticText* caption = dialog.GetStaticText(kCaptionBase + i);
            caption->SetText(NBaseString(field.label));
            caption->SetState(0);
        }
        switch (field.kind)
        {
        case ParameterHandler::kText:
        {
            QEditField* edit = dialog.GetEditField(kTextFieldBase + i);
            edit->SetText(NBaseString(field.initialValue));
            edit->SetState(0);
            // Only the first text field has its content selected, so that typing replaces it; 1000
            // serves as an end position past the text.
            if (firstText)
                edit->SetSelection(0, 1000);
            firstText = false;
            break;
        }
        case ParameterHandler::kSlider:
        {
            QSlider* slider = dialog.GetSlider(kSliderBase + i);
            slider->SetRange(field.minimum, field.maximum, 0);
            slider->SetPosition(ParseInitial(field.initialValue));
            slider->SetState(0);
            break;
        }
        case ParameterHandler::kCheckBox:
        {
            QToggleText* box = dialog.GetToggleText(kCheckBoxBase + i);
            box->SetText(NBaseString(field.label));
            box->SetChecked(ParseInitial(field.initialValue) != 0);
            box->SetState(0);
            break;
        }
        default:
            break;
        }
        // A kind is stored even when the switch did not know it, which keeps index i of the kinds
        // equal to slot i of the resource.
        m_kinds.push_back(field.kind);
    }
}

void ParameterHandlerManager::HideSpareFields()
{
    ParameterHandler& dialog = *m_handler;
    // The start depends on the kinds already being stored: with two fields it is caption 1202. The
    // first missing caption ends the loop, so the resource must number its captions without gaps.
    for (int i = GetFieldCount(); dialog.FindControl(kCaptionBase + i) != nullptr; ++i)
    {
        HideControl(dialog, kCaptionBase + i);
        HideControl(dialog, kTextFieldBase + i);
        HideControl(dialog, kSliderBase + i);
        // The caption that shows a slider's position goes with its slider.
        HideControl(dialog, kSliderBase + i + QSlider::kCompanionOffset);
    }
}

void ParameterHandlerManager::SetButtons()
{
    static const char* const kTitles[] = {"OK", "Cancel"};
    // The titles array needs an entry for each button counted here. Button identifiers start at 1,
    // hence i + 1.
    for (int i = 0; i < m_buttonCount; ++i)
    {
        QPushText* button = m_handler->GetPushText(i + 1);
        if (button == nullptr)
            continue;
        button->SetText(NBaseString(kTitles[i]));
        button->SetState(0);
        button->SetActionCallback(&ParameterHandlerManager::OnButtonAction);
    }
}

void ParameterHandlerManager::OnButtonAction(QControlsSupervisor* supervisor, QControl* control)
{
    // The cast holds because SetButtons installs this callback on controls of the handler only.
    // Identifier 1 becomes index 0.
    static_cast<ParameterHandler*>(supervisor)->OnButton(control->GetIdentifier() - 1);
}

ParameterHandler::ParameterHandler(const QWindowResource& resource, QBaseWindow* parent,
                                   const NBaseString& title, const NBaseString& message,
                                   const Field* fields, int count, Validator validator, void* data)
    : QDialog(resource, parent,
              parent != nullptr ? static_cast<QCommander*>(parent) : QApplication::Get(), false,
              nullptr),
      m_manager(*this), m_validator(validator), m_validatorData(data)
{
    // This must run before HideSpareFields, which would otherwise find no fields and hide the
    // controls in use.
    m_manager.CreateFieldControls(fields, count);
    SetTitle(title);
    SetMessageText(message);
    if (QControl* ok = FindControl(OkId()))
        SetDefaultButton(*ok);
    // Only OnOk accepts: the generic default-button path never ends this dialog.
    SetOkCallback([](QDialog&) { return false; });
    m_manager.HideSpareFields();
    m_manager.SetButtons();
}

ParameterHandler::~ParameterHandler() = default;

bool ParameterHandler::RunAndGetValues(NStringArray* out)
{
    if (!RunModal())
        return false;
    // The controls outlive the modal run, so they can still be read here. GetValues is virtual, so
    // a derived dialog decides what is returned.
    if (out != nullptr)
        GetValues(*out);
    return true;
}

void ParameterHandler::GetValues(NStringArray& out)
{
    out.DeleteAll();
    for (int i = 0; i < m_manager.GetFieldCount(); ++i)
    {
        // An unknown kind leaves this empty but it is still added, so value i belongs to field i.
        NString value;
        switch (m_manager.GetFieldKind(i))
        {
        case kText:
        {
            NString text;
            GetEditField(ParameterHandlerManager::kTextFieldBase + i)->GetText(text);
            value.AssignRange(text, text.GetTrimmedRange());
            break;
        }
        case kSlider:
            value = NString(std::to_string(
                                GetSlider(ParameterHandlerManager::kSliderBase + i)->GetPosition())
                                .c_str());
            break;
        case kCheckBox:
            value = GetToggleText(ParameterHandlerManager::kCheckBoxBase + i)->IsChecked() ? "1"
                                                                                          : "0";
            break;
        default:
            break;
        }
        (void)out.Add(value);
    }
}

void ParameterHandler::OnButton(int index)
{
    if (index == 0)
        OnOk();
    else if (index == 1)
        OnCancel();
}

void ParameterHandler::OnOk()
{
    const int count = m_manager.GetFieldCount();
    // With no fields there is nothing to judge, and the validator is not called.
    if (count == 0)
    {
        EndDialog(kAccepted);
        return;
    }
    // All flags start at 1, so a dialog without a validator accepts whatever was entered.
    std::vector<unsigned char> accepted(std::size_t(count), 1);
    NStringArray values;
    GetValues(values);
    if (m_validator != nullptr)
        m_validator(values, accepted.data(), m_validatorData);
    bool all = true;
    // The loop goes on after a refusal, because each text field's selection must be updated. A
    // refused slider or check box gets no mark but still keeps the dialog open.
    for (int i = 0; i < count; ++i)
    {
        const bool ok = accepted[std::size_t(i)] != 0;
        all = all && ok;
        if (m_manager.GetFieldKind(i) == kText)
            GetEditField(ParameterHandlerManager::kTextFieldBase + i)
                ->SetSelection(ok ? 1000 : 0, 1000);
    }
    if (all)
        EndDialog(kAccepted);
    else
        Beep();
}

void ParameterHandler::OnCancel()
{
    EndDialog(kCancelled);
}
