#include "ConverterApp.h"

#include "ConverterDlg.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CConverterApp::CConverterApp()
{
}

CConverterApp::~CConverterApp()
{
}

// The one application object; its text table is reachable from the start.
CConverterApp theApp;
CTextTable* const g_pTextTable = &theApp;

BOOL CConverterApp::InitInstance()
{
    Enable3dControls();
    SetAppDir();
    Load();

    CConverterDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog has closed: end the program instead of running a message loop.
    return FALSE;
}
