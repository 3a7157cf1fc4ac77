/*
 * Turns the first command-line argument into a call of one harness function. A constant table ties
 * each name to its function and its usage text, so the lookup and the help both read the same
 * rows. The matched function runs between AlbarixInit and AlbarixDone, and its return value
 * becomes the exit code. A missing or unknown name prints the usage and starts nothing.
 */
#include <cstdio>
#include <cstring>

#include "AlbarixStartup.h"
#include "harness.h"

namespace {

struct Subcommand {
    const char* name;
    // Receives only the arguments after the subcommand's name, so its argv[0] is the first real
    // argument and argc may be 0.
    int (*run)(int argc, char** argv);
    const char* usage;
};

// One row per subcommand, in the order the usage text lists them.
constexpr Subcommand kSubcommands[] = {
    { "version", HarnessVersion, "version                 the version read from this file" },
    { "log", HarnessLog,
        "log [--abort] [ARGS]    logs from several threads as the program does, ends or aborts" },
    { "nodes-roundtrip", HarnessNodesRoundtrip,
        "nodes-roundtrip IN OUT  reads a node file and writes it back" },
    { "meta", HarnessMeta,
        "meta FILE               the metadata of a JPEG file, one \"name: value\" per line" },
    { "load", HarnessLoad,
        "load FILE               loads a picture: result code, size, metadata parts delivered" },
    { "jpeg", HarnessJpeg,
        "jpeg IN OUT QUALITY     re-encodes a picture as a published one, keeping its metadata" },
    { "thumb", HarnessThumb,
        "thumb FILE              builds or reads the picture's cached thumbnail: path and size" },
    { "scale", HarnessScale,
        "scale IN OUT SCALER WxH resizes a picture with a scaler (name or index) of the table" },
    { "render-scene", HarnessRenderScene,
        "render-scene FILE OUT.png W H  renders a node file's scene headless into a PNG" },
    { "render-album", HarnessRenderAlbum,
        "render-album PROJECT OUT.png W H [--panel [--screenshot SHOT.png]]  draws a project's "
        "first album into a PNG, headless or through the thumbnail grid's panel" },
    { "project", HarnessProject,
        "project new OUT | roundtrip IN OUT | albums OUT ALBUMS PICTURES FILE  writes a new "
        "project / opens one and saves it / writes a large album project" },
    { "picture", HarnessPublishPicture,
        "picture IN OUTDIR [--box WxH] [--thumb WxH] [--rotation R] [--bw]  publishes a picture "
        "into a folder" },
    { "publish", HarnessPublish,
        "publish PROJECT [--preview] [--runs N]  publishes (or previews) a project N times" },
    { "options", HarnessOptions,
        "options dump | save-defaults  the stored option tree / stores a fresh one" },
    { "screenshot", HarnessScreenshot,
        "screenshot OUT.png       grabs the X screen of DISPLAY into a PNG" },
    { "handover-notify", HarnessHandoverNotify,
        "handover-notify         tells the running instance that the hand-over file changed" },
};

// Returns 2 so that main can pass it on as the exit code, which keeps a wrong command line apart
// from a failure reported as 1.
int Usage()
{
    std::fprintf(stderr, "usage: albarix-harness SUBCOMMAND [ARGS]\n");
    for (const Subcommand& s : kSubcommands)
        std::fprintf(stderr, "  %s\n", s.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    for (const Subcommand& s : kSubcommands)
        if (std::strcmp(argv[1], s.name) == 0) {
            AlbarixInit();
            // The program's name and the subcommand's name are dropped: "albarix-harness meta
            // a.jpg" has argc 3, so the function gets argc 1 and argv[0] "a.jpg".
            const int result = s.run(argc - 2, argv + 2);
            // Reached only when the function returns; a subcommand that aborts, as log --abort
            // does, skips it.
            AlbarixDone();
            return result;
        }
    std::fprintf(stderr, "albarix-harness: unknown subcommand '%s'\n", argv[1]);
    return Usage();
}
