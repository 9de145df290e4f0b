/*
 * Wraps a progress bar. Each method sends one PBM_ message to m_hWnd and returns what the control
 * reports.
 */
#include "CProgressCtrl.h"

CProgressCtrl::CProgressCtrl() {}
CProgressCtrl::~CProgressCtrl() {}

// PBM_SETRANGE packs both bounds as 16-bit words into lParam. SetRange32 passes full ints in
// wParam and lParam.
void CProgressCtrl::SetRange(short nLower, short nUpper)
{
    ::SendMessage(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}
void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    ::SendMessage(m_hWnd, PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper);
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // PBM_GETRANGE fills range with both bounds.
    PBRANGE range;
    ::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, (LPARAM)&range);
    nLower = range.iLow;
    nUpper = range.iHigh;
}
int CProgressCtrl::SetPos(int nPos) { return (int)::SendMessage(m_hWnd, PBM_SETPOS, (WPARAM)nPos, 0); }
int CProgressCtrl::GetPos() const { return (int)::SendMessage(m_hWnd, PBM_GETPOS, 0, 0); }
