// A file opened through a Win32 handle.
#pragma once

#include "CObject.h"

class CFile : public CObject
{
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x0100,
        modeCreate = 0x1000,
    };

    CFile();
    ~CFile() override;       // closes the file if still open

    // Opens the file; FALSE when it cannot be opened (no exception object is
    // filled: pError is accepted for the familiar signature and left alone).
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
    // Reads up to nCount bytes; returns the number read (0 at the end or on error).
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes nCount bytes; FALSE when not all were written.
    virtual BOOL Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG GetLength() const;
    virtual void Close();

    HANDLE m_hFile;
};
