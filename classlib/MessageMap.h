// Message maps: each class that handles messages declares a static table of
// entries and a link to its base class's table. An entry names a message (and
// for WM_COMMAND a notification code and control id) and a small function
// that unpacks wParam/lParam and calls the class's handler.
//
//   class CMyDlg : public CDialog { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(1000, &CMyDlg::OnConvert)
//   END_MESSAGE_MAP()
#pragma once

#include "AfxDefs.h"
#include "CPoint.h"

// Calls the handler for one message on the target object; the result is the
// window procedure's result.
typedef LRESULT (*AFX_MSGHANDLER)(CCmdTarget* pTarget, UINT nMsg, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;          // window message; 0 ends the table
    UINT nCode;             // WM_COMMAND: notification code
    UINT nID;               // WM_COMMAND: command or control id
    AFX_MSGHANDLER pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    virtual const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        [[maybe_unused]] typedef theClass ThisClass; \
        [[maybe_unused]] typedef baseClass TheBaseClass; \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
            { 0, 0, 0, nullptr } \
        }; \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, _messageEntries }; \
        return &messageMap; \
    }

// The object the handler runs on, as the class that declared the map.
#define AFX_THIS(p) static_cast<ThisClass*>(p)

#define ON_WM_PAINT() \
    { WM_PAINT, 0, 0, [](CCmdTarget* p, UINT, WPARAM, LPARAM) -> LRESULT \
        { AFX_THIS(p)->OnPaint(); return 0; } },

#define ON_WM_QUERYDRAGICON() \
    { WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* p, UINT, WPARAM, LPARAM) -> LRESULT \
        { return (LRESULT)AFX_THIS(p)->OnQueryDragIcon(); } },

#define ON_WM_DESTROY() \
    { WM_DESTROY, 0, 0, [](CCmdTarget* p, UINT, WPARAM, LPARAM) -> LRESULT \
        { AFX_THIS(p)->OnDestroy(); return 0; } },

#define ON_WM_SYSCOMMAND() \
    { WM_SYSCOMMAND, 0, 0, [](CCmdTarget* p, UINT, WPARAM w, LPARAM l) -> LRESULT \
        { AFX_THIS(p)->OnSysCommand((UINT)w, l); return 0; } },

#define ON_WM_CLOSE() \
    { WM_CLOSE, 0, 0, [](CCmdTarget* p, UINT, WPARAM, LPARAM) -> LRESULT \
        { AFX_THIS(p)->OnClose(); return 0; } },

#define ON_WM_TIMER() \
    { WM_TIMER, 0, 0, [](CCmdTarget* p, UINT, WPARAM w, LPARAM) -> LRESULT \
        { AFX_THIS(p)->OnTimer((UINT_PTR)w); return 0; } },

#define ON_WM_MOUSEMOVE() \
    { WM_MOUSEMOVE, 0, 0, [](CCmdTarget* p, UINT, WPARAM w, LPARAM l) -> LRESULT \
        { AFX_THIS(p)->OnMouseMove((UINT)w, CPoint(l)); return 0; } },

#define ON_WM_LBUTTONDOWN() \
    { WM_LBUTTONDOWN, 0, 0, [](CCmdTarget* p, UINT, WPARAM w, LPARAM l) -> LRESULT \
        { AFX_THIS(p)->OnLButtonDown((UINT)w, CPoint(l)); return 0; } },

#define ON_WM_SETCURSOR() \
    { WM_SETCURSOR, 0, 0, [](CCmdTarget* p, UINT, WPARAM w, LPARAM l) -> LRESULT \
        { return AFX_THIS(p)->OnSetCursor(CWnd::FromHandle((HWND)w), LOWORD(l), HIWORD(l)); } },

#define ON_WM_CREATE() \
    { WM_CREATE, 0, 0, [](CCmdTarget* p, UINT, WPARAM, LPARAM l) -> LRESULT \
        { return AFX_THIS(p)->OnCreate((LPCREATESTRUCT)l); } },

// Every WM_CTLCOLORxxx message; nCtlColor is one of the CTLCOLOR_xxx values.
#define ON_WM_CTLCOLOR() \
    { WM_CTLCOLOR, 0, 0, [](CCmdTarget* p, UINT m, WPARAM w, LPARAM l) -> LRESULT \
        { CDC dc((HDC)w); \
          return (LRESULT)AFX_THIS(p)->OnCtlColor(&dc, CWnd::FromHandle((HWND)l), m - WM_CTLCOLORMSGBOX); } },

#define ON_CONTROL(code, id, memberFxn) \
    { WM_COMMAND, (UINT)(code), (UINT)(id), [](CCmdTarget* p, UINT, WPARAM, LPARAM) -> LRESULT \
        { (AFX_THIS(p)->*(memberFxn))(); return 0; } },

#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
