#pragma once

#include "base/NString.h"
#include "ui/DelayedCallback.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

/// The block of one product in an update text.
struct UpdateInformation
{
    NString version;
    NString address;
    NString word;
};

/// The first block whose name line (a line holding "name ") ends, after its last blank and
/// without CR or LF at its ends, with product ignoring case: the parts after the last blank of
/// the three lines that follow (the version and address lines whole when they hold no blank,
/// the word empty). False, out unchanged, when no block names the product.
bool ReadUpdateBlock(const NBaseString& text, const NBaseString& product, UpdateInformation& out);

/// The product's web page, the support e-mail address: build constants, empty until named.
[[nodiscard]] NString GetProductWebPage();
[[nodiscard]] NString GetSupportAddress();
/// The web page + "/update.dat"; empty while the web page is. $SPEXIA_UPDATE_ADDRESS replaces
/// it when it names a plain-http loopback address (the tests' server).
[[nodiscard]] std::string GetUpdateAddress();
/// Tests: the address the checks use from now on (empty: the build's again).
void SetUpdateAddressForTests(const std::string& address, long timeoutMs = 5000);

/// One fetch of the update text on a worker thread; done runs on the user-interface thread when
/// the worker has ended. The destructor abandons a transfer still running and joins.
class UpdateFetch : private DelayedCallback
{
public:
    using Done = std::function<void(bool fetched, const std::string& text)>;

    UpdateFetch(std::string address, Done done);
    ~UpdateFetch() override;
    UpdateFetch(const UpdateFetch&) = delete;
    UpdateFetch& operator=(const UpdateFetch&) = delete;

    [[nodiscard]] bool IsFinished() const { return m_finished.load(); }
    /// Joins the worker and runs done now unless it ran (no event loop needed).
    void Finish();

private:
    void Run() override;

    Done m_done;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    bool m_reported = false;
    bool m_fetched = false;
    std::string m_text;
    std::thread m_worker;
};

/// One update check: fetches the update text, reads the product's block and compares its
/// version with the program's; a newer one shows the popup, the other outcomes are told only
/// with messages. User-interface thread.
class RequestUpdate
{
public:
    RequestUpdate() = default;
    RequestUpdate(const RequestUpdate&) = delete;
    RequestUpdate& operator=(const RequestUpdate&) = delete;
    virtual ~RequestUpdate() = default;

    /// Fetches on a worker while the caller waits under the busy cursor, events going on.
    void Check(const NBaseString& product, bool showMessages);
    /// What a check tells once the fetch has ended.
    static void Report(const NBaseString& product, bool showMessages, bool fetched,
                       const std::string& text);
    /// The popup's text for a newer version.
    static void MakePopupText(const NBaseString& product, const UpdateInformation& info,
                              NString& out);
};

/// The silent check of the start-up: nothing without an address; the worker's outcome is
/// reported without messages once it ends.
class StartupUpdateCheck
{
public:
    explicit StartupUpdateCheck(const NBaseString& product);
    ~StartupUpdateCheck();
    StartupUpdateCheck(const StartupUpdateCheck&) = delete;
    StartupUpdateCheck& operator=(const StartupUpdateCheck&) = delete;

    [[nodiscard]] bool IsRunning() const { return m_fetch != nullptr; }

private:
    NString m_product;
    std::unique_ptr<UpdateFetch> m_fetch;
};

/// With the user preference "CheckUpdateAtStartup" on, a started silent check; else null.
[[nodiscard]] std::unique_ptr<StartupUpdateCheck> StartUpdateCheckAtStartup();
