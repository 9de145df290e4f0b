/*
 * Constructors and comparisons for CPoint, a POINT with helpers.
 */
#include "CPoint.h"

CPoint::CPoint() { x = 0; y = 0; }
CPoint::CPoint(int initX, int initY) { x = initX; y = initY; }
CPoint::CPoint(POINT initPt) { x = initPt.x; y = initPt.y; }
CPoint::CPoint(LPARAM dwPoint)
{
    // Casting each word to short keeps negative coordinates: a low word of 0xFFFF gives x = -1.
    x = (short)LOWORD(dwPoint);
    y = (short)HIWORD(dwPoint);
}
CPoint::operator LPPOINT() { return this; }
BOOL CPoint::operator==(POINT point) const { return x == point.x && y == point.y; }
BOOL CPoint::operator!=(POINT point) const { return !(*this == point); }
