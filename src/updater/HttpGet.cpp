#include "HttpGet.h"

#include <curl/curl.h>

#include <cctype>
#include <climits>

namespace net {

namespace {

// Owns one easy handle; releasing twice is harmless.
class EasyHandle {
public:
    EasyHandle()
        : handle_(curl_easy_init())
    {
    }
    ~EasyHandle() { Release(); }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* get() const { return handle_; }
    void Release()
    {
        if (handle_)
            curl_easy_cleanup(handle_);
        handle_ = nullptr;
    }

private:
    CURL* handle_;
};

// What the callbacks fill while one transfer runs (on the calling thread only).
struct Transfer {
    const HttpGetOptions* options = nullptr;
    HttpReply* reply = nullptr;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (t.reply->body.size() + bytes > t.options->maxBodyBytes) {
        t.tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    t.reply->body.append(data, bytes);
    return bytes;
}

// Keeps the reason phrase of the latest status line: each redirect brings a new one, and the
// body that counts is the last reply's.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.substr(0, 5) == "HTTP/") {
        t.reply->body.clear();
        std::string_view rest = line;
        for (int field = 0; field < 2; ++field) { // skip the version and the code
            const size_t blank = rest.find(' ');
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.remove_suffix(1);
        t.reply->statusText = std::string(rest);
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& t = *static_cast<Transfer*>(user);
    return t.options->cancel && t.options->cancel->load() ? 1 : 0;
}

} // namespace

HttpReply HttpGet(const std::string& url, const HttpGetOptions& options)
{
    HttpReply reply;
    EasyHandle easy;
    CURL* h = easy.get();
    if (!h) {
        reply.error = "The HTTP client cannot start";
        return reply;
    }
    Transfer transfer { &options, &reply };
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only the web: an address or a redirect to file://, ftp:// or anything else fails.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    // Worker threads: time-outs must not rely on signals.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (options.http10)
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // No cookie engine is started (no CURLOPT_COOKIEFILE): nothing is stored or sent.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        reply.received = true;
        reply.code = static_cast<int>(code);
        return reply;
    }
    reply.body.clear();
    reply.statusText.clear();
    if (transfer.tooLarge)
        reply.error = "The reply is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    else if (result == CURLE_ABORTED_BY_CALLBACK)
        reply.error = "The request was cancelled";
    else if (errorText[0])
        reply.error = errorText;
    else
        reply.error = curl_easy_strerror(result);
    return reply;
}

std::string EscapeQueryValue(std::string_view text)
{
    // curl reads a length of 0 as "up to the first NUL".
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    EasyHandle easy;
    char* escaped = curl_easy_escape(easy.get(), text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string RedactUrl(std::string_view url)
{
    const size_t scheme = url.find("://");
    const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", authority);
    const std::string_view host = url.substr(authority, end - authority);
    const size_t at = host.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, authority)) + std::string(url.substr(authority + at + 1));
}

void NetInit()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void NetDone()
{
    curl_global_cleanup();
}

} // namespace net
