/*
 * Keeps the pairs in a std::map keyed by CString, so keys compare exactly with CString's ordering.
 * The block size is only stored.
 */
#include "CMapStringToString.h"

CMapStringToString::CMapStringToString(int nBlockSize) : m_nBlockSize(nBlockSize) {}
CMapStringToString::~CMapStringToString() {}

int CMapStringToString::GetCount() const { return (int)m_map.size(); }
BOOL CMapStringToString::IsEmpty() const { return m_map.empty(); }
int CMapStringToString::GetBlockSize() const { return m_nBlockSize; }

BOOL CMapStringToString::Lookup(LPCTSTR key, CString& rValue) const
{
    auto it = m_map.find(CString(key));
    if (it == m_map.end())
        return FALSE;
    rValue = it->second;
    return TRUE;
}

void CMapStringToString::SetAt(LPCTSTR key, LPCTSTR newValue)
{
    m_map[CString(key)] = newValue;
}

CString& CMapStringToString::operator[](LPCTSTR key)
{
    // Inserts an empty value for a missing key and returns a reference that stays valid until that
    // key is removed.
    return m_map[CString(key)];
}

BOOL CMapStringToString::RemoveKey(LPCTSTR key)
{
    // FALSE when the key was absent.
    return m_map.erase(CString(key)) > 0;
}

void CMapStringToString::RemoveAll() { m_map.clear(); }
