// Map from string keys to string values; keys compare exactly.
#pragma once

#include "CObject.h"
#include "CString.h"
#include <map>

class CMapStringToString : public CObject
{
public:
    // The block size is the allocation granularity of the table's entries;
    // it is kept for callers that ask but does not change the behaviour.
    explicit CMapStringToString(int nBlockSize = 10);
    ~CMapStringToString() override;

    int GetCount() const;
    BOOL IsEmpty() const;
    int GetBlockSize() const;

    // TRUE and the value when the key is present.
    BOOL Lookup(LPCTSTR key, CString& rValue) const;
    // Adds the pair or replaces the value of an equal key.
    void SetAt(LPCTSTR key, LPCTSTR newValue);
    // The value of the key, added empty when missing.
    CString& operator[](LPCTSTR key);
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

private:
    std::map<CString, CString> m_map;
    int m_nBlockSize;
};
