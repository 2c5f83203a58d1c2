#include "ui/QIOFeedback.h"

#include "base/MessageBox.h"
#include "base/NString.h"
#include "ui/ShowProgress.h"

namespace
{
/// Seconds before a search shows its progress, and between two refreshes.
constexpr double kRefreshInterval = 0.1;
} // namespace

QIOFeedback::QIOFeedback() = default;

QIOFeedback::~QIOFeedback()
{
    // Scopes end in the reverse order of their starts.
    while (!m_scopes.empty())
        EndProgress();
}

void QIOFeedback::ShowError(const NBaseString& title, const NBaseString& text,
                            const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, title, text, detail, -1);
}

void QIOFeedback::BeginProgress(const NBaseString& title, const NBaseString& message)
{
    // The operation reads Esc itself (RefreshProgress) and decides what it cancels.
    m_scopes.push_back(std::make_unique<CyclicShowProgress>(
        title, message, true, kRefreshInterval, true, false, -1, ShowProgress::kStatusBar));
}

bool QIOFeedback::RefreshProgress()
{
    if (m_scopes.empty())
        return false;
    bool escape = false;
    m_scopes.back()->Refresh(&escape);
    return escape;
}

void QIOFeedback::SetProgressMessage(const NBaseString& message)
{
    if (!m_scopes.empty())
        m_scopes.back()->SetMessage(message);
}

void QIOFeedback::EndProgress()
{
    if (m_scopes.empty())
        return;
    (void)m_scopes.back()->End();
    m_scopes.pop_back();
}
