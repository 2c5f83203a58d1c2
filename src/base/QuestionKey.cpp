#include "base/QuestionKey.h"

#include <atomic>

namespace
{
// Keys are statics of their callers, which may first run on any thread.
constinit std::atomic<int> s_nextNumber{0};
} // namespace

const QuestionKey QuestionKey::NoKey{QuestionKey::Unnumbered{}};

QuestionKey::QuestionKey() : m_number(s_nextNumber.fetch_add(1, std::memory_order_relaxed)) {}

QuestionKey::QuestionKey(const NBaseString& name) : QuestionKey()
{
    m_name = name;
}

QuestionKey::QuestionKey(Unnumbered) : m_number(-1) {}
