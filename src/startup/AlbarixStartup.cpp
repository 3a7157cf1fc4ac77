#include "AlbarixStartup.h"

#include <memory>
#include <mutex>

#include "AlbumsInCodeTexts.h"
#include "C_NetUpdater.h"
#include "Dispatcher.h"
#include "File.h"
#include "HostingService.h"
#include "HttpGet.h"
#include "ImagingInCodeTexts.h"
#include "QtPlatform.h"
#include "Registry.h"
#include "SttFramework.h"
#include "U_AlbarixData.h"
#include "U_CanonLoader.h"
#include "U_ColorConverters.h"
#include "U_CpuFeatures.h"
#include "U_GDIPLoader.h"
#include "U_IEMLoader.h"
#include "U_IJL2Loader.h"
#include "U_ImageLoader.h"
#include "U_IppResize.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_LineRoutines.h"
#include "U_Localiser.h"
#include "U_LogComponent.h"
#include "U_PlaceholderTextQt.h"
#include "U_StdLoader.h"
#include "U_SysUtils.h"
#include "U_TeskBitmapFilters.h"
#include "U_TeskMP.h"
#include "U_TeskResampler.h"
#include "U_TeskResamplersLowLevel.h"
#include "U_TeskScaler.h"
#include "U_UniFile.h"
#include "UiInCodeTexts.h"

namespace {

std::mutex gStartupMutex; // held for a whole AlbarixInit or AlbarixDone; any thread
bool gStarted = false; // guarded by gStartupMutex

// A process killed while it replaced one of our files left a temporary file beside it, which
// nothing else would ever remove: the settings store's folder and the log's folder are swept.
void SweepOurFolders()
{
    const std::string folders[] = {
        platform::ParentFolder(platform::RegistryHivePath(platform::RegRoot::HKCU)),
        ProgramLogFolder(),
    };
    for (const std::string& folder : folders)
        if (!folder.empty())
            platform::SweepStaleTemporaries(folder);
}

} // namespace

// Every module's start step belongs here and nowhere else: a later module adds its line at its
// place in this order (its end step, if any, in AlbarixDone in reverse order). The steps run
// before any worker thread of ours exists, so what they fill is read without locks afterwards.
void AlbarixInit()
{
    std::lock_guard lock(gStartupMutex);
    if (gStarted)
        return;
    // Calls queued for the main thread are run by this thread from now on.
    platform::dispatcher::SetMainThread();
    // With a QApplication running (the program, the window tests): questions through Qt
    // dialogs, the queue above pumped by the Qt loop, waits that keep the windows painting.
    qtplatform::InstallQtPlatform();
    // File and system helpers: code pages, the system's description.
    UniFileInit();
    SysUtilsInit();
    SweepOurFolders();
    // The HTTP client library, before any thread of ours may make a request.
    net::NetInit();
    // Imaging: processor features, then the routine tables chosen for them (pixel lines, the
    // colour converters, the resampler's line filters), then the pool, then the resampler's
    // dispatch slot.
    InitCpuFeatures();
    InitLineRoutines();
    InitColorConverters();
    InitLineFilters();
    InitDefaultMP();
    InitResampler();
    LoadScalerLibraries();
    // Picture loading: the JPEG library, the settings, then the loaders in priority order (the
    // reduced-scale JPEG loader first). The list is frozen
    // from here on; every thread reads it without a lock. The placeholder's text is drawn by Qt.
    LoadJpegCodecLibrary();
    ImageLoadersInit();
    RegisterImageLoader(std::make_unique<TTeskIJL2Loader>(), false);
    RegisterImageLoader(std::make_unique<TTeskGDIPLoader>(), true);
    RegisterImageLoader(std::make_unique<TTeskCanonLoader>(), false);
    RegisterImageLoader(std::make_unique<TTeskiemLoader>(), false);
    RegisterImageLoader(std::make_unique<TTeskStdLoader>(), false);
    // The imaging pack's catch-all reader, then the Canon raw SDK.
    TeskiemLoaderInit();
    CanonLoaderInit();
    qtview::InstallPlaceholderTextDrawer();
    // The vendor correction plug-ins, then the resize runtime's thread count and the direct
    // resize binding.
    InitBitmapFilters();
    InitIppResize(4);
    // The engine's adapter object and log, its node-type registry and its own node types.
    KivoConfigInit();
    KivoNodeInfosInit();
    LoadKivoNodeIcons();
    RegisterBaseNodeTypes();
    // The engine's texture settings, then the photo grid's shared wait and invalid pictures.
    TextureThumbSizeInit();
    PhotoBoxListInit();
    // The icons of the album and option node types.
    LoadAlbumNodeIcons();
    // The subtitle library's private fonts and tag prototypes, the convolution routines.
    SttFrameworkInit();
    // The album hosting service's FTP host and root folder (asks its site when one is set).
    hosting::HostingInit();
    // The application option data with its defaults (the main window loads the stored options).
    AlbarixDataInit();
    // The English texts of the libraries, which the program's localiser carries as its
    // catalogue; its own start-up waits for the application's first activation.
    localisation::RegisterInCodeTexts(logsys::InCodeTexts());
    localisation::RegisterInCodeTexts(localisation::OwnInCodeTexts());
    localisation::RegisterInCodeTexts(qtplatform::InCodeTexts());
    localisation::RegisterInCodeTexts(updater::InCodeTexts());
    localisation::RegisterInCodeTexts(imaging::InCodeTexts());
    localisation::RegisterInCodeTexts(albums::InCodeTexts());
    localisation::RegisterInCodeTexts(uikit::InCodeTexts());
    gStarted = true;
}

void AlbarixDone()
{
    std::lock_guard lock(gStartupMutex);
    if (!gStarted)
        return;
    localisation::ClearInCodeTexts();
    AlbarixDataDone();
    hosting::HostingDone();
    SttFrameworkDone();
    PhotoBoxListDone();
    FreeAlbumNodeIcons();
    KivoNodeInfosDone();
    FreeKivoNodeIcons();
    KivoConfigDone();
    DoneIppResize();
    DoneBitmapFilters();
    CanonLoaderDone();
    TeskiemLoaderDone();
    ImageLoadersDone();
    UnloadJpegCodecLibrary();
    UnloadScalerLibraries();
    DoneDefaultMP();
    DoneLineFilters();
    DoneColorConverters();
    net::NetDone();
    SysUtilsDone();
    UniFileDone();
    qtplatform::RemoveQtPlatform();
    gStarted = false;
}
