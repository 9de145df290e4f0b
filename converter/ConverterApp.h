// The converter's application object: runs the main dialog as the program's
// only window; its second base is the program's text table.
#pragma once
#include "ClassLib.h"
#include "TextTable.h"

class CConverterApp : public CWinApp, public CTextTable {
public:
    CConverterApp();
    virtual ~CConverterApp();
    virtual BOOL InitInstance();

    DECLARE_MESSAGE_MAP()
};

extern CConverterApp theApp;
