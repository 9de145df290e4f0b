// Global functions of the class library.
#pragma once

#include "AfxDefs.h"
#include "CString.h"

// The application object and its main window (NULL when there is none).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The program's module and the module its resources come from.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module holding resource lpszName of type lpszType (the program's).
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// The application's name: the name given to CWinApp, else the program file's
// base name (without folder and extension).
LPCTSTR AfxGetAppName();

// Message box titled with the application name, owned by the main window's
// active popup when there is a main window. nIDHelp is the help context of
// the box (kept for the familiar signature; boxes show no Help button).
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// Support for hosted controls; nothing to prepare on this platform.
void AfxEnableControlContainer();

// Registers the common-control window classes (progress bar, property sheet).
void AfxInitCommonControls();

// The program's body: initialises the application object, runs InitInstance
// and, when it returns TRUE, the message loop. The library's WinMain calls it.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// The window that should own a new modal window or box: pParent's top-level
// window, or without a parent the main window's last active popup.
HWND AfxGetSafeOwner(CWnd* pParent);

// The full path of a module's file, and a path's file name without its
// folder and extension.
CString AfxGetModulePath(HINSTANCE hModule);
CString AfxGetBaseName(const CString& path);
