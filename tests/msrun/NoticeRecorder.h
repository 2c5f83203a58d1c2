#pragma once

#include "base/NString.h"
#include "base/NTaskDialogPresenter.h"

#include <string>
#include <vector>

/// Collects the notices shown while it lives, in place of message boxes.
class NoticeRecorder : public NTaskDialogPresenter
{
public:
    struct Notice
    {
        std::string title;
        std::string text;
        std::string detail;
        std::vector<std::string> buttons;
        bool allowCancel; // a close or Esc answers "cancel" beside the buttons
    };

    NoticeRecorder() : m_previous(Install(this)) {}
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;
    ~NoticeRecorder() override { Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        std::vector<std::string> buttons;
        for (const NString* button : dialog.buttons)
            buttons.emplace_back(button->GetText());
        notices.push_back({dialog.title.GetText(), dialog.mainText.GetText(),
                           dialog.content.GetText(), buttons, dialog.allowCancel});
        return kFirstButton;
    }

    /// Every notice as "title: text / detail" lines, for failure messages.
    [[nodiscard]] std::string Describe() const
    {
        std::string out;
        for (const Notice& n : notices)
            out += n.title + ": " + n.text + " / " + n.detail + "\n";
        return out;
    }

    std::vector<Notice> notices;

private:
    NTaskDialogPresenter* m_previous;
};
