// The FTP side of the exporter, over libcurl: each worker keeps one easy handle (and the multi
// handle that runs it) for the whole target, so its connection and login are reused from file
// to file. Credentials go to libcurl
// only through CURLOPT_USERNAME and CURLOPT_PASSWORD: never into a URL, a log line or an error
// text. Paths are relative to the login folder; libcurl changes into each folder (creating
// missing ones where asked) and stores the bare name.
#include <curl/curl.h>

#include <algorithm>
#include <thread>

#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_Log.h"
#include "U_UniFile.h"

namespace publishing {

// Where and how to connect: the target's values as the worker or the exporter holds them.
struct FtpServer {
    const std::string& host;
    int port;
    const std::string& user;
    const std::string& passwd;
    bool passive;
    const Limits& limits;
};

// One request on the session's handle.
struct FtpRequest {
    std::string path; // relative to the login folder, "/" or "\" separated
    bool folder = false; // the path names a folder: the request only changes into it
    bool createFolders = false; // missing folders on the way are made
    std::string_view upload; // with `store`: the bytes to store at path
    bool store = false;
    std::string postCommand; // a command sent in the path's folder after the request
    // Called with the bytes sent so far, at least once a second; false stops the request.
    std::function<bool(std::int64_t sent)> progress;
};

class FtpSession {
public:
    FtpSession()
        : curl_(curl_easy_init())
        , multi_(curl_multi_init())
    {
    }
    ~FtpSession()
    {
        if (curl_ != nullptr)
            curl_easy_cleanup(curl_);
        if (multi_ != nullptr)
            curl_multi_cleanup(multi_); // closes the connection it keeps
    }
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    CURLcode Perform(const FtpServer& server, const FtpRequest& request);
    // The size the server reported for the last request, -1 when it reported none.
    std::int64_t ReportedSize() const;

    bool connected = false;
    long replyCode = 0; // the last reply's code
    std::string replyText; // the last reply line, without its end
    std::string errorText; // what went wrong, without credentials

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent);
    // Runs the request set on the handle to its end.
    CURLcode Run();

    CURL* curl_;
    CURLM* multi_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    const FtpRequest* request_ = nullptr; // during Perform
    std::size_t readOffset_ = 0;
};

void FtpSessionDeleter::operator()(FtpSession* session) const
{
    delete session;
}

namespace {

// Host names and addresses only: nothing that could change what the URL means.
bool ValidHost(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_' || c == ':';
    });
}

// Control characters would end an FTP command line early and start another.
bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Each path component percent-encoded; empty components dropped, so a leading "/" still
// means the login folder.
std::string EncodePath(std::string_view path, bool folder)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '/';
            for (const char ch : path.substr(start, end - start)) {
                const auto c = static_cast<unsigned char>(ch);
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '-' || c == '.' || c == '_' || c == '~')
                    out += ch;
                else
                    out += { '%', kHex[c >> 4], kHex[c & 15] };
            }
        }
        start = end + 1;
    }
    if (folder && !out.empty())
        out += '/';
    return out;
}

std::string ServerUrl(const FtpServer& server, const std::string& path, bool folder)
{
    const bool ipv6 = server.host.find(':') != std::string::npos;
    return "ftp://" + (ipv6 ? "[" + server.host + "]" : server.host) + ":"
        + std::to_string(server.port) + "/" + EncodePath(path, folder);
}

// Whole seconds, at least one: libcurl takes the reply limit in seconds.
long Seconds(std::chrono::milliseconds duration)
{
    return std::max<long>(1, static_cast<long>((duration.count() + 999) / 1000));
}

// The text with the password masked, should any library ever echo it.
std::string Masked(std::string text, const std::string& passwd)
{
    if (passwd.size() >= 3)
        text = platform::ReplaceAll(text, passwd, "***");
    return text;
}

} // namespace

size_t FtpSession::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* session = static_cast<FtpSession*>(self);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        session->replyText = std::move(line);
    return size * count;
}

size_t FtpSession::OnRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* session = static_cast<FtpSession*>(self);
    const std::string_view bytes = session->request_->upload;
    const size_t n = std::min(size * count, bytes.size() - session->readOffset_);
    std::copy_n(bytes.data() + session->readOffset_, n, buffer);
    session->readOffset_ += n;
    return n;
}

// Nothing is downloaded; a request without body would otherwise print the file's facts.
size_t FtpSession::OnWrite(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int FtpSession::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    const auto* session = static_cast<FtpSession*>(self);
    const auto& progress = session->request_->progress;
    return progress && !progress(static_cast<std::int64_t>(sent)) ? 1 : 0;
}

CURLcode FtpSession::Perform(const FtpServer& server, const FtpRequest& request)
{
    replyCode = 0;
    replyText.clear();
    errorText.clear();
    if (curl_ == nullptr || multi_ == nullptr) {
        errorText = "the FTP client could not be created";
        return CURLE_FAILED_INIT;
    }
    if (HasControlCharacter(request.path) || HasControlCharacter(request.postCommand)) {
        errorText = "invalid file name";
        return CURLE_URL_MALFORMAT;
    }
    // A reset keeps the open connection; every option is set again for this request.
    curl_easy_reset(curl_);
    request_ = &request;
    readOffset_ = 0;
    errorBuffer_[0] = '\0';
    const std::string url = ServerUrl(server, request.path, request.folder);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, server.user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, server.passwd.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(
        curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.limits.connectTimeout.count()));
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(server.limits.replyTimeout));
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, server.limits.lowSpeedBytes);
    curl_easy_setopt(
        curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(server.limits.lowSpeedTime.count()));
    curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 0L);
    if (server.passive)
        curl_easy_setopt(curl_, CURLOPT_FTP_USE_EPSV, 1L); // EPSV, then PASV
    else
        curl_easy_setopt(curl_, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl_, CURLOPT_FTP_CREATE_MISSING_DIRS,
        request.createFolders ? static_cast<long>(CURLFTP_CREATE_DIR_RETRY)
                              : static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &FtpSession::OnHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &FtpSession::OnWrite);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &FtpSession::OnProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    if (request.store) {
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &FtpSession::OnRead);
        curl_easy_setopt(curl_, CURLOPT_READDATA, this);
        curl_easy_setopt(
            curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload.size()));
    } else {
        curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    }
    curl_slist* commands = nullptr;
    if (!request.postCommand.empty()) {
        commands = curl_slist_append(nullptr, request.postCommand.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, commands);
    }
    const CURLcode code = Run();
    curl_slist_free_all(commands);
    curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &replyCode);
    if (code != CURLE_OK) {
        errorText = Masked(
            errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code), server.passwd);
        replyText = Masked(replyText, server.passwd);
    }
    request_ = nullptr;
    return code;
}

// libcurl's own wait (curl_easy_perform) can sleep a whole second after an EPSV or PASV reply
// that came at once, as from a server near by: it opens the data connection only on its next
// round and meanwhile waits on the control connection, where nothing comes. One file in five sent
// over loopback lost a second that way. Here the wait is cut to a few
// milliseconds whenever libcurl has no nearer time of its own, so it gets that next round at
// once; while a transfer is under way its sockets wake the wait as before.
CURLcode FtpSession::Run()
{
    constexpr long kLongestWaitMs = 5;
    if (curl_multi_add_handle(multi_, curl_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK)
            break;
        int queued = 0;
        bool done = false;
        while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        long wait = -1;
        curl_multi_timeout(multi_, &wait);
        if (wait < 0 || wait > kLongestWaitMs)
            wait = kLongestWaitMs;
        if (curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK)
            break;
    }
    curl_multi_remove_handle(multi_, curl_);
    return result;
}

std::int64_t FtpSession::ReportedSize() const
{
    curl_off_t size = -1;
    if (curl_ == nullptr
        || curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK)
        return -1;
    return static_cast<std::int64_t>(size);
}

namespace {

// Connecting: a request without body on the start folder, made when missing. The text of a
// failure as the user sees it; empty on success.
std::string OpenConnection(FtpSession& session, const FtpServer& server, const std::string& folder,
    std::function<bool(std::int64_t)> progress)
{
    if (!ValidHost(server.host))
        return server.host.empty() ? "FTP connection error : Host required"
                                   : "FTP connection error : Invalid host name";
    if (server.port <= 0 || server.port > 65535)
        return "FTP connection error : Port required";
    FtpRequest request;
    request.path = folder;
    request.folder = true;
    request.createFolders = true;
    request.progress = std::move(progress);
    if (session.Perform(server, request) != CURLE_OK) {
        session.connected = false;
        return "FTP connection error : " + session.errorText;
    }
    session.connected = true;
    return {};
}

// Deleting: the size first (a file that is missing, or in a missing folder, counts as
// deleted; one whose size the server cannot tell is left alone), then DELE in its folder.
bool DeleteRemoteFile(FtpSession& session, const FtpServer& server, const std::string& path,
    const std::function<bool(std::int64_t)>& progress)
{
    FtpRequest probe;
    probe.path = path;
    probe.progress = progress;
    const CURLcode code = session.Perform(server, probe);
    if (code == CURLE_REMOTE_FILE_NOT_FOUND
        || (code == CURLE_REMOTE_ACCESS_DENIED && session.replyCode == 550))
        return true;
    if (code != CURLE_OK)
        return false;
    if (session.ReportedSize() < 0)
        return true;
    FtpRequest remove;
    remove.path = UniExtractFileDir(path);
    remove.folder = true;
    remove.postCommand = "DELE " + UniExtractFileName(path);
    remove.progress = progress;
    return session.Perform(server, remove) == CURLE_OK;
}

} // namespace

} // namespace publishing

// ---- the workers ----------------------------------------------------------------------------

TAlbarixExporterThread::~TAlbarixExporterThread()
{
    Join();
}

void TAlbarixExporterThread::CreateClient()
{
    FFTP.reset(new publishing::FtpSession());
}

void TAlbarixExporterThread::FreeClient()
{
    FFTP.reset();
}

bool TAlbarixExporterThread::IsConnected()
{
    return FFTP && FFTP->connected;
}

namespace {

publishing::FtpServer ServerOf(const TAlbarixExporterThread& worker)
{
    return { worker.Host, worker.Port, worker.User, worker.Passwd, worker.PassiveMode,
        worker.Limits };
}

} // namespace

bool TAlbarixExporterThread::Connect()
{
    if (Port == 0 || User.empty() || Passwd.empty() || Host.empty()) {
        ErrorMessage = "FTP connection error : Invalid Host, Port, Login or Password";
        ErrorCode = -1;
        return false;
    }
    if (IsConnected())
        return true;
    if (!FFTP)
        CreateClient();
    CurrentFTPFolder.clear();
    ErrorMessage = publishing::OpenConnection(
        *FFTP, ServerOf(*this), Folder, [this](std::int64_t) { return !ShouldStop(); });
    ErrorCode = ErrorMessage.empty() ? 0 : -1;
    return ErrorMessage.empty();
}

bool TAlbarixExporterThread::ChangeDirTree(const std::string& dir)
{
    if (!Login())
        return false;
    publishing::FtpRequest request;
    request.path = dir;
    request.folder = true;
    request.createFolders = true;
    request.progress = [this](std::int64_t) { return !ShouldStop(); };
    return FFTP->Perform(ServerOf(*this), request) == CURLE_OK;
}

bool TAlbarixExporterThread::PutStream(
    std::string_view stream, const std::string& path, std::int64_t estimate)
{
    if (!Login())
        return false;
    publishing::FtpRequest request;
    request.path = path;
    request.store = true;
    request.createFolders = true;
    request.upload = stream;
    request.progress = [this](std::int64_t sent) {
        DoWork(sent);
        return !ShouldStop();
    };
    BeginTransfer(estimate);
    const bool stored = FFTP->Perform(ServerOf(*this), request) == CURLE_OK;
    EndTransfer(stored);
    if (stored)
        return true;
    // A reply of the server keeps its code (550: no space or no right); anything else, a cut
    // connection or a time limit, reports 0.
    const bool reply = FFTP->replyCode >= 400;
    ErrorMessage = { "Error Copying file : %s (%s)",
        { path, reply && !FFTP->replyText.empty() ? FFTP->replyText : FFTP->errorText } };
    ErrorCode = reply ? static_cast<int>(FFTP->replyCode) : 0;
    return false;
}

bool TAlbarixExporterThread::DeleteRemote(const std::string& path)
{
    if (!Login())
        return false;
    return publishing::DeleteRemoteFile(
        *FFTP, ServerOf(*this), path, [this](std::int64_t) { return !ShouldStop(); });
}

// ---- the exporter's own connection ----------------------------------------------------------

TAlbarixExporter::~TAlbarixExporter()
{
    StopWorkers();
    for (auto& item : NPList)
        item->releaseMem();
}

namespace {

publishing::FtpServer ServerOf(const TAlbarixExporter& exporter)
{
    return { exporter.Host, exporter.Port, exporter.User, exporter.Passwd, exporter.PassiveMode,
        exporter.Limits };
}

} // namespace

bool TAlbarixExporter::Connect()
{
    SetErrorMessage({});
    if (FFTP && FFTP->connected)
        return true;
    publishing::RunText error;
    if (Host.empty() && Port == 0 && User.empty() && Passwd.empty()) {
        error = "FTP connection error : Invalid Host, Port, Login or Password";
    } else {
        if (!FFTP)
            FFTP.reset(new publishing::FtpSession());
        const auto stop = [this](std::int64_t) { return !IsTerminated(); };
        error = publishing::OpenConnection(*FFTP, ServerOf(*this), Folder, stop);
        for (int retry = 0; !error.empty() && retry < RetryCount && !IsTerminated(); ++retry) {
            std::this_thread::sleep_for(Limits.retryDelay);
            error = publishing::OpenConnection(*FFTP, ServerOf(*this), Folder, stop);
        }
    }
    if (error.empty()) {
        GlobalAddLogFmt(LK_INFO, "Connected to %s", { Host });
        return true;
    }
    SetErrorMessage(error.Shown());
    error.Log(LK_ERROR);
    if (FOnError && !IsTerminated())
        FOnError(error.Shown(), 0);
    return false;
}

void TAlbarixExporter::Disconnect()
{
    FFTP.reset();
}

bool TAlbarixExporter::DeleteFile(const std::string& filename)
{
    const std::string path = DestinationPath(Folder, filename);
    if (!AcceptDestination(path) || !Connect())
        return false;
    return publishing::DeleteRemoteFile(
        *FFTP, ServerOf(*this), path, [this](std::int64_t) { return !IsTerminated(); });
}

bool TAlbarixExporter::MakeDir(const std::string& dir)
{
    const std::string path = DestinationPath(Folder, dir);
    if (!AcceptDestination(path) || !Connect())
        return false;
    publishing::FtpRequest request;
    request.path = path;
    request.folder = true;
    request.createFolders = true;
    request.progress = [this](std::int64_t) { return !IsTerminated(); };
    for (int attempt = 0; attempt <= RetryCount && !IsTerminated(); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(Limits.retryDelay);
        if (FFTP->Perform(ServerOf(*this), request) == CURLE_OK) {
            GlobalAddLogFmt(LK_INFO, "Creating directory: %s", { path });
            return true;
        }
    }
    return false;
}
