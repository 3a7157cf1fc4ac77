// Uploading a publication's files over FTP: 500 files of 30 to 200 KiB sent over loopback to a
// local pyftpdlib server (tests/albums/ftp_server.py) in passive mode over 4 connections. Our
// side queues every file on the FTP exporter and lets its 4 workers send them; beside it, in the
// same run and to the same server, 4 curl processes send a quarter of the files each (one
// connection per process, reused for its files). Counters: MB/s of each side, `rate_ratio` =
// our rate / curl's (goal: at least 0.9), and `curl_slow_files`: curl's transfers that took a
// second or more. The curl of Debian 12 (7.88) waits a whole second before it opens the data
// connection of about one file in six when the server's passive reply comes at once; the
// exporter does not, so the ratio is mostly that second.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AlbarixStartup.h"
#include "Process.h"
#include "U_AlbarixExporter.h"

namespace {

constexpr int kFiles = 500;
constexpr int kConnections = 4;
constexpr int kSmallest = 30 * 1024, kLargest = 200 * 1024;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-Pa55word";

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The files to send, the server, and a folder of its own for every run.
struct Upload {
    std::string folder;
    std::vector<std::string> files;
    std::int64_t bytes = 0;
    platform::ChildProcess server;
    int port = 0;
    bool ready = false;

    Upload()
    {
        AlbarixInit();
        char pattern[] = "/tmp/albarix-ftp-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        fs::create_directories(folder + "/files");
        fs::create_directories(folder + "/root");
        // Picture-like bytes: nothing a transfer could compress.
        std::mt19937 rng(54);
        for (int i = 0; i < kFiles; ++i) {
            const int size = kSmallest + int(rng() % (kLargest - kSmallest + 1));
            std::string data(std::size_t(size), '\0');
            for (char& c : data)
                c = char(rng());
            const std::string path = folder + "/files/IMG_" + std::to_string(1000 + i) + ".jpg";
            std::ofstream(path, std::ios::binary) << data;
            files.push_back(path);
            bytes += size;
        }
        ready = StartServer();
    }
    ~Upload()
    {
        if (server.Pid() > 0) {
            server.Kill();
            server.Wait();
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool StartServer()
    {
        const std::vector<std::string> argv = { "/usr/bin/python3",
            std::string(ALBARIX_SOURCE_DIR) + "/tests/albums/ftp_server.py", folder + "/root",
            folder + "/events.log", "--user", kUser, "--password", kPassword };
        platform::SpawnOptions options;
        options.stdoutMode = platform::StreamMode::Pipe;
        options.stderrMode = platform::StreamMode::Null;
        if (!server.Start(argv, options))
            return false;
        std::string line;
        char c = 0;
        pollfd fd { server.StdoutFd(), POLLIN, 0 };
        while (line.find('\n') == std::string::npos && ::poll(&fd, 1, 10000) > 0
            && ::read(server.StdoutFd(), &c, 1) == 1)
            line += c;
        port = std::atoi(line.c_str());
        return port > 0;
    }

    // Our exporter's workers send every file into `remote`; the target's error, empty when it
    // succeeded.
    std::string Ours(const std::string& remote)
    {
        TAlbarixExporter exporter;
        exporter.Host = "127.0.0.1";
        exporter.Port = port;
        exporter.User = kUser;
        exporter.Passwd = kPassword;
        exporter.PassiveMode = true;
        exporter.Folder = remote;
        std::string error;
        exporter.FOnError = [&error](const std::string& text, int) { error = text; };
        for (const std::string& file : files)
            exporter.NPPublishFile(file, fs::path(file).filename().string(), nullptr);
        exporter.NPStart(kConnections);
        exporter.WaitForWorkers();
        return exporter.Success() ? std::string() : "our upload failed: " + error;
    }

    // curl in 4 processes, each sending its quarter over one connection into `remote`.
    bool Curl(const std::string& remote)
    {
        std::vector<std::unique_ptr<platform::ChildProcess>> runs;
        for (int p = 0; p < kConnections; ++p) {
            // One config file per process: an upload per file, one reused connection.
            const std::string config = folder + "/curl-" + std::to_string(p) + ".conf";
            std::ofstream out(config);
            out << "user = \"" << kUser << ":" << kPassword << "\"\nftp-create-dirs\nsilent\n"
                << "show-error\nfail\nwrite-out = \"%{time_total}\\n\"\n";
            for (std::size_t i = std::size_t(p); i < files.size(); i += kConnections)
                out << "upload-file = \"" << files[i] << "\"\nurl = \"ftp://127.0.0.1:" << port
                    << "/" << remote << "/" << fs::path(files[i]).filename().string() << "\"\n";
            out.close();
            auto run = std::make_unique<platform::ChildProcess>();
            platform::SpawnOptions options;
            options.stdoutMode = platform::StreamMode::File;
            options.stdoutFile = TimesFile(p);
            if (!run->Start({ "curl", "--ftp-pasv", "-K", config }, options))
                return false;
            runs.push_back(std::move(run));
        }
        bool ok = true;
        for (auto& run : runs)
            ok = run->Wait() == 0 && ok;
        return ok;
    }

    std::string TimesFile(int process) const
    {
        return folder + "/curl-" + std::to_string(process) + ".times";
    }

    // curl's transfers of the last run that took a second or more.
    int CurlSlowFiles() const
    {
        int slow = 0;
        for (int p = 0; p < kConnections; ++p) {
            std::ifstream in(TimesFile(p));
            for (double seconds = 0; in >> seconds;)
                slow += seconds >= 1.0 ? 1 : 0;
        }
        return slow;
    }

    // The uploaded files go, their folders stay: the server's threads change into the folders
    // they serve, and a folder removed under one leaves that server lost.
    void RemoveUploads(const std::string& remote) const
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder + "/root/" + remote, ignored))
            fs::remove(entry.path(), ignored);
    }
};

void BM_FtpUpload(benchmark::State& state)
{
    static Upload upload;
    if (!upload.ready) {
        state.SkipWithError("the FTP server or the files could not be made");
        return;
    }
    double ours = 0, curl = 0;
    int run = 0, curlSlowFiles = 0;
    for (auto _ : state) {
        const std::string tag = std::to_string(run++);
        auto start = std::chrono::steady_clock::now();
        if (const std::string error = upload.Ours("ours-" + tag); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        ours += Seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        if (!upload.Curl("curl-" + tag)) {
            state.SkipWithError("curl failed");
            return;
        }
        curl += Seconds(std::chrono::steady_clock::now() - start);
        curlSlowFiles += upload.CurlSlowFiles();
        upload.RemoveUploads("ours-" + tag);
        upload.RemoveUploads("curl-" + tag);
    }
    const double megabytes = double(upload.bytes) * double(run) / 1e6;
    state.counters["ours_MBps"] = megabytes / ours;
    state.counters["curl_MBps"] = megabytes / curl;
    state.counters["rate_ratio"] = curl / ours;
    state.counters["curl_slow_files"] = double(curlSlowFiles) / double(run);
}
BENCHMARK(BM_FtpUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
