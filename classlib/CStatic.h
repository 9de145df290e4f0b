// A static control (text, icon or bitmap).
#pragma once

#include "CWnd.h"

class CStatic : public CWnd
{
public:
    CStatic();
    ~CStatic() override;

    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
};
