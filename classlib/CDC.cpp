/*
 * Wraps an HDC without owning it. The destructor leaves the handle alone, so whoever obtained it
 * must release it, and Detach only clears the member. Each drawing call forwards to the GDI
 * function of the same name with m_hDC.
 */
#include "CDC.h"

CDC::CDC() : m_hDC(NULL) {}
CDC::CDC(HDC hDC) : m_hDC(hDC) {}
CDC::~CDC() {}

HDC CDC::GetSafeHdc() const { return m_hDC; }
CDC::operator HDC() const { return m_hDC; }
void CDC::Attach(HDC hDC) { m_hDC = hDC; }
// Hands the handle back and clears the member, so later calls pass NULL as the device context.
HDC CDC::Detach() { HDC h = m_hDC; m_hDC = NULL; return h; }

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    return ::TextOut(m_hDC, x, y, lpszString, nCount);
}
void CDC::FillRect(LPCRECT lpRect, HBRUSH hBrush) { ::FillRect(m_hDC, lpRect, hBrush); }
