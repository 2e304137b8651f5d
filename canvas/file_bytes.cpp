// WriteFileBytes (canvas/vector.h): the vector pictures written the way
// WritePng writes (png.cpp): beside the target under a name made anew, then
// renamed over it.
#include <cstdio>

#include "canvas/vector.h"

#ifdef _WIN32
#include "canvas/windows_api.h"
#endif

namespace lumvex::canvas {

#ifdef _WIN32
// The C library's narrow names are the ANSI code page here: the file is made
// and renamed through the wide calls.
bool WriteFileBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes)
{
    if (target.empty())
        return false;
    const std::wstring name = target.wstring();
    const std::wstring temp = name + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && DeleteFileW(temp.c_str()))
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    ok = CloseHandle(file) && ok;
    if (ok)
        ok = MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}
#else
bool WriteFileBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes)
{
    if (target.empty())
        return false;
    // Made anew ("x"): were a link waiting under the temporary name, the
    // picture would go wherever it points.
    const std::string temp = target.string() + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wbx");
    if (!file && std::remove(temp.c_str()) == 0)
        file = std::fopen(temp.c_str(), "wbx");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}
#endif

}  // namespace lumvex::canvas
