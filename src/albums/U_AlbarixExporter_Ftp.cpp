// The FTP side of the exporter: the workers' connections and the exporter's own.
#include "U_AlbarixExporter.h"

// The type is completed here because the deleter below can only run the destructor of a complete
// type.
class publishing::FtpSession { };
void publishing::FtpSessionDeleter::operator()(FtpSession* session) const
{
    delete session;
}

TAlbarixExporterThread::~TAlbarixExporterThread()
{
    // The thread has to end before the members it works with are destroyed, so the join comes
    // ahead of everything else.
    Join();
}

TAlbarixExporter::~TAlbarixExporter()
{
    // Workers are stopped before the queued items are released; in the other order a running
    // worker could still be using an item whose memory has just been given up.
    StopWorkers();
    for (auto& item : NPList)
        item->releaseMem();
}

// FTP publishing is not available yet: every connection attempt fails.
void TAlbarixExporterThread::CreateClient() { }
void TAlbarixExporterThread::FreeClient() { }
bool TAlbarixExporterThread::IsConnected()
{
    return false;
}
bool TAlbarixExporterThread::Connect()
{
    ErrorMessage = "FTP connection error : not available";
    ErrorCode = -1;
    return false;
}
bool TAlbarixExporterThread::ChangeDirTree(const std::string&)
{
    return false;
}
bool TAlbarixExporterThread::PutStream(std::string_view, const std::string&, std::int64_t)
{
    return false;
}
bool TAlbarixExporterThread::DeleteRemote(const std::string&)
{
    return false;
}

bool TAlbarixExporter::Connect()
{
    return false;
}
void TAlbarixExporter::Disconnect() { }
bool TAlbarixExporter::DeleteFile(const std::string&)
{
    return false;
}
bool TAlbarixExporter::MakeDir(const std::string&)
{
    return false;
}
