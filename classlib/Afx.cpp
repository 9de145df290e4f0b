/*
 * Global helpers of the class library. They find the application object through AfxGetApp and fall
 * back to the running module when the object or its fields are not set. A message box takes its
 * owner from AfxGetSafeOwner, which starts at the given or main window, and its title from
 * AfxGetAppName, which falls back to the program file's base name. AfxWinMain drives start-up in a
 * fixed order: SetUpInstance, then the common controls, then InitInstance, then either Run or
 * ExitInstance.
 */
#include "Afx.h"
#include "CWinApp.h"
#include "CWnd.h"

CWnd* AfxGetMainWnd()
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_hInstance)
        return pApp->m_hInstance;
    return ::GetModuleHandle(NULL);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR)
{
    return AfxGetResourceHandle();
}

CString AfxGetModulePath(HINSTANCE hModule)
{
    // Long paths: grow the buffer until the whole path fits.
    CString path;
    // The buffer size starts at 260 and doubles while it stays at most 32768, so the last try is
    // 16640. GetModuleFileName returns the full size when the path was cut, so n == size means a
    // retry with a larger buffer. A failure (0), or a path longer than every try, leaves the
    // string empty.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2)
    {
        DWORD n = ::GetModuleFileName(hModule, path.GetBuffer((int)size), size);
        if (n == 0)
        {
            path.ReleaseBuffer(0);
            break;
        }
        if (n < size)
        {
            path.ReleaseBuffer((int)n);
            break;
        }
        path.ReleaseBuffer(0);
    }
    return path;
}

CString AfxGetBaseName(const CString& path)
{
    int slash = path.ReverseFind(TEXT('\\'));
    int fwd = path.ReverseFind(TEXT('/'));
    // The later of the two separators wins. With neither, both are -1 and Mid(0) keeps the whole
    // path. Example: "C:\a/b.x.exe" gives "b.x.exe", then "b.x".
    CString name = path.Mid((slash > fwd ? slash : fwd) + 1);
    int dot = name.ReverseFind(TEXT('.'));
    // dot > 0 keeps a name that starts with its only dot, such as ".cfg", whole.
    return dot > 0 ? name.Left(dot) : name;
}

LPCTSTR AfxGetAppName()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pszAppName)
        return pApp->m_pszAppName;
    // No application set up (yet): the program file's base name.
    static const CString name = AfxGetBaseName(AfxGetModulePath(NULL));
    return name;
}

HWND AfxGetSafeOwner(CWnd* pParent)
{
    HWND hWnd = NULL;
    if (pParent)
        hWnd = pParent->m_hWnd;
    else if (CWnd* pMain = AfxGetMainWnd())
        hWnd = pMain->m_hWnd;
    // A handle that no longer names a window gives NULL, so the new box or dialog has no owner.
    if (!hWnd || !::IsWindow(hWnd))
        return NULL;
    // A popup cannot be owned by a child window.
    while (hWnd && (::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    // Without an explicit parent, the main window's active popup (a dialog
    // it has opened) owns the new window, so that one stays disabled too.
    if (!pParent && hWnd)
        hWnd = ::GetLastActivePopup(hWnd);
    return hWnd;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    return ::MessageBox(AfxGetSafeOwner(NULL), lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    // An nIDHelp left at its default of (UINT)-1 becomes the prompt id. The text overload then
    // ignores it.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

void AfxEnableControlContainer()
{
}

void AfxInitCommonControls()
{
    // The lambda runs once per process, on the first call, so the calls from every DoModal
    // register the classes only once.
    static const BOOL done = [] {
        INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS };
        return ::InitCommonControlsEx(&icc);
    }();
    (void)done;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    // Without an application object the exit code is -1.
    if (!pApp)
        return -1;
    pApp->SetUpInstance(hInstance, lpCmdLine, nCmdShow);
    AfxInitCommonControls();
    // When InitInstance fails, a main window it created is destroyed first, and ExitInstance's
    // result becomes the exit code.
    if (!pApp->InitInstance())
    {
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}
