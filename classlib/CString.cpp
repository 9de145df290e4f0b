/*
 * Implements CString over a vector of TCHAR whose last element is a terminating NUL. GetLength is
 * therefore the vector size minus one, and the LPCTSTR conversion is the vector's data. Assign
 * rebuilds the vector and Append extends it in place; the other editors work within the characters
 * and leave the final NUL where it is. Out-of-range indexes and counts are clamped or ignored, so
 * bad arguments give NUL or a shorter result. GetBuffer and ReleaseBuffer let Win32 calls write
 * into the vector directly.
 */
#include "CString.h"
#include "Afx.h"
#include <type_traits>

namespace {
// Clamp(7, 0, 5) gives 5 and Clamp(-2, 0, 5) gives 0. Every caller here passes lo no greater than
// hi.
int Clamp(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }
}

int CString::Length(LPCTSTR psz)
{
    // NULL counts as length 0, which lets constructors and operators treat NULL as empty.
    int n = 0;
    if (psz)
        while (psz[n])
            ++n;
    return n;
}

void CString::Assign(LPCTSTR pch, int nLength)
{
    // Builds a fresh vector and swaps it in, so pch may point into this string's own buffer.
    std::vector<TCHAR> buf;
    buf.reserve((size_t)nLength + 1);
    if (nLength > 0)
        buf.assign(pch, pch + nLength);
    buf.push_back(0);
    m_buf.swap(buf);
}

void CString::Append(LPCTSTR pch, int nLength)
{
    if (nLength <= 0)
        return;
    // pch may point into this string: copy before the buffer moves.
    std::vector<TCHAR> tail(pch, pch + nLength);
    // The NUL is dropped, the characters added, then a NUL restored: "ab" plus "cd" goes from
    // a,b,NUL to a,b,c,d,NUL.
    m_buf.pop_back();
    m_buf.insert(m_buf.end(), tail.begin(), tail.end());
    m_buf.push_back(0);
}

// The default string is a single NUL, so its length is 0.
CString::CString() : m_buf(1, TCHAR(0)) {}
CString::CString(const CString& src) : m_buf(src.m_buf) {}
CString::CString(LPCTSTR psz) { Assign(psz, Length(psz)); }
// A NULL pch gives an empty string whatever nLength is.
CString::CString(LPCTSTR pch, int nLength) { Assign(pch, pch ? nLength : 0); }
// A repeat count of 0 or less gives an empty string.
CString::CString(TCHAR ch, int nRepeat) : m_buf(nRepeat > 0 ? (size_t)nRepeat : 0, ch)
{
    m_buf.push_back(0);
}

int CString::GetLength() const { return (int)m_buf.size() - 1; }
BOOL CString::IsEmpty() const { return GetLength() == 0; }
void CString::Empty() { Assign(NULL, 0); }

TCHAR CString::GetAt(int nIndex) const
{
    // Out-of-range indexes read as NUL; index GetLength() itself, the terminator, is out of range.
    return (nIndex >= 0 && nIndex < GetLength()) ? m_buf[(size_t)nIndex] : TCHAR(0);
}
TCHAR CString::operator[](int nIndex) const { return GetAt(nIndex); }
void CString::SetAt(int nIndex, TCHAR ch)
{
    // Writes outside the characters are ignored, so the final NUL cannot be replaced here.
    if (nIndex >= 0 && nIndex < GetLength())
        m_buf[(size_t)nIndex] = ch;
}
CString::operator LPCTSTR() const { return m_buf.data(); }

CString& CString::operator=(const CString& src) { m_buf = src.m_buf; return *this; }
CString& CString::operator=(LPCTSTR psz) { Assign(psz, Length(psz)); return *this; }
CString& CString::operator=(TCHAR ch) { Assign(&ch, 1); return *this; }
// Because Append copies its source first, s += s doubles s: "ab" becomes "abab".
CString& CString::operator+=(const CString& src) { Append(src, src.GetLength()); return *this; }
CString& CString::operator+=(LPCTSTR psz) { Append(psz, Length(psz)); return *this; }
CString& CString::operator+=(TCHAR ch) { Append(&ch, 1); return *this; }

int CString::Compare(LPCTSTR psz) const
{
    // Code unit by code unit, as unsigned values.
    typedef std::make_unsigned<TCHAR>::type Unit;
    // Comparison stops at the first differing unit or at a shared NUL. A prefix compares less
    // because its NUL is below any other unit: "ab" against "abc" gives -1.
    LPCTSTR a = m_buf.data();
    // NULL compares as the empty string.
    LPCTSTR b = psz ? psz : TEXT("");
    for (;; ++a, ++b)
    {
        if ((Unit)*a != (Unit)*b)
            return (Unit)*a < (Unit)*b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

CString CString::Left(int nCount) const
{
    // Left(10) of "abc" gives "abc", and Left(-1) gives "".
    nCount = Clamp(nCount, 0, GetLength());
    return CString(m_buf.data(), nCount);
}
// Passing GetLength as the count takes everything from nFirst, because Mid trims the count to what
// remains.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }
CString CString::Mid(int nFirst, int nCount) const
{
    // For "hello", Mid(3, 10) keeps nFirst at 3 and clamps nCount to 5 - 3 = 2, giving "lo".
    nFirst = Clamp(nFirst, 0, GetLength());
    nCount = Clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_buf.data() + nFirst, nCount);
}
CString CString::Right(int nCount) const
{
    nCount = Clamp(nCount, 0, GetLength());
    // Right(2) of "hello" starts at 5 - 2 = 3 and gives "lo".
    return CString(m_buf.data() + GetLength() - nCount, nCount);
}

int CString::Find(TCHAR ch, int nStart) const
{
    // A negative nStart searches from 0; a start at or past the end finds nothing.
    for (int i = nStart < 0 ? 0 : nStart; i < GetLength(); ++i)
        if (m_buf[(size_t)i] == ch)
            return i;
    return -1;
}
int CString::Find(LPCTSTR pszSub, int nStart) const
{
    // An empty pszSub matches at nStart when nStart <= GetLength(). A negative nStart returns -1
    // here, unlike the character Find.
    int n = Length(pszSub);
    if (!pszSub || nStart < 0)
        return -1;
    // The loop stops when fewer than n characters remain: for "abcab" and "ab", i runs 0 to 3 and
    // matches at 0.
    for (int i = nStart; i + n <= GetLength(); ++i)
    {
        int k = 0;
        while (k < n && m_buf[(size_t)(i + k)] == pszSub[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}
int CString::ReverseFind(TCHAR ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_buf[(size_t)i] == ch)
            return i;
    return -1;
}
int CString::Delete(int nIndex, int nCount)
{
    // Nothing is removed when nIndex is outside the characters or nCount is not positive. A count
    // past the end is cut back: Delete(3, 10) on "hello" leaves "hel".
    if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
    {
        nCount = Clamp(nCount, 0, GetLength() - nIndex);
        m_buf.erase(m_buf.begin() + nIndex, m_buf.begin() + nIndex + nCount);
    }
    return GetLength();
}

BOOL CString::LoadString(UINT nID)
{
    Empty();
    HINSTANCE hInst = AfxGetResourceHandle();
    // A string resource holds at most 65535 characters; grow until it fits.
    for (int size = 256; size <= 65536; size *= 2)
    {
        std::vector<TCHAR> buf((size_t)size, TCHAR(0));
        int n = ::LoadString(hInst, nID, buf.data(), size);
        // A result of 0 or less ends with FALSE and the string left empty.
        if (n <= 0)
            return FALSE;
        // ::LoadString truncates to size - 1 units, so a full result may be cut short. For a
        // 300-character string, size 256 returns 255 and the loop retries; size 512 returns 300
        // and it is kept.
        if (n < size - 1)
        {
            Assign(buf.data(), n);
            return TRUE;
        }
    }
    // Reached only when even a 65536-unit buffer came back full.
    return FALSE;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    // Room for nMinBufLength characters and the NUL; the string's own
    // characters stay, what is added is NUL.
    if (nMinBufLength > GetLength())
        m_buf.resize((size_t)nMinBufLength + 1, TCHAR(0));
    return m_buf.data();
}
LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    // The string is cut or NUL-padded to nNewLength, a negative length counting as 0, and a NUL is
    // added: for "abc" and 5 the buffer is a,b,c,NUL,NUL,NUL.
    m_buf.resize((size_t)(nNewLength > 0 ? nNewLength : 0), TCHAR(0));
    m_buf.push_back(0);
    return m_buf.data();
}
void CString::ReleaseBuffer(int nNewLength)
{
    // capacity is the writable length, not counting the final NUL.
    int capacity = (int)m_buf.size() - 1;
    int n = 0;
    // A negative length scans for the first NUL. An explicit one is capped at capacity, so
    // ReleaseBuffer(10) after GetBuffer(5) on an empty string keeps 5.
    if (nNewLength < 0)
    {
        // Up to the first NUL; the buffer's last element is always one.
        while (n < capacity && m_buf[(size_t)n] != 0)
            ++n;
    }
    else
        n = nNewLength < capacity ? nNewLength : capacity;
    // Resizing and then re-adding the NUL drops everything after n, including anything the caller
    // wrote there.
    m_buf.resize((size_t)n);
    m_buf.push_back(0);
}

// Each operator copies the left operand and appends to the copy, so neither operand changes.
CString operator+(const CString& s1, const CString& s2) { CString r(s1); r += s2; return r; }
CString operator+(const CString& s, LPCTSTR psz) { CString r(s); r += psz; return r; }
CString operator+(LPCTSTR psz, const CString& s) { CString r(psz); r += s; return r; }
CString operator+(const CString& s, TCHAR ch) { CString r(s); r += ch; return r; }
// CString(ch) is the repeat constructor with a count of 1.
CString operator+(TCHAR ch, const CString& s) { CString r(ch); r += s; return r; }

bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
bool operator==(const CString& s, LPCTSTR psz) { return s.Compare(psz) == 0; }
bool operator==(LPCTSTR psz, const CString& s) { return s.Compare(psz) == 0; }
bool operator!=(const CString& s1, const CString& s2) { return !(s1 == s2); }
bool operator!=(const CString& s, LPCTSTR psz) { return !(s == psz); }
bool operator!=(LPCTSTR psz, const CString& s) { return !(s == psz); }
// Ordering by Compare lets CStrings key ordered containers such as std::map.
bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
