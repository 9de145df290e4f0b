/*
 * Keeps the application object in g_pApp: the constructor sets it, and the destructor clears it
 * only if it still points there. SetUpInstance fills in instance data, names and the help path
 * before InitInstance. Run pumps messages, then returns ExitInstance's value. Help requests go to
 * the main window's WinHelp.
 */
#include "CWinApp.h"
#include "Afx.h"
#include "CWnd.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(NULL), m_pszExeName(NULL), m_pszHelpFilePath(NULL),
      m_hInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(NULL)
{
    if (lpszAppName)
    {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetUpInstance(HINSTANCE hInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    m_hInstance = hInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;

    CString full = AfxGetModulePath(hInstance);
    CString base = AfxGetBaseName(full);
    m_strExeName = base;
    m_pszExeName = m_strExeName;
    // A name given to the constructor is kept; otherwise the program's base name is used.
    if (!m_pszAppName)
    {
        m_strAppName = base;
        m_pszAppName = m_strAppName;
    }
    // The help file sits beside the program, named after it.
    int fullDot = full.ReverseFind(TEXT('.'));
    if (fullDot > full.ReverseFind(TEXT('\\')))
        full = full.Left(fullDot);
    m_strHelpFilePath = full + TEXT(".hlp");
    m_pszHelpFilePath = m_strHelpFilePath;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessage returns -1 on error, which ends the loop as WM_QUIT's 0 does.
    while (::GetMessage(&msg, NULL, 0, 0) > 0)
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->WinHelp(dwData, nCmd);
}

BOOL CWinApp::Enable3dControls()
{
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return LoadIcon(MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
    return ::LoadIcon(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

void CWinApp::OnHelp()
{
    WinHelp(0, HELP_CONTEXT);
}
