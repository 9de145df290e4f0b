// Character string of TCHARs: 8-bit ANSI in a program built without UNICODE,
// UTF-16 in one built with it.
#pragma once

#include "AfxDefs.h"
#include <vector>

class CString
{
public:
    CString();
    CString(const CString& src);
    CString(LPCTSTR psz);               // NULL gives an empty string
    CString(LPCTSTR pch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);

    int GetLength() const;
    BOOL IsEmpty() const;
    void Empty();

    TCHAR GetAt(int nIndex) const;
    TCHAR operator[](int nIndex) const;
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const;

    CString& operator=(const CString& src);
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator+=(const CString& src);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);

    // Exact, case-sensitive comparison: <0, 0 or >0.
    int Compare(LPCTSTR psz) const;

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Index of the first occurrence at or after nStart, or -1.
    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR pszSub, int nStart = 0) const;
    // Index of the last occurrence, or -1.
    int ReverseFind(TCHAR ch) const;
    // Removes nCount characters at nIndex; returns the new length.
    int Delete(int nIndex, int nCount = 1);

    // Loads string resource nID of the program; FALSE (and empty) when missing.
    BOOL LoadString(UINT nID);

    // Direct access to a buffer of at least nMinBufLength characters plus a
    // terminating NUL; ReleaseBuffer sets the length (-1: up to the first NUL).
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    // The characters and a terminating NUL. Kept in a vector rather than a
    // std::basic_string: Winelib compiles wide characters as 16-bit wchar_t,
    // which the C++ library's own wide-string code does not handle.
    std::vector<TCHAR> m_buf;

    void Assign(LPCTSTR pch, int nLength);
    void Append(LPCTSTR pch, int nLength);
    static int Length(LPCTSTR psz);
};

CString operator+(const CString& s1, const CString& s2);
CString operator+(const CString& s, LPCTSTR psz);
CString operator+(LPCTSTR psz, const CString& s);
CString operator+(const CString& s, TCHAR ch);
CString operator+(TCHAR ch, const CString& s);

bool operator==(const CString& s1, const CString& s2);
bool operator==(const CString& s, LPCTSTR psz);
bool operator==(LPCTSTR psz, const CString& s);
bool operator!=(const CString& s1, const CString& s2);
bool operator!=(const CString& s, LPCTSTR psz);
bool operator!=(LPCTSTR psz, const CString& s);
bool operator<(const CString& s1, const CString& s2);
