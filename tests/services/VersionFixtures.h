// Version-data fixtures built byte by byte: a minimal ELF file with chosen sections, and
// version data in the layout the build embeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A minimal ELF file holding the named sections, built here byte by byte.
inline std::string MakeElf(
    bool is64, bool bigEndian, const std::vector<std::pair<std::string, std::string>>& sections)
{
    // Writes the low `bytes` bytes of v at `at`, growing the string if needed. 0x0102 in two bytes
    // is stored as 02 01, or 01 02 when bigEndian.
    const auto put = [&](std::string& out, size_t at, std::uint64_t v, int bytes) {
        if (out.size() < at + bytes)
            out.resize(at + bytes);
        for (int i = 0; i < bytes; ++i)
            out[at + (bigEndian ? bytes - 1 - i : i)] = static_cast<char>(v >> (8 * i));
    };
    const size_t ehsize = is64 ? 64 : 52, shsize = is64 ? 64 : 40;
    // The table opens with a zero byte so that name offset 0, which the null section carries,
    // reads as an empty name.
    std::string names(1, '\0');
    std::vector<size_t> nameAt;
    for (const auto& s : sections) {
        nameAt.push_back(names.size());
        names += s.first + '\0';
    }
    const size_t shstrName = names.size();
    names += std::string(".shstrtab") + '\0';
    std::string file(ehsize, '\0');
    // The literal is split because \x would otherwise take the E of ELF as another hex digit.
    std::memcpy(file.data(),
        "\x7F"
        "ELF",
        4);
    file[4] = is64 ? 2 : 1;
    file[5] = bigEndian ? 2 : 1;
    file[6] = 1;
    std::vector<size_t> dataAt;
    for (const auto& s : sections) {
        dataAt.push_back(file.size());
        file += s.second;
    }
    const size_t namesAt = file.size();
    file += names;
    const size_t shoff = file.size();
    const size_t count = sections.size() + 2; // the null section, ours, the name table
    // resize fills with zeros, which is what the null section needs and what the header fields not
    // set below are left with.
    file.resize(shoff + count * shsize);
    const auto header
        = [&](size_t index, size_t name, std::uint32_t type, size_t offset, size_t size) {
              const size_t at = shoff + index * shsize;
              put(file, at, name, 4);
              put(file, at + 4, type, 4);
              put(file, at + (is64 ? 0x18 : 0x10), offset, is64 ? 8 : 4);
              put(file, at + (is64 ? 0x20 : 0x14), size, is64 ? 8 : 4);
          };
    // Index 0 stays the null section, so section i gets header i + 1; type 1 marks program data,
    // and 3 below a string table.
    for (size_t i = 0; i < sections.size(); ++i)
        header(i + 1, nameAt[i], 1, dataAt[i], sections[i].second.size());
    header(count - 1, shstrName, 3, namesAt, names.size());
    put(file, is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4);
    put(file, is64 ? 0x3A : 0x2E, shsize, 2);
    put(file, is64 ? 0x3C : 0x30, count, 2);
    put(file, is64 ? 0x3E : 0x32, count - 1, 2);
    return file;
}

// Version data in the layout the build embeds.
inline std::string MakeVersionData(bool bigEndian, std::uint32_t ms, std::uint32_t ls,
    const std::vector<std::pair<std::string, std::string>>& strings, std::uint32_t translations = 1)
{
    std::string out = "ALBXVER1";
    const auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * (bigEndian ? 3 - i : i)));
    };
    // Laid out like the Windows VS_FIXEDFILEINFO: ms and ls appear twice, first as file version,
    // then as product version.
    for (std::uint32_t w : { 0xFEEF04BDu, 0x10000u, ms, ls, ms, ls, 0x3Fu, 0u, 0u, 1u, 0u, 0u, 0u })
        word(w);
    word(translations);
    for (std::uint32_t i = 0; i < translations; ++i)
        word(0x04B00407u + i); // German, Unicode
    // A key and its value each end in a zero byte; the extra one after the loop is an empty key
    // that ends the list.
    for (const auto& [k, v] : strings)
        out += k + '\0' + v + '\0';
    out += '\0';
    return out;
}

} // namespace
