// Version information of an executable. Our build embeds each executable's version data in an
// ELF section of its own (".albarix_version": fixed values, translations and a string table);
// TVersionInfo reads it from any file it is pointed at. A file without that section (or not an
// ELF file at all) has no version information: every value reads empty or 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fixed part of a file's version data.
struct TFixedFileInfo {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};

// The version data block of one file, read whole; queried by sub-block paths:
// "\" the fixed part, "\VarFileInfo\Translation" the translations,
// "\StringFileInfo\<language><code page>\<Name>" a string (names without regard to case).
class TVersionBlock {
public:
    // False when the file cannot be read or carries no valid version data.
    bool Load(const std::string& fileName);
    bool Loaded() const { return loaded_; }
    size_t Size() const { return size_; }
    std::optional<TFixedFileInfo> Fixed() const;
    // Each entry: language in the low, code page in the high 16 bits.
    const std::vector<std::uint32_t>& Translations() const { return translations_; }
    std::optional<std::string> QueryString(std::string_view subBlock) const;

private:
    bool loaded_ = false;
    size_t size_ = 0;
    TFixedFileInfo fixed_;
    std::vector<std::uint32_t> translations_;
    std::vector<std::pair<std::string, std::string>> strings_;
};

// The raw bytes of a named section of an ELF file; nothing when the file is not ELF, has no
// such section or its headers do not fit the file.
std::optional<std::vector<std::uint8_t>> ReadElfSection(
    const std::string& fileName, std::string_view sectionName);

// Up to four numbers of a version text packed 8.8.6.10 bits (major, minor, release, build).
std::int32_t VersionToInt(std::string_view text);
// A version text as a number: 1.2.3.4 gives 1.234, 2.5 gives 2.5; 0 when it cannot be read.
double VersionToFloat(std::string_view text);

class TCustomversion_Info {
public:
    // Points at the running program (and loads at once).
    TCustomversion_Info();
    virtual ~TCustomversion_Info();
    TCustomversion_Info(const TCustomversion_Info&) = delete;
    TCustomversion_Info& operator=(const TCustomversion_Info&) = delete;

    const std::string& FileName() const { return FFileName; }
    // Clears every value and loads the version data of the new file at once.
    void SetFileName(const std::string& value);
    // Points at the running program's file.
    void GetProcessInfos();
    // The string value of SubKey under the first translation; empty when missing.
    std::string GetInfoVersionSubKey(std::string_view subKey) const;
    bool InfoLoaded() const { return VInfoLoaded; }

    // Each of these loads the data first when it is not loaded yet.
    std::string Comments() const;
    std::string CompanyName() const;
    std::string FileDescription() const;
    double FileDate() const;
    std::uint32_t FileFlags() const;
    std::uint32_t FileFlagsMask() const;
    std::uint32_t FileMajorVersion() const;
    std::uint32_t FileMinorVersion() const;
    std::uint32_t FileOS() const;
    std::uint32_t FileType() const;
    std::uint32_t FileSubtype() const;
    std::string FileVersion() const;
    std::int64_t FileSize() const;
    double FileVersionFloat() const;
    std::int32_t FileVersionInt() const;
    std::string InternalName() const;
    int LanguageCount() const;
    std::string LanguageName() const;
    std::string LegalCopyright() const;
    std::string LegalTrademark() const;
    std::string OriginalFilename() const;
    std::uint32_t ProductMajorVersion() const;
    std::uint32_t ProductMinorVersion() const;
    std::string ProductName() const;
    std::string ProductVersion() const;
    double ProductVersionFloat() const;
    std::uint32_t TranslationValue() const;

protected:
    void ClearInfos() const;
    void LoadVersionInfo() const;
    void EnsureLoaded() const;

    // Filled on the first read after FileName changes; a load that ends early leaves
    // VInfoLoaded false, so the next read tries again.
    mutable std::int64_t FFileSize = 0;
    mutable std::string FComments, FCompanyName, FFileDescription;
    mutable double FFileDate = 0;
    mutable std::uint32_t FFileFlags = 0, FFileFlagsMask = 0;
    mutable std::uint32_t FFileMajorVersion = 0, FFileMinorVersion = 0;
    std::string FFileName;
    mutable std::uint32_t FFileOS = 0, FFileType = 0, FFileSubtype = 0;
    mutable std::string FFileVersion;
    mutable double FFileVersionFloat = 0;
    mutable std::string FInternalName;
    mutable int FLanguageCount = 0;
    mutable std::string FLanguageName, FLegalCopyright, FLegalTrademark, FOriginalFilename;
    mutable std::uint32_t FProductMajorVersion = 0, FProductMinorVersion = 0;
    mutable std::string FProductName, FProductVersion;
    mutable double FProductVersionFloat = 0;
    mutable std::uint32_t FTranslationValue = 0;
    mutable bool VInfoLoaded = false;
    mutable int VISize = 0;
    mutable TVersionBlock Data;
    mutable std::string BaseStr;
};

// Reads nothing until FileName is set or GetProcessInfos is called.
class TVersionInfo : public TCustomversion_Info {
public:
    TVersionInfo();
};
