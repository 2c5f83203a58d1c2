/*
 * Reads, checks and repairs the text of a single-line edit against a value kind and its limits.
 * The text is held by the peer, so it is fetched and parsed afresh on each check, and a field
 * without a peer reads as empty. Setting a range or a length picks the kind but does not look at
 * the present text; IsValid, Validate and CorrectValue apply the limits when called. The end of an
 * edit reaches the owner through RunEndOfEdit, either at once or queued in
 * QDelayedCallbackManager.
 */
#include "ui/QEditField.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NString.h"
#include "ui/DisableControlCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QEditPeer.h"

namespace
{
/// The six-digit text of the real numbers of edit fields.
NNumberStr RealText(double value)
{
    return NNumberStr(value, 6, 3);
}
} // namespace

const NRuntimeInfo QEditField::s_runtimeInfo("QEditField");

int QEditField::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

// The class has two bases, so the address of a base part can differ from this; callers need the
// returned pointer.
void* QEditField::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QEditField::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QEditField::QEditField(QEditPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kEditField, identifier, peer)
{
    if (peer != nullptr)
        peer->SetMaxLength(kDefaultMaxLength);
}

QEditField::~QEditField()
{
    // A queued call holds a bare pointer to this field, so it must be withdrawn before the field
    // goes. Function and argument have to match those given in ScheduleEndOfEdit.
    QDelayedCallbackManager::Get().Remove(&QEditField::RunEndOfEdit, this);
}

int QEditField::GetValue()
{
    int value = 0;
    return GetInt(value) ? value : 0;
}

QEditPeer* QEditField::GetEditPeer() const
{
    return static_cast<QEditPeer*>(GetPeer()); // the constructor took a QEditPeer
}

void QEditField::GetText(NString& out)
{
    if (QEditPeer* peer = GetEditPeer())
        peer->GetText(out);
    else
        out.Clear();
}

void QEditField::SetText(const NBaseString& text)
{
    // The guard lasts until the function returns, so it covers the peer's change of text.
    DisableControlCallback noCallback;
    if (QEditPeer* peer = GetEditPeer())
        peer->SetText(text);
}

void QEditField::SetTextAndUpdate(const NBaseString& text)
{
    SetText(text);
    if (QEditPeer* peer = GetEditPeer())
        peer->UpdateNow();
}

void QEditField::SetSelection(int start, int end)
{
    if (QEditPeer* peer = GetEditPeer())
        peer->SetSelection(start, end);
}

void QEditField::SetIntRange(int minimum, int maximum)
{
    m_valueKind = kInteger;
    // The bounds are stored as doubles, which hold every 32-bit int exactly.
    m_minimum = minimum;
    m_maximum = maximum;
}

void QEditField::SetRealRange(double minimum, double maximum)
{
    m_valueKind = kReal;
    // Rounding the bound through its text keeps check and message in step: otherwise a user typing
    // the displayed limit could be told it is out of range.
    RealText(minimum).ToDouble(0, m_minimum);
    RealText(maximum).ToDouble(0, m_maximum);
}

void QEditField::SetMaxLength(int length)
{
    m_valueKind = kText;
    m_maxLength = length;
}

bool QEditField::GetInt(int& value)
{
    NString text;
    GetText(text);
    return text.ToInt(0, value);
}

bool QEditField::GetReal(double& value)
{
    NString text;
    GetText(text);
    return text.ToDouble(0, value);
}

bool QEditField::IsValid()
{
    switch (m_valueKind)
    {
    case kInteger:
    {
        int value = 0;
        // Both bounds are inclusive: with 1 to 10, the text "10" passes, while "11" and an empty
        // text fail.
        return GetInt(value) && m_minimum <= value && value <= m_maximum;
    }
    case kReal:
    {
        double value = 0.0;
        return GetReal(value) && m_minimum <= value && value <= m_maximum;
    }
    default:
    {
        NString text;
        GetText(text);
        return text.GetLength() <= m_maxLength;
    }
    }
}

bool QEditField::Validate()
{
    if (IsValid())
        return true;
    if (m_valueKind == kInteger || m_valueKind == kReal)
    {
        NNumberStr minimum;
        NNumberStr maximum;
        if (m_valueKind == kInteger)
        {
            minimum.SetInt(int(m_minimum), 0);
            maximum.SetInt(int(m_maximum), 0);
        }
        else
        {
            minimum.SetDouble(m_minimum, 6, 3);
            maximum.SetDouble(m_maximum, 6, 3);
        }
        const NString detail(NStr("The numerical value must be inside the interval [ "), minimum,
                             NStr(", "), maximum, NStr("]."));
        ShowMessage(nullptr, NMessageKind::Error, NStr("Error"), NStr("Invalid numerical value"),
                    detail, -1);
    }
    else
    {
        const NString detail(NStr("The string can not have more than "), NNumberStr(m_maxLength, 0),
                             NStr(" characters."));
        ShowMessage(nullptr, NMessageKind::Error, NStr("Error"), NStr("The string is too long"),
                    detail, -1);
    }
    // Done after the message box, so the rejected text is selected when the user returns to the
    // field.
    SetSelection(0, 1000);
    return false;
}

// For a number range of 1 to 10, "0" becomes the minimum 1 and "15" the maximum 10, while "7" is
// left untouched. isLowerBound matters only when the text does not read as a number.
void QEditField::CorrectValue(bool isLowerBound)
{
    if (m_valueKind == kText)
    {
        NString text;
        GetText(text);
        if (text.GetLength() > m_maxLength)
        {
            text.KeepTo(m_maxLength - 1);
            SetText(text);
        }
        return;
    }
    double value = 0.0;
    bool reads = false;
    if (m_valueKind == kInteger)
    {
        int integer = 0;
        reads = GetInt(integer);
        value = integer;
    }
    else
        reads = GetReal(value);

    if (!reads)
        SetText(RealText(isLowerBound ? m_minimum : m_maximum));
    else if (value < m_minimum)
        SetText(RealText(m_minimum));
    else if (value > m_maximum)
        SetText(RealText(m_maximum));
}

void QEditField::ScheduleEndOfEdit()
{
    QDelayedCallbackManager::Get().Schedule(0.0, &QEditField::RunEndOfEdit, this);
}

// The cast relies on the void pointer having been made from a QEditField pointer, as both callers
// do; one made from a base pointer could give a wrong address.
void QEditField::RunEndOfEdit(void* field)
{
    auto* self = static_cast<QEditField*>(field);
    if (self->m_endOfEdit != nullptr)
        self->m_endOfEdit(self->GetSupervisor(), self);
}
