/*
 * Keeps radio buttons sorted by identifier and unchecks the others when one is chosen. Add links a
 * button, renumbers the members and checks the first. SetNotChecked and UserAction share
 * UncheckOthers and differ only in the name and line it reports on failure. Remove deletes the
 * group with its last member, so a group must be created with new.
 */
#include "ui/XRadioGroup.h"

#include "base/ReportAssertion.h"
#include "ui/QRadioControl.h"
#include "ui/QRadioText.h"

namespace
{
/// Where the group's failures are reported from.
constexpr const char* kAssertionSource = "Vexo/QSources/QRadioControl";
} // namespace

XRadioGroup::~XRadioGroup() = default;

void XRadioGroup::Add(QRadioControl* radio)
{
    const QBaseList::Node* head = m_radios.GetHead();
    QBaseList::Node* node = head->next;
    // Stops at the first greater identifier, so equal ones keep the order in which they were
    // added: a second 7 added to 3, 7, 9 goes before 9. In an empty group node is already the
    // head.
    while (node != head &&
           static_cast<QRadioControl*>(node->item)->GetIdentifier() <= radio->GetIdentifier())
        node = node->next;
    m_radios.InsertBefore(node, radio);

    int position = 0;
    for (node = head->next; node != head; node = node->next)
        static_cast<QRadioControl*>(node->item)->m_position = position++;
    radio->m_group = this;

    // Runs last, when the list, the positions and the group pointer are complete, because checking
    // notifies.
    GetAt(0)->Check(true);
}

void XRadioGroup::Remove(QRadioControl* radio)
{
    if (!m_radios.Remove(radio))
        return;
    radio->m_group = nullptr;
    // The caller must not touch the group after this call, since it may be gone.
    if (m_radios.GetCount() == 0)
        delete this;
}

QRadioControl* XRadioGroup::GetAt(int position) const
{
    return static_cast<QRadioControl*>(m_radios.GetAt(position));
}

int XRadioGroup::GetCurrentRadioID() const
{
    const QBaseList::Node* head = m_radios.GetHead();
    for (const QBaseList::Node* node = head->next; node != head; node = node->next)
    {
        auto* radio = static_cast<QRadioControl*>(node->item);
        if (radio->IsChecked())
            return radio->GetIdentifier();
    }
    // An empty group ends here too.
    ReportAssertion("XRadioGroup::GetCurrentRadioID", kAssertionSource, __DATE__, 382);
}

void XRadioGroup::SetNotChecked(QRadioControl* except)
{
    UncheckOthers(except, "XRadioGroup::SetNotChecked", 488);
}

void XRadioGroup::UserAction(QRadioControl* except)
{
    UncheckOthers(except, "XRadioGroup::UserAction", 468);
}

void XRadioGroup::UncheckOthers(QRadioControl* except, const char* caller, int line)
{
    const QBaseList::Node* head = m_radios.GetHead();
    for (const QBaseList::Node* node = head->next; node != head; node = node->next)
    {
        auto* radio = static_cast<QRadioControl*>(node->item);
        if (radio == except)
            continue;
        // Unchecking is done through QRadioText, so a member of another kind is reported, not
        // passed over.
        auto* text = static_cast<QRadioText*>(radio->RuntimeCast(QRadioText::s_runtimeInfo));
        if (text == nullptr)
            ReportAssertion(caller, kAssertionSource, __DATE__, line);
        text->Uncheck();
    }
}
