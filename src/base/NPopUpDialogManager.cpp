/*
 * Keeps remembered answers in two parallel arrays, matched by index, and a cancelled flag beside
 * them. Every method that touches this state holds the mutex for its whole length, but nothing is
 * held between two calls.
 */
#include "base/NPopUpDialogManager.h"

NPopUpDialogManager& NPopUpDialogManager::Get()
{
    static NPopUpDialogManager manager;
    return manager;
}

bool NPopUpDialogManager::FindAnswer(int key, bool& answer) const
{
    std::scoped_lock lock(m_mutex);
    // Searched from the end because StoreAnswer appends without looking for an earlier entry:
    // after 7 = true and then 7 = false, the answer is false.
    for (int i = m_keys.GetCount() - 1; i >= 0; --i)
    {
        if (m_keys[i] == key)
        {
            answer = m_answers[i];
            return true;
        }
    }
    return false;
}

void NPopUpDialogManager::StoreAnswer(int key, bool answer)
{
    std::scoped_lock lock(m_mutex);
    if (!m_keys.Add(key))
        return;
    // Without memory for the answer the key must go too, or the arrays would part.
    if (!m_answers.Add(answer))
        m_keys.RemoveLast();
}

void NPopUpDialogManager::ClearAnswers()
{
    std::scoped_lock lock(m_mutex);
    m_keys.SetCount(0);
    m_answers.SetCount(0);
    m_questionCancelled = false;
}

bool NPopUpDialogManager::IsQuestionCancelled() const
{
    std::scoped_lock lock(m_mutex);
    return m_questionCancelled;
}

void NPopUpDialogManager::SetQuestionCancelled(bool cancelled)
{
    std::scoped_lock lock(m_mutex);
    m_questionCancelled = cancelled;
}
