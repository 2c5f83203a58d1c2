#pragma once

#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NString.h"
#include "base/NTaskDialogPresenter.h"

#include <deque>
#include <string>
#include <vector>

/// Collects the boxes shown while it lives, in place of task dialogs, and answers each with the
/// next queued result, else with the first button. No answer is remembered when it starts or ends.
class MessageRecorder : public NTaskDialogPresenter
{
public:
    struct Message
    {
        NMessageKind kind; // from the icon
        int icon;
        std::string title;
        std::string text;   // the main text
        std::string detail; // the content text
        std::string footer;
        int checkBox; // 0, kApplyToAll or kDoNotNotify
        std::vector<std::string> buttons;
        bool commandLinks;
        bool allowCancel;
        bool defaultIsFirst;
        QBaseWindow* parent;
    };

    MessageRecorder() : m_previous(Install(this)) { NPopUpDialogManager::Get().ClearAnswers(); }
    ~MessageRecorder() override
    {
        Install(m_previous);
        NPopUpDialogManager::Get().ClearAnswers();
    }

    int RunTaskDialog(const Dialog& dialog) override
    {
        std::vector<std::string> buttons;
        for (const NString* button : dialog.buttons)
            buttons.push_back(Std(*button));
        const int icon = dialog.flags & kIconMask;
        m_messages.push_back({KindOf(icon), icon, Std(dialog.title), Std(dialog.mainText),
                              Std(dialog.content), Std(dialog.footer),
                              dialog.flags & kCheckBoxFlags, buttons, dialog.commandLinks,
                              dialog.allowCancel, dialog.defaultIsFirst, dialog.parent});
        if (m_results.empty())
            return kFirstButton;
        const int result = m_results.front();
        m_results.pop_front();
        return result;
    }

    /// The result of the next box not yet answered.
    void Answer(int result) { m_results.push_back(result); }
    /// Drops the queued results that no box took, and the remembered answers.
    void ForgetAnswers()
    {
        m_results.clear();
        NPopUpDialogManager::Get().ClearAnswers();
    }

    [[nodiscard]] const std::vector<Message>& Messages() const { return m_messages; }

    static std::string Std(const NBaseString& s)
    {
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }

private:
    static NMessageKind KindOf(int icon)
    {
        switch (icon)
        {
        case 0x30:
            return NMessageKind::Warning;
        case 0x10:
            return NMessageKind::Error;
        case 0x20:
            return NMessageKind::Question;
        default:
            return NMessageKind::Information;
        }
    }

    NTaskDialogPresenter* m_previous;
    std::vector<Message> m_messages;
    std::deque<int> m_results;
};
