/*
 * Takes the place of the installed message hook for as long as the recorder lives and keeps each
 * notice as plain std::string data for a test to inspect. The destructor reinstalls the hook that
 * was there before, so nested recorders must end in reverse order.
 */
#pragma once

#include "base/NMessageHook.h"
#include "base/NString.h"

#include <string>
#include <vector>

/// Collects the notices shown while it lives, in place of message boxes.
class MessageRecorder : public NMessageHook
{
public:
    struct Message
    {
        Kind kind;
        std::string title;
        std::string text;
        std::string detail;
        int key;
    };

    MessageRecorder() : m_previous(Install(this)) {}
    // A copy would not be installed itself, yet its destructor would still reinstall the previous
    // hook.
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    ~MessageRecorder() override { Install(m_previous); }

    void ShowMessage(Kind kind, const NBaseString& title, const NBaseString& text,
                     const NBaseString& detail, int key) override
    {
        m_messages.push_back({kind, Std(title), Std(text), Std(detail), key});
    }

    [[nodiscard]] const std::vector<Message>& Messages() const { return m_messages; }

    static std::string Std(const NBaseString& s)
    {
        // Passing the length keeps any null character inside the text from cutting the copy short.
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }

private:
    NMessageHook* m_previous;
    std::vector<Message> m_messages;
};
