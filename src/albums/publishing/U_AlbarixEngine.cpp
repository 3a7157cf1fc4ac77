#include "U_AlbarixEngine.h"

#include <algorithm>
#include <exception>

#include "Dispatcher.h"
#include "FolderListing.h"
#include "HostingService.h"
#include "U_AlbarixData.h"
#include "U_AlbarixLocalExporter.h"
#include "U_ImageLoader.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Server.h"
#include "U_Localise.h"
#include "U_Log.h"

namespace {

// Template folders are program data, but a link may point back up: no scan goes deeper.
constexpr int kMaxTemplateDepth = 16;

// The run's closing warning about the pictures it could not read, with their names.
constexpr const char* kOneSkipped = "1 picture could not be read and was skipped: %s";
constexpr const char* kSkipped = "%d pictures could not be read and were skipped: %s";

// The XML file of a template, whatever the letter case of its extension.
bool IsXmlFile(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return ext == ".XML";
}

std::string LastComponent(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The template type of what a folder of that name holds: "SlideShow" 1, "Video" 2, "Menu" 3
// (names compared exactly), any other folder the type of the folder it lies in.
int FolderType(const std::string& name, int inherited)
{
    if (name == "SlideShow")
        return 1;
    if (name == "Video")
        return 2;
    if (name == "Menu")
        return 3;
    return inherited;
}

bool LoadPreview(TBitmap32& thumb, const std::string& folder)
{
    TBitmap32 loaded;
    if (LoadPictureFile(&loaded, nullptr, folder + "/preview.jpg", TMetaDataType {}, LM_PREVIEW)
        != LOAD_SUCCESS)
        return false;
    return thumb.Assign(loaded);
}

void ScanTemplates(TKivo_AlbarixTemplateList& list, const std::string& folder, int type, int depth)
{
    if (depth > kMaxTemplateDepth)
        return;
    for (const publishing::FolderEntry& entry : publishing::ListFolder(folder)) {
        if (entry.isFile && IsXmlFile(entry.name)) {
            auto descriptor = New<TKivo_AlbarixTemplate>();
            descriptor->SetName(LastComponent(folder));
            descriptor->SetPathName(folder);
            descriptor->SetFileName(entry.name);
            descriptor->SetTemplateType(type);
            std::unique_ptr<TKivo_Node> node = std::move(descriptor);
            list.Add(node);
        } else if (entry.isFolder) {
            ScanTemplates(list, entry.path, FolderType(entry.name, type), depth + 1);
        }
    }
}

} // namespace

// ---- templates ------------------------------------------------------------------------------

std::unique_ptr<TKivo_Node> TKivo_AlbarixTemplate::Clone() const
{
    auto node = New<TKivo_AlbarixTemplate>();
    node->Assign(*this);
    return node;
}

void TKivo_AlbarixTemplate::Assign(const TKivo_AlbarixTemplate& source)
{
    TKivo_Node::Assign(source);
    FFileName = source.FFileName;
    FPathName = source.FPathName;
    FTemplateType = source.FTemplateType;
    FThumb.Assign(source.FThumb);
}

void TKivo_AlbarixTemplate::SetPathName(const std::string& value)
{
    FPathName = value;
    if (!LoadPreview(FThumb, value) && !LoadPreview(FThumb, ParentOf(value)))
        FThumb.SetSize(0, 0);
}

std::unique_ptr<TKivo_Node> TKivo_AlbarixTemplateList::Clone() const
{
    auto node = New<TKivo_AlbarixTemplateList>();
    node->Assign(*this);
    return node;
}

bool TKivo_AlbarixTemplateList::Add(std::unique_ptr<TKivo_Node>& node)
{
    auto* descriptor = dynamic_cast<TKivo_AlbarixTemplate*>(node.get());
    if (descriptor == nullptr)
        return false;
    const std::string name = descriptor->Name();
    const auto place = std::find_if(FList.begin(), FList.end(),
        [&name](const auto& t) { return publishing::CompareFolded(t->Name(), name) >= 0; });
    node.release();
    FList.insert(place, std::unique_ptr<TKivo_AlbarixTemplate>(descriptor));
    return true;
}

void TKivo_AlbarixTemplateList::Assign(const TKivo_AlbarixTemplateList& source)
{
    Clear();
    for (const auto& descriptor : source.FList) {
        auto copy = New<TKivo_AlbarixTemplate>();
        copy->Assign(*descriptor);
        FList.push_back(std::move(copy));
    }
    TKivo_Node::Assign(source);
}

TKivo_AlbarixTemplate* TKivo_AlbarixTemplateList::GetTemplate(int index) const
{
    return index >= 0 && index < Count() ? FList[index].get() : nullptr;
}

int TKivo_AlbarixTemplateList::IndexOfPath(const std::string& path) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[i]->PathName() == path)
            return i;
    return -1;
}

// ---- the run thread -------------------------------------------------------------------------

TKivo_AlbarixEngineThread::~TKivo_AlbarixEngineThread()
{
    Terminate();
    Join();
}

void TKivo_AlbarixEngineThread::Start()
{
    FThread = std::thread([this] { Run(); });
}

void TKivo_AlbarixEngineThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TKivo_AlbarixEngineThread::Run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "publication stopped: %s", { std::string(e.what()) });
    } catch (...) {
        GlobalAddLog(LK_ERROR, "publication stopped by an unknown error");
    }
    // The handler runs on the main thread; the engine keeps this object until it has run.
    platform::dispatcher::Post([this] {
        try {
            if (OnTerminate)
                OnTerminate();
        } catch (const std::exception& e) {
            GlobalAddLogFmt(LK_ERROR, "end of publication: %s", { std::string(e.what()) });
        } catch (...) {
            GlobalAddLog(LK_ERROR, "end of publication: unknown error");
        }
        FHandled = true;
    });
}

void TKivo_AlbarixEngineThread::Execute()
{
    ImagingThreadInit();
    struct ThreadEnd {
        ~ThreadEnd() { ImagingThreadDone(); }
    } threadEnd;
    if (FProject == nullptr)
        return;
    GlobalAddLog(LK_INFO, "don't forget to unlock your firewall for this program");
    GlobalAddLog(LK_INFO, "----- Publication start -----");
    bool success = true;
    const TKivo_Server* last = nullptr;
    for (int i = 0; i < FProject->Count() && !IsTerminated(); ++i) {
        auto* target = dynamic_cast<TKivo_Server*>(FProject->Clip(i));
        if (target == nullptr)
            continue;
        target->BeginRun(FPreview);
        bool tookPart = false;
        const bool succeeded = PublishTarget(*target, tookPart);
        if (!tookPart)
            continue;
        // A failed target does not stop the run; the last target decides its outcome.
        success = succeeded;
        last = target;
    }
    FSucceeded = success && last != nullptr && !IsTerminated();
    // A failed run leaves the progress where it stopped.
    if (FOnProgress && success)
        FOnProgress(1.0f);
    if (!IsTerminated())
        ReportWarnings();
    if (FOnSuccess && success && last != nullptr) {
        const std::string address = SuccessAddress(*last);
        if (last->ServerType() == 1)
            hosting::SendPublicationNotices(last->User(), FSendEmail);
        FOnSuccess(address);
        GlobalAddLog(LK_INFO, "photo album successfully uploaded.");
    }
    GlobalAddLog(LK_INFO, "----- Publication end -----");
}

bool TKivo_AlbarixEngineThread::PublishTarget(TKivo_Server& target, bool& tookPart)
{
    std::unique_ptr<TAlbarixExporter> exporter;
    if (FPreview || target.ServerType() < 0)
        exporter = std::make_unique<TAlbarixLocalExporter>();
    else
        exporter = std::make_unique<TAlbarixExporter>();
    if (FPreview)
        exporter->Folder = FPreviewFolder;
    exporter->Preview = FPreview;
    exporter->Version = FVersion;
    exporter->SoftwareFolder = FSoftwareFolder;
    exporter->FOnProgress = FOnProgress;
    exporter->FOnConnectionError = FOnConnectionError;
    exporter->FOnError = FOnError;
    exporter->FOnYN = FOnYN;
    exporter->FIsTerminated = [this] { return IsTerminated(); };
    exporter->Root = FProject->Node();
    if (const TAlbarixData* data = AlbarixData())
        exporter->Interpolation = data->Interpolation();

    // A target off the run's path takes no part: no workers, no states, not the last target.
    tookPart = exporter->isUpdatable(&target);
    if (!tookPart)
        return false;
    const bool queued = target.FTPExport(*exporter);
    if (!queued && exporter->Success() && !IsTerminated())
        exporter->NPRefuse({ "The publication of \"%s\" stopped before every album was queued",
            { target.GetName() } });
    // A target refused while it queued (a folder it cannot use, a file of the program it cannot
    // read) has failed already: nothing of it is written.
    if (exporter->Success()) {
        exporter->NPStart(std::max(1, FNumberOfThread));
        exporter->WaitForWorkers();
    }
    // The run names each warning and each skipped picture once, whichever target met it.
    const auto addOnce = [](std::vector<std::string>& list, const std::vector<std::string>& add) {
        for (const std::string& text : add)
            if (std::find(list.begin(), list.end(), text) == list.end())
                list.push_back(text);
    };
    addOnce(FWarnings, exporter->Warnings());
    addOnce(FSkipped, exporter->SkippedPictures());
    // What went out whole is known even when the target failed: those nodes store their state,
    // so that the next run sends only what is missing. A cancelled target, or one whose queuing
    // stopped part-way, stores nothing: a node it left half-queued would count as sent.
    const bool cancelled = IsTerminated();
    if (queued && !cancelled)
        target.CheckExported(FPreview ? 0 : 1);
    return queued && exporter->Success() && !cancelled && exporter->GetErrorMessage().empty();
}

void TKivo_AlbarixEngineThread::ReportWarnings()
{
    std::vector<std::string> warnings = FWarnings;
    if (!FSkipped.empty()) {
        std::string names;
        for (std::size_t i = 0; i < FSkipped.size(); ++i)
            names += (i > 0 ? ", " : "") + FSkipped[i];
        // The record in the log's words, the window's warning in the language in force.
        if (FSkipped.size() == 1) {
            GlobalAddLogFmt(LK_WARNING, kOneSkipped, { names });
            warnings.push_back(platform::Format(Localise(kOneSkipped), { names }));
        } else {
            const int count = int(FSkipped.size());
            GlobalAddLogFmt(LK_WARNING, kSkipped, { count, names });
            warnings.push_back(platform::Format(Localise(kSkipped), { count, names }));
        }
    }
    if (FOnWarning)
        for (const std::string& warning : warnings)
            FOnWarning(warning);
}

std::string TKivo_AlbarixEngineThread::SuccessAddress(const TKivo_Server& target) const
{
    if (target.ServerType() == 1)
        return hosting::HostingAlbumSetAddress(target.User());
    if (target.ServerType() >= 0)
        return target.WebUrl();
    // A local folder: the page its first album wrote, inside the album's own folder.
    const TKivo_Group* group = target.Group();
    const publishing::Exportable* album
        = group->GetChildCount() > 0 ? AsExportable(group->GetChild(0)) : nullptr;
    const std::string folder = album != nullptr ? album->GetFTPFolder() : std::string();
    const std::string page = album != nullptr ? album->PageName(true) : std::string();
    if (folder.empty() || page.empty())
        return target.Folder();
    return target.Folder() + "/" + folder + "/" + page;
}

// ---- the engine -----------------------------------------------------------------------------

TKivo_AlbarixEngine::TKivo_AlbarixEngine()
    : FTemplateList(New<TKivo_AlbarixTemplateList>())
{
}

TKivo_AlbarixEngine::~TKivo_AlbarixEngine()
{
    FTemplateList.reset();
    StopThread();
}

TKivo_AlbarixEngineThread& TKivo_AlbarixEngine::NewThread()
{
    StopThread();
    FThread = std::make_unique<TKivo_AlbarixEngineThread>();
    TKivo_AlbarixEngineThread& thread = *FThread;
    thread.SetProject(BindedProject());
    thread.FVersion = FVersion;
    thread.FSoftwareFolder = FSoftwareFolder;
    thread.FNumberOfThread = FNumberOfThread;
    return thread;
}

void TKivo_AlbarixEngine::FTPExport(bool relative)
{
    TKivo_AlbarixEngineThread& thread = NewThread();
    FExporting = true;
    if (TKivo_Project* project = BindedProject())
        project->BindNode(relative ? project->Node() : nullptr);
    thread.FOnSuccess = OnSuccess;
    thread.FOnWarning = OnWarning;
    thread.FOnProgress = OnProgress;
    thread.FOnConnectionError = OnConnectionError;
    thread.FOnError = OnError;
    thread.FOnYN = OnYN;
    thread.FSendEmail = FSendEmail;
    thread.OnTerminate = [this] { ThreadTerminated(); };
    thread.Start();
}

void TKivo_AlbarixEngine::FTPExportPreview()
{
    TKivo_AlbarixEngineThread& thread = NewThread();
    FExporting = true;
    thread.FPreview = true;
    thread.FPreviewFolder = FPreviewFolder;
    thread.FOnProgress = OnPreviewProgress;
    thread.OnTerminate = [this] { PreviewThreadTerminated(); };
    thread.Start();
}

void TKivo_AlbarixEngine::SetExporting(bool value)
{
    if (!value)
        StopThread();
}

void TKivo_AlbarixEngine::StopThread()
{
    if (!FThread)
        return;
    FThread->Terminate();
    TKivo_AlbarixEngineThread* thread = FThread.get();
    platform::dispatcher::WaitPumping([thread] { return thread->TerminateHandled(); });
    FThread->Join();
    FThread.reset();
}

void TKivo_AlbarixEngine::WaitForRun()
{
    if (!FThread)
        return;
    TKivo_AlbarixEngineThread* thread = FThread.get();
    platform::dispatcher::WaitPumping([thread] { return thread->TerminateHandled(); });
    FThread->Join();
}

void TKivo_AlbarixEngine::ThreadTerminated()
{
    FExporting = false;
    if (OnTerminate)
        OnTerminate(this);
}

void TKivo_AlbarixEngine::PreviewThreadTerminated()
{
    FExporting = false;
    if (OnPreviewTerminate)
        OnPreviewTerminate(this);
}

void TKivo_AlbarixEngine::UpdateTemplateList(const std::string& path)
{
    FTemplateList->Clear();
    // Files lying directly in the folder are no templates: every template has a folder. The
    // program's own video templates lie in "Video" at the top, and are video templates.
    for (const publishing::FolderEntry& entry : publishing::ListFolder(path))
        if (entry.isFolder)
            ScanTemplateFolder(entry.path, FolderType(entry.name, 0));
}

void TKivo_AlbarixEngine::ScanTemplateFolder(const std::string& folder, int type)
{
    ScanTemplates(*FTemplateList, folder, type, 0);
}

void TKivo_AlbarixEngine::SortBy(TKivo_BoxList* BoxList, TKivo_SORT_MODE mode)
{
    // One command in the history that holds the new order: the commands before it keep
    // addressing the pictures they changed, and one Undo puts the old order back.
    if (BoxList != nullptr && SortNodes(BoxList, mode, BoxList->SortCreaseOrder()))
        SetModified(true);
}

void TKivo_AlbarixEngine::SortByName(TKivo_BoxList* BoxList)
{
    SortBy(BoxList, KIVO_SORT_BY_NAME);
}

void TKivo_AlbarixEngine::SortByDate(TKivo_BoxList* BoxList)
{
    SortBy(BoxList, KIVO_SORT_BY_DATE);
}

void TKivo_AlbarixEngine::SortByRange(TKivo_BoxList* BoxList)
{
    SortBy(BoxList, KIVO_SORT_BY_RANGE);
}

void TKivo_AlbarixEngine::SortByType(TKivo_BoxList* BoxList)
{
    SortBy(BoxList, KIVO_SORT_BY_TYPE);
}

void TKivo_AlbarixEngine::SortBySize(TKivo_BoxList* BoxList)
{
    SortBy(BoxList, KIVO_SORT_BY_SIZE);
}

TKivo_Node* TKivo_AlbarixEngine::GetAlbum(const std::string& AlbumName, bool recursive) const
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr || project->Count() == 0)
        return nullptr;
    // A clip keeps its children in its group.
    return FindAlbumByName(project->Clip(0)->Group(), AlbumName, recursive);
}

void TKivo_AlbarixEngine::GenFileList(const std::string& path, std::vector<std::string>& fl) const
{
    for (const publishing::FolderEntry& entry : publishing::ListFolder(path))
        if (entry.isFile)
            fl.push_back(entry.path);
}

void TKivo_AlbarixEngine::SetModified(bool value)
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return;
    if (auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()))
        properties->SetModified(value);
}

bool TKivo_AlbarixEngine::GetModified() const
{
    TKivo_Project* project = BindedProject();
    if (project == nullptr)
        return false;
    const auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties());
    return properties != nullptr && properties->Modified();
}
