#pragma once

#include "base/NIOFeedback.h"

#include <memory>
#include <vector>

class ShowProgress;

/// What file and folder operations show, through the window layer: error boxes and cycling
/// progress scopes in the status bar whose Esc the operation reads.
class QIOFeedback : public NIOFeedback
{
public:
    QIOFeedback();
    QIOFeedback(const QIOFeedback&) = delete;
    QIOFeedback& operator=(const QIOFeedback&) = delete;
    ~QIOFeedback() override;

    void ShowError(const NBaseString& title, const NBaseString& text,
                   const NBaseString& detail) override;
    void BeginProgress(const NBaseString& title, const NBaseString& message) override;
    bool RefreshProgress() override;
    void SetProgressMessage(const NBaseString& message) override;
    void EndProgress() override;

private:
    std::vector<std::unique_ptr<ShowProgress>> m_scopes; // innermost last
};
