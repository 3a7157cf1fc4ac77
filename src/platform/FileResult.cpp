#include "FileResult.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

FileCode CodeOf(int error, FileCode fallback)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileCode::NotFound;
    case EACCES:
    case EPERM:
        return FileCode::AccessDenied;
    case EROFS:
        return FileCode::ReadOnly;
    case EISDIR:
        return FileCode::NotRegularFile;
    case EFBIG:
        return FileCode::TooLarge;
    case ENOMEM:
        return FileCode::OutOfMemory;
    default:
        return fallback;
    }
}

} // namespace

FileResult FileResult::Failure(FileCode code, std::string_view path, std::string_view cause)
{
    FileResult result;
    result.code = code;
    result.message.reserve(path.size() + cause.size() + 2);
    result.message.append(path).append(": ").append(cause);
    return result;
}

FileResult FileResult::FromErrno(
    int error, FileCode fallback, std::string_view path, std::string_view action)
{
    FileResult result = Failure(
        CodeOf(error, fallback), path, std::string(action) + " (" + std::strerror(error) + ")");
    result.systemError = error;
    return result;
}

const char* FileCodeName(FileCode code)
{
    switch (code) {
    case FileCode::Ok:
        return "Ok";
    case FileCode::NotFound:
        return "NotFound";
    case FileCode::AccessDenied:
        return "AccessDenied";
    case FileCode::ReadOnly:
        return "ReadOnly";
    case FileCode::NotRegularFile:
        return "NotRegularFile";
    case FileCode::TooLarge:
        return "TooLarge";
    case FileCode::ReadError:
        return "ReadError";
    case FileCode::WriteError:
        return "WriteError";
    case FileCode::BadFormat:
        return "BadFormat";
    case FileCode::Unsupported:
        return "Unsupported";
    case FileCode::OutOfMemory:
        return "OutOfMemory";
    }
    return "?";
}

} // namespace platform
