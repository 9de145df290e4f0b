#include "InstallApp.h"
#include "InstallSheet.h"
#include "ServerSetupPage.h"

#include <objbase.h>

BEGIN_MESSAGE_MAP(CInstallApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// The destination folder is defined here, before the application object, so it
// exists (empty) before the application starts and outlives it at exit.
CString g_strTargetDir;

// No application name: the program file's base name titles every message box.
CInstallApp theApp;

CInstallApp::CInstallApp()
{
}

CInstallApp::~CInstallApp()
{
}

BOOL CInstallApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();
    // The folder browser and the shortcut writer need COM on this thread.
    CoInitialize(NULL);
    {
        CInstallSheet sheet("Install", NULL, 0);
        m_pMainWnd = &sheet;
        sheet.DoModal();
        m_pMainWnd = NULL;
        CoUninitialize();
    }
    // FALSE ends the program instead of entering a message loop.
    return FALSE;
}
