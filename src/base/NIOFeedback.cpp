#include "base/NIOFeedback.h"

#include <atomic>

namespace
{
// Installed once by the user-interface thread; read by file operations on any thread.
constinit std::atomic<NIOFeedback*> s_feedback{nullptr};
} // namespace

NIOFeedback* NIOFeedback::Get()
{
    return s_feedback.load(std::memory_order_acquire);
}

NIOFeedback* NIOFeedback::Install(NIOFeedback* feedback)
{
    return s_feedback.exchange(feedback, std::memory_order_acq_rel);
}
