/*
 * Maps the library's open flags onto CreateFile and keeps one handle, which is
 * INVALID_HANDLE_VALUE while closed. Open closes any earlier file first and the destructor closes
 * the last one, so an object holds at most one open handle. Read, Write and GetLength give 0 or
 * FALSE on a closed file or on failure.
 */
#include "CFile.h"

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE) {}

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException*)
{
    Close();
    DWORD access;
    // The low two bits pick the access. The value 3 is no mode and falls to read.
    switch (nOpenFlags & 3)
    {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD share;
    // Bits 0x70 pick the sharing. Example: modeReadWrite | shareDenyWrite (0x22) gives read and
    // write access, shared with readers only.
    switch (nOpenFlags & 0x70)
    {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;   // compatibility mode and exclusive: no sharing
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone creates the file or truncates it, and with modeNoTruncate an existing file
    // is kept as it is. Without modeCreate the file must already exist.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    m_hFile = ::CreateFile(lpszFileName, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    return m_hFile != INVALID_HANDLE_VALUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    DWORD read = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || nCount == 0)
        return 0;
    // A failed read and the end of the file both give 0, so callers cannot tell them apart.
    if (!::ReadFile(m_hFile, lpBuf, nCount, &read, NULL))
        return 0;
    return read;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    DWORD written = 0;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    // A short write counts as a failure.
    return ::WriteFile(m_hFile, lpBuf, nCount, &written, NULL) && written == nCount;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (m_hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_hFile, &size))
        return 0;
    return (ULONGLONG)size.QuadPart;
}

void CFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    // Reset even after closing, so a second Close, or the destructor after Close, does nothing.
    m_hFile = INVALID_HANDLE_VALUE;
}
