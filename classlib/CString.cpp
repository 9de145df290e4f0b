#include "CString.h"
#include "Afx.h"

namespace {
int Clamp(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }
}

CString::CString() {}
CString::CString(const CString& src) : m_str(src.m_str) {}
CString::CString(LPCTSTR psz) { if (psz) m_str = psz; }
CString::CString(LPCTSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.assign(pch, (size_t)nLength);
}
CString::CString(TCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign((size_t)nRepeat, ch);
}

int CString::GetLength() const { return (int)m_str.size(); }
BOOL CString::IsEmpty() const { return m_str.empty(); }
void CString::Empty() { m_str.clear(); }

TCHAR CString::GetAt(int nIndex) const
{
    return (nIndex >= 0 && nIndex < GetLength()) ? m_str[(size_t)nIndex] : TCHAR(0);
}
TCHAR CString::operator[](int nIndex) const { return GetAt(nIndex); }
void CString::SetAt(int nIndex, TCHAR ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_str[(size_t)nIndex] = ch;
}
CString::operator LPCTSTR() const { return m_str.c_str(); }

CString& CString::operator=(const CString& src) { m_str = src.m_str; return *this; }
CString& CString::operator=(LPCTSTR psz)
{
    if (psz) m_str = psz; else m_str.clear();
    return *this;
}
CString& CString::operator=(TCHAR ch) { m_str.assign(1, ch); return *this; }
CString& CString::operator+=(const CString& src) { m_str += src.m_str; return *this; }
CString& CString::operator+=(LPCTSTR psz) { if (psz) m_str += psz; return *this; }
CString& CString::operator+=(TCHAR ch) { m_str += ch; return *this; }

int CString::Compare(LPCTSTR psz) const
{
    return m_str.compare(psz ? psz : TEXT(""));
}

CString CString::Left(int nCount) const
{
    nCount = Clamp(nCount, 0, GetLength());
    return CString(m_str.c_str(), nCount);
}
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }
CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = Clamp(nFirst, 0, GetLength());
    nCount = Clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_str.c_str() + nFirst, nCount);
}
CString CString::Right(int nCount) const
{
    nCount = Clamp(nCount, 0, GetLength());
    return CString(m_str.c_str() + GetLength() - nCount, nCount);
}

int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t pos = m_str.find(ch, (size_t)nStart);
    return pos == m_str.npos ? -1 : (int)pos;
}
int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t pos = m_str.find(pszSub, (size_t)nStart);
    return pos == m_str.npos ? -1 : (int)pos;
}
int CString::ReverseFind(TCHAR ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == m_str.npos ? -1 : (int)pos;
}
int CString::Delete(int nIndex, int nCount)
{
    if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
        m_str.erase((size_t)nIndex, (size_t)nCount);
    return GetLength();
}

BOOL CString::LoadString(UINT nID)
{
    m_str.clear();
    HINSTANCE hInst = AfxGetResourceHandle();
    // A string resource holds at most 65535 characters; grow until it fits.
    for (int size = 256; size <= 65536; size *= 2)
    {
        std::basic_string<TCHAR> buf((size_t)size, TCHAR(0));
        int n = ::LoadString(hInst, nID, &buf[0], size);
        if (n <= 0)
            return FALSE;
        if (n < size - 1)
        {
            m_str.assign(buf.c_str(), (size_t)n);
            return TRUE;
        }
    }
    return FALSE;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize((size_t)nMinBufLength);
    return &m_str[0];
}
LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize((size_t)(nNewLength > 0 ? nNewLength : 0));
    return &m_str[0];
}
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
    {
        // The buffer always ends in a NUL at m_str.size(), so this stops there.
        size_t n = 0;
        while (n < m_str.size() && m_str[n] != 0)
            ++n;
        m_str.resize(n);
    }
    else if ((size_t)nNewLength <= m_str.size())
        m_str.resize((size_t)nNewLength);
}

CString operator+(const CString& s1, const CString& s2) { CString r(s1); r += s2; return r; }
CString operator+(const CString& s, LPCTSTR psz) { CString r(s); r += psz; return r; }
CString operator+(LPCTSTR psz, const CString& s) { CString r(psz); r += s; return r; }
CString operator+(const CString& s, TCHAR ch) { CString r(s); r += ch; return r; }
CString operator+(TCHAR ch, const CString& s) { CString r(ch); r += s; return r; }

bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
bool operator==(const CString& s, LPCTSTR psz) { return s.Compare(psz) == 0; }
bool operator==(LPCTSTR psz, const CString& s) { return s.Compare(psz) == 0; }
bool operator!=(const CString& s1, const CString& s2) { return !(s1 == s2); }
bool operator!=(const CString& s, LPCTSTR psz) { return !(s == psz); }
bool operator!=(LPCTSTR psz, const CString& s) { return !(s == psz); }
bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
