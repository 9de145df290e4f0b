/*
 * Size, hit-test and centre helpers over the RECT fields, mostly by calling the matching Win32
 * functions on this.
 */
#include "CRect.h"

CRect::CRect() { left = top = right = bottom = 0; }
CRect::CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
CRect::CRect(const RECT& rect) { ::CopyRect(this, &rect); }
int CRect::Width() const { return right - left; }
int CRect::Height() const { return bottom - top; }
BOOL CRect::PtInRect(POINT point) const { return ::PtInRect(this, point); }
BOOL CRect::IsRectEmpty() const { return ::IsRectEmpty(this); }
// Integer division truncates: with left 0 and right 5 the centre x is 2.
CPoint CRect::CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
CRect::operator LPRECT() { return this; }
CRect::operator LPCRECT() const { return this; }
