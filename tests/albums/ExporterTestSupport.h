// What the exporter tests share: a temporary folder, a recorder of an exporter's events, items
// that behave in a chosen way, and reading back a folder tree.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "U_AlbarixExporter.h"

namespace exportertest {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
    {
        std::string pattern = (fs::temp_directory_path() / ("albarix_" + tag + "_XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below root, by its path relative to root, with its bytes.
inline std::map<std::string, std::string> ReadTree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    return tree;
}

// The events an exporter raised, from any thread.
struct Recorder {
    struct Error {
        std::string text;
        int code;
    };
    std::mutex mutex;
    std::vector<float> progress;
    std::vector<Error> errors;
    std::atomic<bool> cancelled { false };

    void Attach(TAlbarixExporter& exporter)
    {
        exporter.FOnProgress = [this](float value) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(value);
        };
        exporter.FOnError = [this](const std::string& text, int code) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back({ text, code });
        };
        exporter.FIsTerminated = [this] { return cancelled.load(); };
    }
};

// An item that does whatever the test gives it on the worker.
class FakeItem : public TAlbarixExporterObject {
public:
    std::function<void(FakeItem&, TAlbarixExporterThread&)> work;
    void publish(TAlbarixExporterThread& worker) override
    {
        if (work)
            work(*this, worker);
    }
};

inline std::unique_ptr<FakeItem> MakeFake(
    std::int64_t estimate, std::function<void(FakeItem&, TAlbarixExporterThread&)> work)
{
    auto item = std::make_unique<FakeItem>();
    item->estimatedSize = estimate;
    item->work = std::move(work);
    return item;
}

// Limits that keep tests quick: no pause between attempts, every progress value sent.
inline publishing::Limits QuickLimits()
{
    publishing::Limits limits;
    limits.commandStep = std::chrono::milliseconds(20);
    limits.retryDelay = std::chrono::milliseconds(0);
    limits.progressInterval = std::chrono::milliseconds(0);
    limits.idleCheck = std::chrono::milliseconds(20);
    return limits;
}

// Starts the workers and waits until every one has ended.
inline void RunToEnd(TAlbarixExporter& exporter, int workers)
{
    exporter.NPStart(workers);
    exporter.WaitForWorkers();
    EXPECT_EQ(exporter.GetNPNumberOfThreadRunning(), 0);
}

} // namespace exportertest
