// The text table: every visible text of the converter's dialogs, looked up by
// key from app.dat in the program's folder.
#pragma once
#include "ClassLib.h"

class CTextTable {
public:
    CTextTable();
    virtual ~CTextTable();

    // Sets m_strAppDir to the folder of the running program file.
    void SetAppDir();
    // Reads app.dat from m_strAppDir into the table.
    void Load();
    // The text stored for the key, or the key itself when the table lacks it.
    CString GetText(CString key) const;

    CString m_strAppDir;          // ends in a backslash; empty when unknown
    CMapStringToString m_mapTexts; // key -> text
};

// The application object's text table.
extern CTextTable* const g_pTextTable;

// Reads a UTF-16LE file up to its first zero code unit into text, dropping the
// first code unit when dropFirstUnit is set. Returns the text's length, or -1
// (text unchanged) when the file is missing, empty or cannot be opened.
int ReadTextFile(CString& text, const CString& path, BOOL dropFirstUnit);
