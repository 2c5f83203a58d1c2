/*
 * Fetches a small text over HTTP, looks up one product's block in it and tells the user whether a
 * newer version exists. UpdateFetch runs the transfer on a worker thread, which stores the
 * outcome, raises an atomic flag and posts a delayed callback. RequestUpdate::Check waits for it
 * in a modal loop where there is one and then calls Report; StartupUpdateCheck returns at once and
 * lets the callback call Report without messages. Both take the address and timeout from
 * GetUpdateAddress and FetchTimeout, which share a setting that tests may replace.
 */
#include "app/RequestUpdate.h"

#include "app/Application.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "base/Vocabulary.h"
#include "platform/HttpFetch.h"
#include "platform/SystemServices.h"
#include "prefs/NUserPreferences.h"
#include "ui/QModalLoop.h"
#include "ui/UpdatePopup.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#ifndef SPX_WEB_PAGE
// GetUpdateAddress appends "/update.dat" directly to this, so a defined page should not end in a
// slash.
#define SPX_WEB_PAGE ""
#endif
#ifndef SPX_SUPPORT_ADDRESS
#define SPX_SUPPORT_ADDRESS ""
#endif

namespace
{
struct TestAddress
{
    std::string address;
    long timeoutMs = 5000;
};

TestAddress& TestSetting()
{
    static TestAddress setting;
    return setting;
}

// The test timeout counts only while a test address is set; clearing the address also brings back
// 5000 ms.
long FetchTimeout()
{
    return TestSetting().address.empty() ? 5000 : TestSetting().timeoutMs;
}

/// The part of line after its last blank; the whole line when it has none and whole is set,
/// else empty.
std::string AfterLastBlank(const std::string& line, bool whole)
{
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos)
        return whole ? line : std::string();
    // For "version 2.1" the blank is at 7 and the result is "2.1". A line ending in a blank gives
    // an empty string, since substr accepts a start equal to the size.
    return line.substr(blank + 1);
}

std::string StripLineEnds(std::string text)
{
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n'))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

void Tell(bool showMessages, const char* text, const char* detail)
{
    if (showMessages)
        ShowMessage(nullptr, NMessageKind::Information, NStr("Web Update"), NStr(text),
                    NStr(detail), -1);
}

/// Keeps the loop running until the fetch has ended.
class WaitForFetch : public QModalLoop::Client
{
public:
    // The fetch is held by reference and must outlive this client. Polling it during the transfer
    // is allowed because IsFinished reads an atomic.
    explicit WaitForFetch(const UpdateFetch& fetch) : m_fetch(fetch) {}
    bool KeepRunning() override { return !m_fetch.IsFinished(); }
    void OnIdle() override {}

private:
    const UpdateFetch& m_fetch;
};
} // namespace

bool ReadUpdateBlock(const NBaseString& text, const NBaseString& product, UpdateInformation& out)
{
    std::vector<std::string> lines;
    const std::string all(text.GetText(), std::size_t(std::max(text.GetLength(), 0)));
    std::size_t start = 0;
    // The test is <= so that a text ending in a line feed yields one last empty line; substr at
    // the very end is still valid. An empty text gives a single empty line.
    while (start <= all.size())
    {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos
                                                                    : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Reads past the end give an empty line, so a block cut short leaves its last fields empty
    // instead of indexing out of range. Report treats an empty version or address as a failed
    // check.
    const auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find("name ") == std::string::npos)
            continue;
        // Lines are split at LF alone, so with CR LF text the name still carries a CR, which would
        // spoil the comparison.
        const std::string name = StripLineEnds(AfterLastBlank(lines[i], true));
        if (!NStr(name.c_str()).Matches(product, false))
            continue;
        out.version = NStr(AfterLastBlank(line(i + 1), true).c_str());
        out.address = NStr(AfterLastBlank(line(i + 2), true).c_str());
        out.word = NStr(AfterLastBlank(line(i + 3), false).c_str());
        return true;
    }
    return false;
}

NString GetProductWebPage()
{
    return NString(NStr(SPX_WEB_PAGE));
}

NString GetSupportAddress()
{
    return NString(NStr(SPX_SUPPORT_ADDRESS));
}

std::string GetUpdateAddress()
{
    if (!TestSetting().address.empty())
        return TestSetting().address;
    // The test address wins over the variable, and the variable over the build's page. Calling
    // rfind with position 0 can match only at the start, so it is a plain prefix test.
    if (const char* variable = std::getenv("SPEXIA_UPDATE_ADDRESS");
        variable != nullptr && std::string(variable).rfind("http://", 0) == 0 &&
        IsFetchableAddress(variable))
        return variable;
    const std::string page = SPX_WEB_PAGE;
    return page.empty() ? std::string() : page + "/update.dat";
}

void SetUpdateAddressForTests(const std::string& address, long timeoutMs)
{
    TestSetting() = {address, timeoutMs};
}

UpdateFetch::UpdateFetch(std::string address, Done done) : m_done(std::move(done))
{
    // Read here on the calling thread, so that the worker does not touch the shared test setting.
    const long timeout = FetchTimeout();
    m_worker = std::thread(
        [this, address = std::move(address), timeout]
        {
            std::string text;
            HttpFetchLimits limits;
            limits.timeoutMs = timeout;
            // The worker keeps a pointer to this member, one reason why the destructor has to join
            // before the object goes away.
            limits.stop = &m_stop;
            bool fetched = false;
            try
            {
                fetched = FetchHttpText(address, text, limits);
            }
            catch (const std::exception&)
            {
                // An exception leaving the thread function would terminate the program, so it is
                // turned into a failed fetch.
                fetched = false;
            }
            m_fetched = fetched;
            m_text = std::move(text);
            // Set after m_fetched and m_text: the atomic store publishes them, and Run reads them
            // only once it has seen the flag. The post comes last so that the callback finds the
            // flag set.
            m_finished = true;
            DelayedCallback::Post(this);
        });
}

UpdateFetch::~UpdateFetch()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    // Cancel has to follow the join, because the worker's last act is to post the callback;
    // cancelled earlier, a call could still be posted to a destroyed object. The done function is
    // not run for an abandoned fetch.
    Cancel();
}

void UpdateFetch::Finish()
{
    if (m_worker.joinable())
        m_worker.join();
    // After the join the outcome is complete. The posted call is withdrawn because Run is called
    // directly, and m_reported keeps done from running twice if the callback came first.
    Cancel();
    Run();
}

void UpdateFetch::Run()
{
    if (m_reported || !m_finished)
        return;
    // Marked before done is called, so that a second Run arriving while done is still working, for
    // instance from a nested event loop, returns at once.
    m_reported = true;
    if (m_done)
        m_done(m_fetched, m_text);
}

void RequestUpdate::MakePopupText(const NBaseString& product, const UpdateInformation& info,
                                  NString& out)
{
    out.AssignConcat(NStr("A new version of "), product, NStr(" ("), info.version,
                     NStr(") is available."));
    out.Append(NStr("\nyou can download it at :\n"), info.address);
    if (!info.word.IsEmpty())
        out.Append(NStr("\n\n"), info.word);
}

void RequestUpdate::Report(const NBaseString& product, bool showMessages, bool fetched,
                           const std::string& text)
{
    UpdateInformation info;
    if (fetched)
        (void)ReadUpdateBlock(NStr(text.c_str()), product, info);
    NString program;
    GetProgramVersion(program);
    // A failed fetch, an unknown product and an incomplete block all end here, as each leaves the
    // version or the address empty.
    if (info.version.IsEmpty() || info.address.IsEmpty())
    {
        Tell(showMessages, "Update check failed", "Unable to find the update information.");
        return;
    }
    // Only a program version that sorts before the published one brings the popup, which appears
    // even when showMessages is off. An equal or later program version counts as up to date.
    if (program.CompareNatural(info.version) < 0)
    {
        NString popup;
        MakePopupText(product, info, popup);
        ShowUpdatePopup(nullptr, popup, true, 255);
        return;
    }
    Tell(showMessages, "No update available", "You have the latest update.");
}

void RequestUpdate::Check(const NBaseString& product, bool showMessages)
{
    const std::string address = GetUpdateAddress();
    if (address.empty())
    {
        Tell(showMessages, "No update information",
             "Update information is not provided for this version.");
        return;
    }
    // Declared before fetch, whose callback refers to them, so they are destroyed after it.
    bool fetched = false;
    std::string text;
    UpdateFetch fetch(address,
                      [&fetched, &text](bool ok, const std::string& body)
                      {
                          fetched = ok;
                          text = body;
                      });
    if (QModalLoop* loop = QModalLoop::Get())
    {
        // The busy state ends with this block, before Report opens a message or popup.
        const QBusyState busy;
        WaitForFetch client(fetch);
        if (client.KeepRunning())
            loop->Run(client);
    }
    // Without a modal loop this blocks until the worker ends. After the loop it delivers the
    // result if the posted callback has not run yet; otherwise it does nothing more.
    fetch.Finish();
    Report(product, showMessages, fetched, text);
}

StartupUpdateCheck::StartupUpdateCheck(const NBaseString& product) : m_product(product)
{
    const std::string address = GetUpdateAddress();
    if (address.empty())
        return;
    // The callback uses m_product through this. m_fetch is declared after it and so is destroyed
    // first, joining the worker while the name still exists.
    m_fetch = std::make_unique<UpdateFetch>(
        address, [this](bool fetched, const std::string& text)
        { RequestUpdate::Report(m_product, false, fetched, text); });
}

StartupUpdateCheck::~StartupUpdateCheck() = default;

// The caller must keep the returned object: destroying it before the worker's outcome is reported
// abandons the check. It is non-null even when there is no address to fetch.
std::unique_ptr<StartupUpdateCheck> StartUpdateCheckAtStartup()
{
    const Application* application = Application::Get();
    if (application == nullptr || !application->GetUserPreferences().checkUpdateAtStartup)
        return nullptr;
    return std::make_unique<StartupUpdateCheck>(GetProductName());
}
