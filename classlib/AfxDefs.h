// Common definitions of the class library: Win32 headers, constants and
// forward declarations shared by every class.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

// _T() as in <tchar.h>, which is not included: Wine's copy clashes with the C
// library's wide-character types in C++.
#ifndef _T
#define _T(x) TEXT(x)
#endif

// Marks message handlers in class declarations (documentation only).
#ifndef afx_msg
#define afx_msg
#endif

// Standard Help command, sent when the user asks for help (F1).
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// Wizard buttons of a property sheet.
#ifndef ID_WIZBACK
#define ID_WIZBACK 0x3023
#endif
#ifndef ID_WIZNEXT
#define ID_WIZNEXT 0x3024
#endif
#ifndef ID_WIZFINISH
#define ID_WIZFINISH 0x3025
#endif

// Message-map key standing for every WM_CTLCOLORxxx message.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

class CObject;
class CCmdTarget;
class CWnd;
class CDC;
class CDialog;
class CWinApp;
class CDataExchange;
class CFileException;
