// JPEG 2000 through OpenJPEG, from memory: JP2 files and bare codestreams. One codec object
// per call; OpenJPEG's messages go to the call's own record. Grey, grey and alpha, RGB and
// RGBA pictures of any precision are scaled to 8 bits; components that are subsampled are
// spread over the pixels they cover.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

// Decodes JPEG 2000 by giving OpenJPEG a stream whose read, skip and seek callbacks move a
// position within the caller's bytes. Both the size query and the full decode check the signature,
// then open the codec and read the header; the decode goes on to validate sizes and components
// before sampling pixels. The source also collects the first error text, which is joined to the
// failure message. Codec and stream hold pointers to the source, so it is declared before the
// guard and outlives it.
struct J2kSource {
    std::string_view data;
    std::size_t pos = 0;
    char message[200] = {};
};

// At the end of the data it must return -1, OpenJPEG's end-of-stream mark, and not 0. Otherwise it
// may return fewer bytes than asked.
OPJ_SIZE_T SrcRead(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<J2kSource*>(user);
    if (s->pos >= s->data.size())
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(size, s->data.size() - s->pos);
    std::memcpy(buffer, s->data.data() + s->pos, n);
    s->pos += n;
    return n;
}

// Relative and forward only. A skip past the end fails without moving the position.
OPJ_OFF_T SrcSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<J2kSource*>(user);
    if (n < 0 || std::uint64_t(n) > s->data.size() - s->pos)
        return -1;
    s->pos += std::size_t(n);
    return n;
}

// The offset is absolute, and one equal to the data's length is allowed: the next read then
// reports the end.
OPJ_BOOL SrcSeek(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<J2kSource*>(user);
    if (n < 0 || std::uint64_t(n) > s->data.size())
        return OPJ_FALSE;
    s->pos = std::size_t(n);
    return OPJ_TRUE;
}

void OnError(const char* text, void* user)
{
    auto* s = static_cast<J2kSource*>(user);
    // Only the first message is kept, as later ones tend to follow from it. Copying one byte less
    // than the zero-filled array holds keeps the text terminated.
    if (s->message[0] == '\0')
        std::strncpy(s->message, text, sizeof s->message - 1);
}

void OnNothing(const char*, void*) { }

struct J2kGuard {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    // Members start as null and are filled one at a time, so an open that stops halfway releases
    // just what it had created.
    ~J2kGuard()
    {
        if (image != nullptr)
            opj_image_destroy(image);
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
    }
};

bool IsJp2File(std::string_view d)
{
    // The length is given explicitly because the signature begins with zero bytes, at which a
    // plain literal would end. Shorter data simply compares unequal.
    return d.substr(0, 12) == std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12);
}

// Opens the data and reads its header into guard.image; the cause in source.message.
bool OpenJ2k(J2kSource& source, J2kGuard& g)
{
    g.codec = opj_create_decompress(IsJp2File(source.data) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (g.codec == nullptr)
        return false;
    // Installed before the decoder is set up, so that errors from setup and header reading are
    // recorded too.
    opj_set_error_handler(g.codec, OnError, &source);
    opj_set_warning_handler(g.codec, OnNothing, nullptr);
    opj_set_info_handler(g.codec, OnNothing, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(g.codec, &parameters))
        return false;
    g.stream = opj_stream_default_create(OPJ_TRUE);
    if (g.stream == nullptr)
        return false;
    // No free function is passed, since the source belongs to the caller.
    opj_stream_set_user_data(g.stream, &source, nullptr);
    opj_stream_set_user_data_length(g.stream, source.data.size());
    opj_stream_set_read_function(g.stream, SrcRead);
    opj_stream_set_skip_function(g.stream, SrcSkip);
    opj_stream_set_seek_function(g.stream, SrcSeek);
    return opj_read_header(g.stream, g.codec, &g.image) && g.image != nullptr;
}

// Always returns false, so callers can report and leave in one statement.
bool Fail(std::string& error, const J2kSource& source, const char* cause)
{
    error = source.message[0] != '\0' ? std::string(cause) + ": " + source.message : cause;
    return false;
}

// A component's sample at picture pixel (x, y), scaled to 8 bits.
unsigned Sample(const opj_image_comp_t& c, std::uint32_t x, std::uint32_t y)
{
    // Needs dx, dy, w and h to be non-zero, which DecodeJpeg2000 checks first. With dx 2, pixels 4
    // and 5 both read sample 2; the min keeps the index within the component.
    const std::uint32_t cx = std::min(x / c.dx, c.w - 1), cy = std::min(y / c.dy, c.h - 1);
    std::int64_t v = c.data[std::size_t(cy) * c.w + cx];
    // Signed samples are shifted to start at zero: at 8 bits, -128 becomes 0 and 127 becomes 255.
    if (c.sgnd)
        v += std::int64_t { 1 } << (c.prec - 1);
    // At 12 bits `top` is 4095, so 2048 gives 2048 * 255 / 4095 = 127; at 1 bit, 1 gives 255. A
    // precision of 0 would divide by zero.
    const std::int64_t top = (std::int64_t { 1 } << c.prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    return static_cast<unsigned>(v * 255 / top);
}

} // namespace

bool IsJpeg2000(std::string_view d)
{
    return IsJp2File(d) || d.substr(0, 4) == "\xFF\x4F\xFF\x51";
}

bool ReadJpeg2000Size(std::string_view data, int& width, int& height)
{
    if (!IsJpeg2000(data))
        return false;
    J2kSource source { data };
    J2kGuard g;
    if (!OpenJ2k(source, g))
        return false;
    // The picture is the area between two corners of the reference grid, so x0 16 and x1 116 mean
    // a width of 100.
    width = static_cast<int>(g.image->x1 - g.image->x0);
    height = static_cast<int>(g.image->y1 - g.image->y0);
    return width > 0 && height > 0;
}

bool DecodeJpeg2000(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    if (!IsJpeg2000(data)) {
        error = "not a JPEG 2000 picture";
        return false;
    }
    J2kSource source { data };
    J2kGuard g;
    if (!OpenJ2k(source, g))
        return Fail(error, source, "the JPEG 2000 header is damaged");
    const std::int64_t w = std::int64_t(g.image->x1) - g.image->x0;
    const std::int64_t h = std::int64_t(g.image->y1) - g.image->y0;
    // Tested on the header alone, before opj_decode allocates and unpacks the samples.
    if (g.image->x1 < g.image->x0 || g.image->y1 < g.image->y0 || !PlausibleSize(w, h, data.size()))
        return Fail(error, source, "the picture size is damaged or too large");
    if (g.image->numcomps < 1)
        return Fail(error, source, "the JPEG 2000 picture has no components");
    if (!opj_decode(g.codec, g.stream, g.image) || !opj_end_decompress(g.codec, g.stream))
        return Fail(error, source, "the JPEG 2000 picture is damaged");
    // Components past the fourth are ignored.
    const unsigned n = std::min(g.image->numcomps, 4u);
    for (unsigned i = 0; i < n; ++i) {
        const opj_image_comp_t& c = g.image->comps[i];
        // Each component must span the picture after spreading: a width of 101 with dx 2 needs 51
        // samples, as 50 * 2 = 100 falls short. The precision limits keep the shifts in Sample
        // valid.
        if (c.data == nullptr || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec < 1
            || c.prec > 31 || std::uint64_t(c.w) * c.dx < std::uint64_t(w)
            || std::uint64_t(c.h) * c.dy < std::uint64_t(h))
            return Fail(error, source, "a JPEG 2000 component does not cover the picture");
    }
    // Samples are copied straight into red, green and blue with no conversion, so spaces that
    // would need one are refused.
    if (g.image->color_space == OPJ_CLRSPC_SYCC || g.image->color_space == OPJ_CLRSPC_CMYK
        || g.image->color_space == OPJ_CLRSPC_EYCC)
        return Fail(error, source, "this JPEG 2000 colour space is not read");
    TBitmap32 out;
    if (!out.SetSize(static_cast<int>(w), static_cast<int>(h)))
        return Fail(error, source, "not enough memory for the picture");
    const opj_image_comp_t* c = g.image->comps;
    // The count alone decides the layout: 1 is grey, 2 grey and alpha, 3 RGB, 4 RGBA. Alpha is the
    // last component used.
    const bool colour = n >= 3;
    const bool alpha = n == 2 || n == 4;
    for (std::uint32_t y = 0; y < h; ++y) {
        TColor32* line = out.ScanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned r = Sample(c[0], x, y);
            const unsigned gr = colour ? Sample(c[1], x, y) : r;
            const unsigned b = colour ? Sample(c[2], x, y) : r;
            const unsigned a = alpha ? Sample(c[n - 1], x, y) : 255;
            line[x] = (TColor32 { a } << 24) | (r << 16) | (gr << 8) | b;
        }
    }
    // The caller's bitmap is assigned only once the whole picture has been built.
    if (!bitmap.Assign(out))
        return Fail(error, source, "not enough memory for the picture");
    return true;
}

} // namespace codec
