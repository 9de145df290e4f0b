/*
 * A static control drawn as a link: the parent's colour handler calls CtlColor, which sets the
 * text to m_crText. The first mouse move starts a 100 ms timer; each tick tests the cursor against
 * the client area, turns the text red while it is inside, and once it leaves stops the timer,
 * clears m_nTimerId and restores blue. A click gives the text, prefixed with mailto: for an
 * address, to the shell.
 */
#include "HyperLinkStatic.h"
#include <shellapi.h>

namespace {
const COLORREF kLinkColour = RGB(0, 0, 255);
const COLORREF kHoverColour = RGB(255, 0, 0);
const UINT_PTR kHoverTimer = 1;
const UINT kHoverPeriodMs = 100;
}

CString HyperLinkTarget(const CString& text)
{
    if (text.Find(TEXT('@')) > 0)
        return CString(TEXT("mailto:")) + text;
    return text;
}

CHyperLinkStatic::CHyperLinkStatic()
    : m_crText(kLinkColour), m_nTimerId(0)
{
}

CHyperLinkStatic::~CHyperLinkStatic()
{
}

BEGIN_MESSAGE_MAP(CHyperLinkStatic, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_WM_CREATE()
END_MESSAGE_MAP()

HBRUSH CHyperLinkStatic::CtlColor(CDC* pDC, HBRUSH hbr)
{
    pDC->SetTextColor(m_crText);
    return hbr;
}

void CHyperLinkStatic::OnLButtonDown(UINT, CPoint)
{
    CString text;
    GetWindowText(text);
    CString target = HyperLinkTarget(text);
    // The main dialog owns whatever the shell shows; the About box stays open.
    CWnd* pMain = AfxGetMainWnd();
    ::ShellExecuteW(pMain ? pMain->GetSafeHwnd() : NULL, NULL, target, NULL, NULL,
                    SW_SHOWNORMAL);
    // The click is not passed on to the control.
}

void CHyperLinkStatic::OnMouseMove(UINT nFlags, CPoint point)
{
    // Start watching the cursor; the timer notices when it leaves again.
    if (m_nTimerId == 0)
        m_nTimerId = SetTimer(kHoverTimer, kHoverPeriodMs, NULL);
    CStatic::OnMouseMove(nFlags, point);
}

void CHyperLinkStatic::OnTimer(UINT_PTR nIDEvent)
{
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    RECT rc;
    GetClientRect(&rc);
    if (::PtInRect(&rc, pt)) {
        // Repainting only when the colour changes keeps a resting cursor from redrawing the
        // control on every tick.
        if (m_crText != kHoverColour) {
            m_crText = kHoverColour;
            InvalidateRect(NULL, TRUE);
        }
    } else {
        // Clearing m_nTimerId lets the next mouse move start the timer again.
        KillTimer(kHoverTimer);
        m_nTimerId = 0;
        if (m_crText != kLinkColour) {
            m_crText = kLinkColour;
            InvalidateRect(NULL, TRUE);
        }
    }
    CStatic::OnTimer(nIDEvent);
}

BOOL CHyperLinkStatic::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Only messages for this control's own window get the hand; any other window keeps the default
    // cursor.
    if (pWnd != NULL && pWnd->GetSafeHwnd() == GetSafeHwnd()) {
        ::SetCursor(::LoadCursor(NULL, IDC_HAND));
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

int CHyperLinkStatic::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CStatic::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}
