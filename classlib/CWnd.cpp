/*
 * Ties Win32 windows to CWnd objects through a window property holding the object pointer. Attach
 * sets the property, and SubclassWindow also swaps the window procedure for AfxWndProc; Detach and
 * UnsubclassWindow undo these. FromHandlePermanent reads the property, and FromHandle falls back
 * to per-thread wrappers that only carry the handle. AfxWndProc records the current message in
 * m_msgCur and runs WindowProc. WindowProc tries OnWndMsg and otherwise DefWindowProc; OnWndMsg
 * handles commands, notifications, message-map entries and F1. AfxWndProc releases the handle at
 * WM_NCDESTROY. Most other methods pass m_hWnd straight to the matching Win32 call.
 */
#include "CWnd.h"
#include "Afx.h"
#include "CDataExchange.h"
#include "CMenu.h"
#include "CWinApp.h"
#include <map>
#include <memory>

namespace {

// Window property that points from an attached window to its object.
const TCHAR kWndProp[] = TEXT("ClassLib.CWnd");

} // namespace

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL)
{
    // m_msgCur stays zeroed outside message handling, so Default called then passes message 0.
    ZeroMemory(&m_msgCur, sizeof(m_msgCur));
}

CWnd::~CWnd()
{
    // Only the object the property points to releases the window. A FromHandle wrapper for the
    // same handle is not attached and leaves it alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    {
        if (m_pfnSuper)
            UnsubclassWindow();
        else
            Detach();
    }
    CWinApp* pApp = AfxGetApp();
    // Clearing m_pMainWnd stops the application referring to this object after it is gone.
    if (pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = NULL;
}

HWND CWnd::GetSafeHwnd() const { return m_hWnd; }
CWnd::operator HWND() const { return m_hWnd; }

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // GetProp returns NULL when the property is absent, so a window with no attached object gives
    // NULL.
    return static_cast<CWnd*>(::GetProp(hWnd, kWndProp));
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    // One wrapper per handle and thread, kept until the thread ends, so a
    // pointer handed out stays usable; a wrapper only holds the handle. At
    // thread exit the wrappers are dropped without Win32 calls (the thread
    // can no longer make them then).
    struct Temporaries
    {
        std::map<HWND, std::unique_ptr<CWnd>> map;
        ~Temporaries()
        {
            for (auto& entry : map)
                entry.second->m_hWnd = NULL;
        }
    };
    static thread_local Temporaries temps;
    std::unique_ptr<CWnd>& p = temps.map[hWnd];
    if (!p)
        p.reset(new CWnd);
    // The handle is set again on every call, so a wrapper whose handle was cleared, for example by
    // Detach, holds it again.
    p->m_hWnd = hWnd;
    return p.get();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Attach fails for a NULL handle, when this object already has a window, or when another
    // object owns the window. A failing SetProp also leaves everything unchanged.
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew))
        return FALSE;
    if (!::SetProp(hWndNew, kWndProp, this))
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        ::RemoveProp(hWnd, kWndProp);
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // SetWindowLongPtr returns the previous procedure, which DefWindowProc and UnsubclassWindow
    // use. 0 means failure, and the attachment is then undone.
    m_pfnSuper = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::AfxWndProc);
    if (!m_pfnSuper)
    {
        Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // pParent must not be NULL, since its m_hWnd is read directly.
    HWND hWnd = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hWnd && SubclassWindow(hWnd);
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure is put back only while AfxWndProc is still installed. If another procedure
    // was installed later, restoring would cut it out of the chain, so the procedure is left as it
    // is.
    if (m_hWnd && m_pfnSuper &&
        (WNDPROC)::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC) == &CWnd::AfxWndProc)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd && ::DestroyWindow(m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    // GetBuffer(n) makes room for n characters plus the NUL, hence the count n + 1. The length
    // actually copied is then kept, or 0 on failure.
    n = ::GetWindowText(m_hWnd, rString.GetBuffer(n), n + 1);
    rString.ReleaseBuffer(n > 0 ? n : 0);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongPtr(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE); }
// Returned objects may be per-thread wrappers, and a NULL handle gives NULL.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return (HICON)::SendMessage(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
}
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    // The menu object comes from CMenu::FromHandle and lasts for the rest of the thread.
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return (int)::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount);
}
int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    // A missing control leaves the string empty and returns 0.
    if (HWND hItem = ::GetDlgItem(m_hWnd, nID))
        FromHandle(hItem)->GetWindowText(rString);
    return rString.GetLength();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, NULL, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
// A RECT is two POINTs in a row, so mapping 2 points converts both corners.
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(NULL, m_hWnd, (LPPOINT)lpRect, 2); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, NULL, (LPPOINT)lpRect, 2); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    // A NULL caption uses the application's name.
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    // Returns TRUE whatever DoDataExchange does.
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}
void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window passes unhandled messages to its previous procedure; other windows get
    // the system default.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_COMMAND and WM_NOTIFY go to their handlers before the message map. When those handlers
    // decline, the map is not consulted for them.
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    // The entry's handler receives the raw message parameters, and its return becomes the message
    // result.
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0))
    {
        *pResult = e->pfn(this, message, wParam, lParam);
        return TRUE;
    }
    if (message == WM_HELP && !(GetStyle() & WS_CHILD))
    {
        // F1 in a top-level window (or its children) becomes the Help command.
        SendMessage(WM_COMMAND, ID_HELP, 0);
        *pResult = TRUE;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command id; the high word is the notification code.
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (OnCmdMsg(nID, nCode))
        return TRUE;
    // lParam 0 means the command is not from a control. A top-level window then gives the
    // application object a second chance at it.
    if (lParam == 0 && m_hWnd && !(GetStyle() & WS_CHILD))
    {
        CWinApp* pApp = AfxGetApp();
        if (pApp && pApp->OnCmdMsg(nID, nCode))
            return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !pApp->m_pszHelpFilePath)
        return;
    // Nothing happens when the help file is absent.
    if (::GetFileAttributes(pApp->m_pszHelpFilePath) == INVALID_FILE_ATTRIBUTES)
        return;
    ::WinHelp(m_hWnd, pApp->m_pszHelpFilePath, nCmd, dwData);
}

LRESULT CWnd::Default()
{
    // Replays the message AfxWndProc recorded in m_msgCur, so the On handlers below must only run
    // from within that message.
    return DefWindowProc(m_msgCur.message, m_msgCur.wParam, m_msgCur.lParam);
}

void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    // Without an attached object there is no previous procedure to call, so the system default is
    // used.
    if (!pWnd)
        return ::DefWindowProc(hWnd, message, wParam, lParam);

    // Saving and restoring m_msgCur lets a message sent from inside a handler nest without losing
    // the outer message for Default.
    MSG saved = pWnd->m_msgCur;
    pWnd->m_msgCur.hwnd = hWnd;
    pWnd->m_msgCur.message = message;
    pWnd->m_msgCur.wParam = wParam;
    pWnd->m_msgCur.lParam = lParam;
    LRESULT result = pWnd->WindowProc(message, wParam, lParam);
    pWnd->m_msgCur = saved;

    // The window is gone after its last message: give the handle back.
    if (message == WM_NCDESTROY && FromHandlePermanent(hWnd) == pWnd)
    {
        pWnd->UnsubclassWindow();
        pWnd->PostNcDestroy();
    }
    return result;
}
