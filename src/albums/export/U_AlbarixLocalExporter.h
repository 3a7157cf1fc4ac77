// The exporter of a local-folder target and of every preview run: its workers write the
// queue's files into folders on this machine.
#pragma once

#include "FileResult.h"
#include "U_AlbarixExporter.h"

// A worker that writes local files; it needs no connection.
class TAlbarixLocalExporterThread : public TAlbarixExporterThread {
public:
    using TAlbarixExporterThread::TAlbarixExporterThread;
    bool IsConnected() override { return true; }
    bool Connect() override { return true; }
    // Creates the folder and every missing parent.
    bool ChangeDirTree(const std::string& dir) override;
    // Replaces the file in one step; the whole estimate is reported once it is written.
    bool PutStream(
        std::string_view stream, const std::string& path, std::int64_t estimate) override;
    // Deletes the file when it exists.
    bool DeleteRemote(const std::string& path) override;

protected:
    void CreateClient() override { }
    void FreeClient() override { }
};

class TAlbarixLocalExporter : public TAlbarixExporter {
public:
    ~TAlbarixLocalExporter() override;
    bool Connect() override { return true; }
    void Disconnect() override { }
    bool DeleteFile(const std::string& filename) override;
    // Creates dir inside the current Folder with every missing parent; a failure refuses the
    // target (NPRefuse) with the folder and the cause.
    bool MakeDir(const std::string& dir) override;

    std::string FCurrentDir; // the local form of the folder MakeDir made last

protected:
    std::unique_ptr<TAlbarixExporterThread> CreateWorker() override;
};

namespace publishing {

// A destination path as a local path: folders made on Windows separate with "\".
std::string LocalPath(std::string_view path);
// Creates the folder and every missing parent, logging each folder made; a success when the
// folder exists afterwards (also when another worker made it meanwhile), else the folder that
// could not be made and why.
platform::FileResult ForceLocalFolder(const std::string& path);

} // namespace publishing
