/*
 * Holds, in one constant table, the English texts of the publishing log messages and hands them
 * out through a single function. The table does not feed the code that logs: the run thread, for
 * one, spells out "publication stopped: %s" itself, and the compiler does not tie the two copies
 * together. A text reworded in one place therefore has to be reworded in the other, down to its
 * spaces, quotes and placeholders.
 */
#include "AlbumsInCodeTexts.h"

namespace albums {

// Entries are templates, listed with %s and %d unfilled, because the values are known only during
// a run. The skipped-picture warning needs two entries since the engine picks its wording by
// count: one name uses the "1 picture" text, while three names a, b and c give "3 pictures could
// not be read and were skipped: a, b, c". An entry written over two source lines is still one
// text, as the compiler joins adjacent literals; the space before the break, as in "choose a
// folder in ", keeps the words apart.
localisation::InCodeTexts InCodeTexts()
{
    // Every text below is logged by the publishing units as it stands here.
    static constexpr localisation::InCodeText kTexts[] = {
        // the publication engine and its run
        { "----- Publication start -----", 1, "log" },
        { "----- Publication end -----", 1, "log" },
        { "photo album successfully uploaded.", 1, "log" },
        { "don't forget to unlock your firewall for this program", 1, "log" },
        { "publication stopped: %s", 1, "log" },
        { "publication stopped by an unknown error", 1, "log" },
        { "end of publication: %s", 1, "log" },
        { "end of publication: unknown error", 1, "log" },
        // the exporters and their workers
        { "Connected to %s", 1, "log" },
        { "Thread %d connected to %s", 1, "log" },
        { "Creating directory: %s", 1, "log" },
        { "File exported: %s", 1, "log" },
        { "File deleted: %s", 1, "log" },
        { "Directory \"%s\" created", 1, "log" },
        { "File \"%s\" deleted", 1, "log" },
        // what stops a target, in its log record and its error box
        { "The target \"%s\" has no local folder: choose one in its settings", 1, "log" },
        { "The local folder \"%s\" of the target \"%s\" is not a full path: choose a folder in "
          "its settings",
            1, "log" },
        { "The albums %s would all be published into the folder \"%s\", each replacing the files "
          "of the one before: give each album a folder of its own",
            1, "log" },
        { "The publication of \"%s\" stopped before every album was queued", 1, "log" },
        { "The album \"%s\" cannot be protected (visitor \"%s\"): %s", 1, "log" },
        { "Invalid destination path : '%s'", 1, "log" },
        { "Error Copying file : %s", 1, "log" },
        { "Error Copying file : %s (%s)", 1, "log" },
        { "Can't create folder : %s", 1, "log" },
        { "Can't write file : %s", 1, "log" },
        { "Error converting file : %s (%s)", 1, "log" },
        { "Error publishing : %s", 1, "log" },
        { "Error publishing : unknown error", 1, "log" },
        { "FTP connection error : Invalid Host, Port, Login or Password", 1, "log" },
        // pictures and videos on their way
        { "Can't encode picture : '%s'", 1, "log" },
        { "Can't scale picture : '%s'", 1, "log" },
        { "Picture not decoded : '%s' %s", 1, "log" },
        { "Picture not published : '%s'", 1, "log" },
        { "1 picture could not be read and was skipped: %s", 1, "log" },
        { "%d pictures could not be read and were skipped: %s", 1, "log" },
        { "The album \"%s\" is published without its visitor protection: only the hosting "
          "service can protect an album",
            1, "log" },
        { "The preview picture of \"%s\" was not encoded", 1, "log" },
        { "The album \"%s\" is published without its page: its template \"%s\" has no "
          "\"index.html\"",
            1, "log" },
        { "Cannot run %s : %s", 1, "log" },
        { "Stopped %s : no answer in time", 1, "log" },
        { "Video duration unknown : %s", 1, "log" },
        // the hosting service, the stored passwords and the options
        { "Hosting service: GET %s failed: %s", 1, "log" },
        { "Hosting service: GET %s answered %d %s", 1, "log" },
        { "Hosting service: the answer to %s is not one line of text", 1, "log" },
        { "Stored passwords: %s", 1, "log" },
        { "The options were not saved: %s", 1, "log" },
        { "The options were not saved: the settings file cannot be written", 1, "log" },
        // project and node files
        { "The file \"%s\" held %d texts that are not valid UTF-8: each invalid sequence now "
          "reads as U+FFFD",
            1, "log" },
    };
    // The table is static, so it outlives this call and a result that refers to its entries stays
    // valid. Its length is taken from the initialiser, so a new entry needs no count changed
    // elsewhere in this function.
    return kTexts;
}

} // namespace albums
