#include "SetupPackage.h"

#include <string>

namespace {

const char INSTALLED_FILE_LIST[] = "uninst.dat";

// One buffer size for names and for data chunks.
const DWORD BUFFER_SIZE = 4096;

// Reads exactly count bytes; false on a failed or short read.
bool ReadExact(HANDLE file, void* buffer, DWORD count)
{
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, NULL) && read == count;
}

bool ReadUInt32(HANDLE file, DWORD& value, DWORD& bytesRead)
{
    BYTE bytes[4];
    bytesRead = 0;
    if (!ReadFile(file, bytes, 4, &bytesRead, NULL) || bytesRead != 4)
        return false;
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Moves the package's read position forward by count bytes.
bool Skip(HANDLE file, DWORD count)
{
    LARGE_INTEGER distance;
    distance.QuadPart = count;
    return SetFilePointerEx(file, distance, NULL, FILE_CURRENT) != 0;
}

// Windows device names. A file of such a name, in any folder and with any
// extension, is the device: COM1 writes to the serial port, NUL swallows the
// data.
const char* const DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// True when the text (ANSI) is one character that Windows takes as a port's
// number after COM or LPT: a digit 0 to 9, or the superscript digit 1, 2 or 3
// (U+00B9, U+00B2, U+00B3; bytes 0xB9, 0xB2 and 0xB3 in Windows-1252), told
// by what the ANSI code page makes of the bytes.
bool IsPortNumber(const std::string& text)
{
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
        return true;
    WCHAR wide[2];
    if (text.empty() || text.size() > 4 ||
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide, 2) != 1)
        return false;
    return wide[0] == 0xB9 || wide[0] == 0xB2 || wide[0] == 0xB3;
}

// True when the component names a device: its part before the first dot,
// without trailing spaces, is a device name (or COM or LPT and a port's
// number), in any case.
bool IsDeviceName(const std::string& component)
{
    std::string stem = UpperCase(component.substr(0, component.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    if (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)
        return IsPortNumber(stem.substr(3));
    for (const char* device : DEVICE_NAMES)
        if (stem == device)
            return true;
    return false;
}

// True when the name is the installed-file list's own, as Windows compares it
// (any case, trailing dots and spaces dropped): such a member would replace
// the list.
bool IsInstalledFileListName(std::string name)
{
    name.erase(name.find_last_not_of(". ") + 1);
    return UpperCase(name) == UpperCase(INSTALLED_FILE_LIST);
}

// True when the member name stays inside the destination folder, names no
// device and leaves the installed-file list alone: a relative path whose
// every component, between '\' or '/' separators, is a real name. Refused:
// a leading separator (the root, or a UNC path), any colon (a drive, or a
// stream of a file; no valid file name holds one), a component that is empty
// or made of dots and spaces only ("." and "..", and names such as ".. " or
// "..." whose trailing dots and spaces Windows drops, leaving ".." or
// nothing), a component that names a device, any byte below 0x20 (a line
// feed would split the member's line in the list), and the list's own name.
bool IsSafeMemberName(const std::string& name)
{
    if (name.find(':') != std::string::npos || IsInstalledFileListName(name))
        return false;
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = name.find_first_of("\\/", start);
        std::string component = name.substr(start, end - start);  // to the end when npos
        if (component.find_first_not_of(". ") == std::string::npos || IsDeviceName(component))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

enum class CopyResult { Whole, ReadShort, WriteFailed };

// Copies count bytes from the package to the member's file in chunks.
CopyResult CopyData(HANDLE package, HANDLE member, DWORD count, BYTE* buffer)
{
    while (count > 0) {
        DWORD chunk = count < BUFFER_SIZE ? count : BUFFER_SIZE;
        DWORD read = 0;
        BOOL ok = ReadFile(package, buffer, chunk, &read, NULL);
        if (read > 0) {
            DWORD written = 0;
            if (!WriteFile(member, buffer, read, &written, NULL) || written != read)
                return CopyResult::WriteFailed;
        }
        if (!ok || read != chunk)
            return CopyResult::ReadShort;
        count -= chunk;
    }
    return CopyResult::Whole;
}

} // namespace

bool ExtractResourceToFile(WORD resourceId, LPCSTR resourceType, LPCWSTR filePath)
{
    HANDLE file = CreateFileW(filePath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool whole = false;
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(resourceId), resourceType);
    DWORD size = resource ? SizeofResource(NULL, resource) : 0;
    HGLOBAL loaded = size ? LoadResource(NULL, resource) : NULL;
    const void* data = loaded ? LockResource(loaded) : NULL;
    if (data) {
        DWORD written = 0;
        whole = WriteFile(file, data, size, &written, NULL) && written == size;
    }
    CloseHandle(file);
    return whole;
}

void DeleteInstalledFileList(LPCSTR destination)
{
    std::string path = std::string(destination) + INSTALLED_FILE_LIST;
    DeleteFileA(path.c_str());
}

void AppendInstalledFile(LPCSTR destination, LPCSTR name)
{
    std::string path = std::string(destination) + INSTALLED_FILE_LIST;
    HANDLE list = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, NULL);
    if (list == INVALID_HANDLE_VALUE)
        return;
    std::string line = std::string(destination) + name + "\n";
    SetFilePointer(list, 0, NULL, FILE_END);
    DWORD written = 0;
    WriteFile(list, line.data(), static_cast<DWORD>(line.size()), &written, NULL);
    CloseHandle(list);
}

bool UnpackPackage(LPCWSTR packagePath, LPCSTR destination)
{
    std::string folder = destination;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';

    HANDLE package = CreateFileW(packagePath, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (package == INVALID_HANDLE_VALUE)
        return false;

    DeleteInstalledFileList(folder.c_str());

    BYTE buffer[BUFFER_SIZE];
    bool whole = true;
    bool wroteFile = false;
    for (;;) {
        DWORD nameLength = 0, got = 0;
        if (!ReadUInt32(package, nameLength, got)) {
            // Nothing left at a member's start is the package's normal end.
            whole = whole && got == 0;
            break;
        }
        // A name must leave room for its terminating NUL in the buffer; a longer
        // one cannot be a member of a sound package, so unpacking stops there.
        if (nameLength >= BUFFER_SIZE) {
            whole = false;
            break;
        }
        ZeroMemory(buffer, BUFFER_SIZE);
        if (!ReadExact(package, buffer, nameLength)) {
            whole = false;
            break;
        }
        std::string name(reinterpret_cast<const char*>(buffer));
        if (name.empty())
            break;

        DWORD size = 0;
        if (!ReadUInt32(package, size, got)) {
            whole = false;
            break;
        }
        // A member that would land outside the destination is neither written
        // nor listed; its data are passed over so the members after it unpack.
        if (!IsSafeMemberName(name)) {
            whole = false;
            if (size != PACKAGE_FOLDER_SIZE && !Skip(package, size))
                break;
            continue;
        }
        AppendInstalledFile(folder.c_str(), name.c_str());
        std::string path = folder + name;

        if (size == PACKAGE_FOLDER_SIZE) {
            if (!CreateDirectoryA(path.c_str(), NULL) && !IsFolder(path))
                whole = false;
            continue;
        }

        HANDLE member = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
        if (member == INVALID_HANDLE_VALUE) {
            whole = false;
            if (!Skip(package, size))
                break;
            continue;
        }
        CopyResult copied = CopyData(package, member, size, buffer);
        CloseHandle(member);
        if (copied != CopyResult::Whole) {
            whole = false;
            break;
        }
        wroteFile = true;
    }
    CloseHandle(package);
    // A package that installs no file (one that starts with the end mark, or
    // holds no member) is no installation.
    return whole && wroteFile;
}
