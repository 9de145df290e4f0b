#include "TextTable.h"

#include <vector>

#include "FileSize.h"

CTextTable::CTextTable()
    : m_mapTexts(10)
{
}

CTextTable::~CTextTable()
{
}

void CTextTable::SetAppDir()
{
    // The program's full path (empty when it cannot be read), up to and
    // including its last backslash.
    CString path = AfxGetModulePath(NULL);
    m_strAppDir = path.Left(path.ReverseFind('\\') + 1);
}

int ReadTextFile(CString& text, const CString& path, BOOL dropFirstUnit)
{
    if (GetFileSize64(path) <= 0)
        return -1;
    // Shared for reading, so that converters started together all get their texts.
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, NULL))
        return -1;

    // Read in pieces until a short read; a read error ends the data there.
    const UINT pieceSize = 32767;
    std::vector<BYTE> bytes;
    for (;;) {
        size_t used = bytes.size();
        bytes.resize(used + pieceSize);
        UINT got = file.Read(bytes.data() + used, pieceSize);
        if (got > pieceSize)
            got = 0;
        bytes.resize(used + got);
        if (got < pieceSize)
            break;
    }

    // Little-endian code units; an odd last byte is a unit with a zero high byte.
    std::vector<WCHAR> units;
    units.reserve(bytes.size() / 2 + 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        WCHAR unit = bytes[i];
        if (i + 1 < bytes.size())
            unit |= (WCHAR)(bytes[i + 1] << 8);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    size_t first = (dropFirstUnit && !units.empty()) ? 1 : 0;
    int length = (int)(units.size() - first);
    units.push_back(0);
    text = CString(units.data() + first, length);
    file.Close();
    return length;
}

void CTextTable::Load()
{
    CString rest;
    ReadTextFile(rest, m_strAppDir + _T("app.dat"), TRUE);

    const TCHAR* text = rest;
    const int length = rest.GetLength();
    int pos = 0;     // start of the unread rest
    int nextEq = -1; // first "=" at or after pos, once looked for
    for (;;) {
        int lineEnd = length;
        int restStart = length;
        for (int i = pos; i + 1 < length; ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') {
                lineEnd = i;
                restStart = i + 2;
                break;
            }
        }
        int eq = -1;
        for (int i = pos; i < lineEnd; ++i) {
            if (text[i] == '=') {
                eq = i;
                break;
            }
        }
        if (eq > pos)
            m_mapTexts.SetAt(CString(text + pos, eq - pos), CString(text + eq + 1, lineEnd - eq - 1));
        pos = restStart;

        // Go on only while the rest holds an "=" that does not start it.
        if (nextEq < pos) {
            nextEq = length;
            for (int i = pos; i < length; ++i) {
                if (text[i] == '=') {
                    nextEq = i;
                    break;
                }
            }
        }
        if (nextEq >= length || nextEq == pos)
            break;
    }
}

CString CTextTable::GetText(CString key) const
{
    CString text;
    if (m_mapTexts.Lookup(key, text))
        return text;
    return key;
}
