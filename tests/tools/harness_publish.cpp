// `picture IN OUTDIR [--box WxH] [--thumb WxH] [--rotation R] [--bw]`: publishes one picture
// into a local folder the way an album does, through a local exporter and its workers: the
// fitted picture with its metadata to OUTDIR/images/NAME.jpg and its thumbnail without
// metadata to OUTDIR/thumbs/NAME.jpg (no thumbnail with --thumb 0x0).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "U_AlbarixExporterPhoto.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_UniFile.h"
#include "harness.h"

namespace {

// Reads "1024x768": the first strtol stops at the x, the second starts behind it and must end at
// the terminator. The outputs are set only after both numbers pass, so a rejected text leaves the
// caller's values alone. Zero is accepted, because 0x0 is how a thumbnail is switched off.
bool ParseSize(const char* text, int& w, int& h)
{
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* rest = end + 1;
    const long b = std::strtol(rest, &end, 10);
    if (end == rest || *end != 0 || a < 0 || b < 0 || a > 20000 || b > 20000)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Returns the exit code for bad arguments, so a caller can return the call itself.
int Usage()
{
    std::fprintf(stderr,
        "usage: albarix-harness picture IN OUTDIR [--box WxH] [--thumb WxH] [--rotation R] "
        "[--bw]\n");
    return 2;
}

} // namespace

int HarnessPublishPicture(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    int boxW = 1024, boxH = 768, thumbW = 64, thumbH = 64, rotation = 0;
    bool bw = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // The switch without a value is tested first; the options below it need a following
        // argument, which the second test ensures. A size that does not parse matches no branch
        // and ends in the usage text.
        if (option == "--bw")
            bw = true;
        else if (i + 1 >= argc)
            return Usage();
        else if (option == "--box" && ParseSize(argv[i + 1], boxW, boxH))
            ++i;
        else if (option == "--thumb" && ParseSize(argv[i + 1], thumbW, thumbH))
            ++i;
        else if (option == "--rotation") {
            char* end = nullptr;
            rotation = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (*end != 0)
                return Usage();
        } else
            return Usage();
    }
    const std::string name = UniExtractFileBaseName(argv[0]) + ".jpg";
    auto photo = New<TKivo_PhotoBoxList>();
    photo->SetFileName(argv[0]);
    photo->SetRotation(rotation);
    photo->SetBlackWhite(bw);
    // The checker and the flag are declared outside the block because the exporter is given the
    // checker's address and its error callback writes the flag; both are read after the exporter
    // is destroyed.
    TKivo_Checker checker;
    bool failed = false;
    {
        TAlbarixLocalExporter exporter;
        exporter.Folder = argv[1];
        exporter.FOnError = [&failed](const std::string& text, int) {
            std::fprintf(stderr, "albarix-harness: %s\n", text.c_str());
            failed = true;
        };
        exporter.NPPublishPhoto(*photo, &checker, boxW, boxH, "images/" + name, thumbW, thumbH,
            "thumbs/" + name, 90, -1);
        // The picture is handed over before the start, and Success is asked only after the wait,
        // when the workers are done. An error raised through the callback counts as a failure even
        // if Success returns true.
        exporter.NPStart(2);
        exporter.WaitForWorkers();
        failed = failed || !exporter.Success();
    }
    // Entries still in the checker also make the run a failure, so they are listed before the
    // verdict.
    for (const std::string& pending : checker.List[checker.Mode])
        std::printf("pending: %s\n", pending.c_str());
    if (failed || !checker.Empty()) {
        std::fprintf(stderr, "albarix-harness: %s: not published\n", argv[0]);
        return 1;
    }
    std::printf("large: %s/images/%s\n", argv[1], name.c_str());
    if (thumbW > 0 || thumbH > 0)
        std::printf("thumb: %s/thumbs/%s\n", argv[1], name.c_str());
    return 0;
}
