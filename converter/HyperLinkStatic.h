// A static text control that behaves like a link: blue at rest, red while the
// mouse rests on it, hand cursor, and a click hands its text to the shell.
#pragma once
#include "ClassLib.h"

// What a click on a link with the given text opens: "mailto:" + text when the
// text has at least one character before its first "@", else the text itself.
CString HyperLinkTarget(const CString& text);

class CHyperLinkStatic : public CStatic
{
public:
    CHyperLinkStatic();
    virtual ~CHyperLinkStatic();

    // Called by the parent's WM_CTLCOLOR handler: sets the text colour and
    // returns the brush it was given.
    HBRUSH CtlColor(CDC* pDC, HBRUSH hbr);

protected:
    COLORREF m_crText;
    UINT_PTR m_nTimerId;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};
