// The application object. A program declares exactly one global object of a
// class derived from CWinApp and overrides InitInstance; the library's program
// entry runs AfxWinMain, which calls it.
//
//   class CMyApp : public CWinApp { public: BOOL InitInstance() override; ... };
//   CMyApp theApp;
#pragma once

#include "CCmdTarget.h"
#include "CString.h"

class CWinApp : public CCmdTarget
{
public:
    // lpszAppName: the application's name; NULL for the program file's base name.
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    LPCTSTR m_pszAppName;       // set by AfxWinMain when not given
    LPCTSTR m_pszExeName;       // program file's base name
    LPCTSTR m_pszHelpFilePath;  // program path with the extension .hlp
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    CWnd* m_pMainWnd;           // cleared when that window object is destroyed

    // Start-up: TRUE runs the message loop, FALSE ends the program.
    virtual BOOL InitInstance();
    // The message loop, until WM_QUIT; returns ExitInstance's value.
    virtual int Run();
    // Clean-up at the end; the program's exit code.
    virtual int ExitInstance();
    // Help: the default hands it to the main window's WinHelp.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Three-dimensional controls are the system's standard look: nothing to do.
    BOOL Enable3dControls();

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;

    // The standard Help command (ID_HELP): help for the main window.
    afx_msg void OnHelp();

    // Fills in the names and instance data before InitInstance (AfxWinMain).
    void SetUpInstance(HINSTANCE hInstance, LPTSTR lpCmdLine, int nCmdShow);

    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName, m_strExeName, m_strHelpFilePath;
};
