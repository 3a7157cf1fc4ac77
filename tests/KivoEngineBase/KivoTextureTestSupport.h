// Shared ground of the bitmap and texture tests: a scratch folder, a GUI application for
// fonts (CTest runs the tests on the offscreen platform), small pictures written to files.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

namespace texture_test {

inline void StartGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tests_KivoEngineBase";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// 0xAARRGGBB from bytes.
constexpr std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

// A scratch folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char tmpl[] = "/tmp/albarix-textures-XXXXXX";
        if (::mkdtemp(tmpl))
            path_ = tmpl;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Writes the bitmap as a PNG file.
inline void WritePng(const TBitmap32& bitmap, const std::string& file)
{
    std::string bytes, error;
    ASSERT_TRUE(codec::EncodePng(bitmap, bytes, error)) << error;
    WriteBytes(file, bytes);
}

// A W x H bitmap whose left half is one colour and right half another.
inline void FillHalves(TBitmap32& bitmap, int W, int H, std::uint32_t left, std::uint32_t right)
{
    bitmap.SetSize(W, H);
    bitmap.FillRect(0, 0, W / 2, H, left);
    bitmap.FillRect(W / 2, 0, W, H, right);
}

} // namespace texture_test
