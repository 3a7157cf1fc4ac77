#include "RegistryHive.h"

#include "StrUtils.h"

#include <cstdio>

namespace platform::hive {

std::string Fold(std::string_view text)
{
    return UpperCase(text);
}

std::optional<KeyPath> SplitKey(std::string_view key)
{
    KeyPath path;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        std::string_view part = key.substr(start, end - start);
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
        if (!part.empty())
            path.emplace_back(part);
        start = end + 1;
    }
    return path;
}

RegKey* CreateKey(RegKey& root, const KeyPath& path)
{
    RegKey* key = &root;
    for (const std::string& part : path)
        key = key->AddChild(part, Fold(part));
    return key;
}

namespace {

// ---- the file syntax ----------------------------------------------------------------------

// Quotes, backslashes and control characters are escaped so that any text stays on its line.
void AppendQuoted(std::string& out, std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void AppendKey(std::string& out, const RegKey& key, std::string& path)
{
    if (!path.empty() || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    static const char kHex[] = "0123456789abcdef";
    for (const RegValue& v : key.values) {
        if (v.name.empty())
            out += '@';
        else
            AppendQuoted(out, v.name);
        out += '=';
        switch (v.type) {
        case RegDataType::DWord: {
            char buf[20];
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.dword));
            out += buf;
            break;
        }
        case RegDataType::Binary:
            out += "hex:";
            for (size_t i = 0; i < v.binary.size(); ++i) {
                if (i > 0)
                    out += ',';
                out += kHex[v.binary[i] >> 4];
                out += kHex[v.binary[i] & 15];
            }
            break;
        default:
            AppendQuoted(out, v.text);
        }
        out += '\n';
    }
    if (!path.empty() || !key.values.empty())
        out += '\n';
    for (const auto& child : key.children) {
        const size_t mark = path.size();
        if (!path.empty())
            path += '\\';
        path += child->name;
        AppendKey(out, *child, path);
        path.resize(mark);
    }
}

} // namespace

std::string Serialise(const RegKey& root)
{
    std::string out = "; Albarix settings\n\n";
    std::string path;
    AppendKey(out, root, path);
    return out;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at line[pos] (pos on the opening quote); pos ends after the closing one.
std::optional<std::string> ParseQuoted(std::string_view line, size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string text;
    for (size_t i = pos + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            pos = i + 1;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= line.size())
            return std::nullopt;
        c = line[i];
        if (c == 'n') {
            text += '\n';
        } else if (c == 'r') {
            text += '\r';
        } else if (c == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0
            && HexDigit(line[i + 2]) >= 0) {
            text += static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
            i += 2;
        } else {
            text += c;
        }
    }
    return std::nullopt; // no closing quote: the line is damaged
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view data)
{
    std::vector<std::uint8_t> bytes;
    size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == ','))
            ++i;
        if (i >= data.size())
            break;
        if (i + 1 >= data.size() || HexDigit(data[i]) < 0 || HexDigit(data[i + 1]) < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(data[i]) * 16 + HexDigit(data[i + 1])));
        i += 2;
    }
    return bytes;
}

// One value line; false when the line is damaged (it is then skipped).
bool ParseValueLine(std::string_view line, RegKey& key)
{
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto quoted = ParseQuoted(line, pos);
        if (!quoted)
            return false;
        name = std::move(*quoted);
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string_view data = line.substr(pos + 1);
    RegValue parsed;
    if (!data.empty() && data[0] == '"') {
        size_t p = 0;
        auto text = ParseQuoted(data, p);
        if (!text)
            return false;
        parsed.type = RegDataType::String;
        parsed.text = std::move(*text);
    } else if (data.substr(0, 6) == "dword:") {
        std::string_view digits = data.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        std::uint32_t v = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0)
                return false;
            v = v * 16 + static_cast<std::uint32_t>(HexDigit(c));
        }
        parsed.type = RegDataType::DWord;
        parsed.dword = v;
    } else if (data.substr(0, 4) == "hex:") {
        auto bytes = ParseHex(data.substr(4));
        if (!bytes)
            return false;
        parsed.type = RegDataType::Binary;
        parsed.binary = std::move(*bytes);
    } else {
        return false;
    }
    const std::string folded = Fold(name);
    RegValue& v = key.SetValue(name, folded);
    parsed.name = v.name;
    parsed.folded = folded;
    v = std::move(parsed);
    return true;
}

} // namespace

// Reads what it can: damaged lines and values outside any key are skipped.
std::unique_ptr<RegKey> Parse(std::string_view text)
{
    auto root = std::make_unique<RegKey>();
    RegKey* current = nullptr;
    std::string pending; // a hex line continued with a trailing "\"
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!pending.empty()) { // a continuation of a long hex value
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            const bool more = !line.empty() && line.back() == '\\';
            pending.append(more ? line.substr(0, line.size() - 1) : line);
            if (!more) {
                if (current != nullptr)
                    ParseValueLine(pending, *current);
                pending.clear();
            }
            continue;
        }
        if (!line.empty() && line.back() == '\\' && line.find("=hex:") != std::string_view::npos) {
            pending.assign(line.substr(0, line.size() - 1));
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            current = nullptr;
            if (close == std::string_view::npos || close == 0)
                continue;
            auto path = SplitKey(line.substr(1, close - 1));
            if (path)
                current = CreateKey(*root, *path);
            continue;
        }
        if (current != nullptr && (line[0] == '"' || line[0] == '@'))
            ParseValueLine(line, *current);
    }
    return root;
}

} // namespace platform::hive
