// The test program's application object: the Help command goes to the
// class library's standard handler, as in the real programs.
#include "ClassLib.h"

class CTestApp : public CWinApp
{
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CTestApp theApp;
