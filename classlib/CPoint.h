// A point in window coordinates.
#pragma once

#include "AfxDefs.h"

class CPoint : public POINT
{
public:
    CPoint();
    CPoint(int initX, int initY);
    CPoint(POINT initPt);
    // From a mouse message's lParam (signed x in the low word, y in the high word).
    explicit CPoint(LPARAM dwPoint);

    operator LPPOINT();
    BOOL operator==(POINT point) const;
    BOOL operator!=(POINT point) const;
};
