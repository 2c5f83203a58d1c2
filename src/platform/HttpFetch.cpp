/*
 * Fetches a small text over HTTP with libcurl, within limits on address, time and size.
 * FetchHttpText checks the address first, then runs one blocking transfer whose state lives in a
 * Transfer on its stack. During the transfer libcurl calls Collect for arriving data and Progress
 * for the stop flag, and either can end it early. The caller's string is assigned only after every
 * check has passed.
 */
#include "platform/HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace
{
struct Transfer
{
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLong = false;
    const std::atomic<bool>* stop = nullptr;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The body never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 65536 and
    // 65000 bytes held, 536 more are taken and 537 end the transfer.
    if (bytes > transfer->maxBytes - transfer->body.size())
    {
        transfer->tooLong = true;
        return 0; // a short count ends the transfer with an error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero result makes libcurl abandon the transfer, so curl_easy_perform reports an error.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->stop != nullptr && transfer->stop->load() ? 1 : 0;
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

/// The host of an "http://" address: up to the first '/', '?' or '#', without user part and
/// port; brackets kept off an IPv6 literal.
std::string HostOf(const std::string& rest)
{
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // An IPv6 literal contains colons, so it is cut at the bracket: "[::1]:8080/x" yields "::1".
    // Without a closing bracket the host is empty and matches no loopback name.
    if (!authority.empty() && authority.front() == '[')
    {
        const std::size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

void InitialiseCurl()
{
    static std::once_flag once;
    // call_once lets threads fetch at the same time while the global setup runs a single time.
    std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
} // namespace

bool IsFetchableAddress(const std::string& address)
{
    const std::string lower = Lower(address);
    // rfind from position 0 is a prefix test. The bare scheme is 8 characters long and is refused.
    if (lower.rfind("https://", 0) == 0)
        return lower.size() > 8;
    if (lower.rfind("http://", 0) != 0)
        return false;
    const std::string host = HostOf(lower.substr(7));
    // Whole names are compared, so "localhost.example.org" does not pass.
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

bool FetchHttpText(const std::string& address, std::string& body, const HttpFetchLimits& limits)
{
    if (!IsFetchableAddress(address))
        return false;
    InitialiseCurl();
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (curl == nullptr)
        return false;
    Transfer transfer;
    transfer.maxBytes = limits.maxBytes;
    transfer.stop = limits.stop;
    CURL* handle = curl.get();
    // One refused option stops the fetch before anything is sent, so no transfer runs with a limit
    // missing. NOSIGNAL suits use from several threads, NOPROXY keeps loopback requests off a
    // configured proxy, and NOPROGRESS must be 0 or Progress is never called.
    const bool set =
        curl_easy_setopt(handle, CURLOPT_URL, address.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.timeoutMs) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!set || curl_easy_perform(handle) != CURLE_OK || transfer.tooLong)
        return false;
    long status = 0;
    // After redirects this is the status of the last response; other successes such as 204 fail as
    // well.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return false;
    body = std::move(transfer.body);
    return true;
}
