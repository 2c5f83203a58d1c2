#pragma once

#include "base/NDynamicArray.h"

#include <mutex>

/// The answers of notices and questions remembered during the operation in progress, and whether
/// the question shown last was cancelled.
class NPopUpDialogManager
{
public:
    NPopUpDialogManager() = default;
    NPopUpDialogManager(const NPopUpDialogManager&) = delete;
    NPopUpDialogManager& operator=(const NPopUpDialogManager&) = delete;
    virtual ~NPopUpDialogManager() = default;

    /// The process-wide instance.
    [[nodiscard]] static NPopUpDialogManager& Get();

    /// The answer stored last under key; false when there is none.
    [[nodiscard]] bool FindAnswer(int key, bool& answer) const;
    void StoreAnswer(int key, bool answer);
    /// Forgets every answer and clears the question-cancelled flag; run before each command and
    /// whenever the application falls idle.
    void ClearAnswers();

    /// True when the question shown last was closed or answered "Cancel"; read it right after a
    /// negative answer to tell "no" from "cancel".
    [[nodiscard]] bool IsQuestionCancelled() const;
    void SetQuestionCancelled(bool cancelled);

private:
    mutable std::mutex m_mutex; // notices may come from worker threads
    NDynamicArray<int> m_keys;
    NDynamicArray<bool> m_answers; // parallel to m_keys
    bool m_questionCancelled = false;
};
