// A device context handle. The object does not own the handle.
#pragma once

#include "CObject.h"

// Holds m_hDC as given. Attach replaces it without releasing the previous handle.
class CDC : public CObject
{
public:
    CDC();
    explicit CDC(HDC hDC);
    ~CDC() override;

    // Public, so callers may set it directly. It is NULL after the default constructor or after
    // Detach.
    HDC m_hDC;

    HDC GetSafeHdc() const;
    operator HDC() const;
    void Attach(HDC hDC);
    HDC Detach();

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon);
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    void FillRect(LPCRECT lpRect, HBRUSH hBrush);
};
