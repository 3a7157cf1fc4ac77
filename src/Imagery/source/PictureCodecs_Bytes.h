// A bounded cursor over a file held in memory, for the readers of the simple formats. Every
// read checks what is left; a read past the end returns 0 and sets `failed`, so a reader can
// run its header through and test once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace codec {

class TByteCursor {
public:
    explicit TByteCursor(std::string_view data, std::size_t pos = 0)
        : data_(data)
        , pos_(pos <= data.size() ? pos : data.size())
        , failed_(pos > data.size())
    {
    }

    std::size_t Pos() const { return pos_; }
    std::size_t Left() const { return data_.size() - pos_; }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return pos_ >= data_.size(); }

    std::uint8_t U8()
    {
        if (pos_ >= data_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::uint16_t U16LE()
    {
        const unsigned lo = U8();
        return static_cast<std::uint16_t>(lo | (unsigned { U8() } << 8));
    }
    std::uint16_t U16BE()
    {
        const unsigned hi = U8();
        return static_cast<std::uint16_t>((hi << 8) | U8());
    }
    std::uint32_t U32BE()
    {
        const std::uint32_t hi = U16BE();
        return (hi << 16) | U16BE();
    }
    std::uint64_t U64BE()
    {
        const std::uint64_t hi = U32BE();
        return (hi << 32) | U32BE();
    }
    // Moves on by n bytes; false (and failed) when fewer are left.
    bool Skip(std::uint64_t n)
    {
        if (n > Left()) {
            pos_ = data_.size();
            failed_ = true;
            return false;
        }
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    // The next n bytes; empty (and failed) when fewer are left.
    std::string_view Take(std::uint64_t n)
    {
        if (n > Left()) {
            failed_ = true;
            pos_ = data_.size();
            return {};
        }
        std::string_view out = data_.substr(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return out;
    }

private:
    std::string_view data_;
    std::size_t pos_;
    bool failed_;
};

} // namespace codec
