#pragma once

#include <atomic>
#include <cstddef>
#include <string>

/// The limits of one fetch.
struct HttpFetchLimits
{
    long timeoutMs = 5000;          // the whole transfer, connection included
    std::size_t maxBytes = 65536;   // a longer body fails the fetch
    const std::atomic<bool>* stop = nullptr; // when it turns true the transfer is abandoned
};

/// One GET of address, which must be https (the server's certificate and name verified) or
/// plain http to a loopback host (127.0.0.1, ::1, localhost); redirects are followed only to
/// https. True when the server answered with status 200 and a body within the limit, the body
/// then in body; otherwise false and body unchanged. Any thread.
[[nodiscard]] bool FetchHttpText(const std::string& address, std::string& body,
                                 const HttpFetchLimits& limits = {});

/// Whether FetchHttpText would try address at all.
[[nodiscard]] bool IsFetchableAddress(const std::string& address);
