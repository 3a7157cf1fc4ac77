// One HTTP or HTTPS GET through libcurl, for the small replies the program fetches from web
// servers (the update check's control file). Redirects are followed (to http and https only),
// the connection and the whole transfer have time limits, the reply is bounded in size, and no
// cookie is kept or sent. Any thread; each call uses its own handle.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace net {

struct HttpGetOptions {
    long connectTimeoutMs = 20000; // connecting, name look-up included
    long timeoutMs = 60000; // the whole transfer, redirects included
    long maxRedirects = 10;
    std::size_t maxBodyBytes = 1 << 20; // a longer reply is a failure
    bool http10 = false; // speak HTTP/1.0 rather than the newest version both sides know
    // Set by another thread to abandon the transfer (checked several times a second).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpReply {
    // True when a reply came back (whatever its status); false with `error` set otherwise.
    bool received = false;
    int code = 0; // status code of the last reply (after redirects)
    std::string statusText; // its reason phrase ("Not Found"), empty when the server sent none
    std::string body;
    std::string error; // why no reply came back: refused, time-out, too large, cancelled...
};

// Never throws. The address must carry its scheme; any other than http and https fails.
HttpReply HttpGet(const std::string& url, const HttpGetOptions& options = {});

// `text` percent-encoded as one query value: every byte but the letters, digits and "-._~".
std::string EscapeQueryValue(std::string_view text);

// The address without the user name and password it may carry ("http://u:p@host/x" gives
// "http://host/x"), for logs and messages: credentials never appear in either.
std::string RedactUrl(std::string_view url);

// Module start-up and end of the HTTP client library (main thread, before any request / after
// every request ended).
void NetInit();
void NetDone();

} // namespace net
