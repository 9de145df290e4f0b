// A rectangle in window coordinates.
#pragma once

#include "CPoint.h"

// Adds no data to RECT, so its conversion operators can hand out this as an LPRECT or LPCRECT.
class CRect : public RECT
{
public:
    CRect();
    CRect(int l, int t, int r, int b);
    CRect(const RECT& rect);

    int Width() const;
    int Height() const;
    BOOL PtInRect(POINT point) const;
    BOOL IsRectEmpty() const;
    CPoint CenterPoint() const;

    operator LPRECT();
    operator LPCRECT() const;
};
