/*
 * Message-map lookup shared by every command target. The chain is walked from the most derived map
 * through pfnGetBaseMap, and the handler of the first matching entry is called.
 */
#include "CCmdTarget.h"

CCmdTarget::CCmdTarget() {}
CCmdTarget::~CCmdTarget() {}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // A single terminating entry: the root map matches nothing and has no base, which ends every
    // chain.
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, 0, 0, nullptr } };
    static const AFX_MSGMAP map = { nullptr, entries };
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMsg, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        // Entries end at nMessage 0. WM_COMMAND matches on both code and id, and other messages on
        // the message alone. A WM_CTLCOLOR key catches WM_CTLCOLORMSGBOX through
        // WM_CTLCOLORSTATIC. A derived map's entry wins over its base's.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e)
        {
            if (nMsg == WM_COMMAND)
            {
                if (e->nMessage == WM_COMMAND && e->nCode == nCode && e->nID == nID)
                    return e;
            }
            else if (e->nMessage == nMsg)
                return e;
            else if (e->nMessage == WM_CTLCOLOR && nMsg >= WM_CTLCOLORMSGBOX && nMsg <= WM_CTLCOLORSTATIC)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, (UINT)nCode, nID);
    if (!e)
        return FALSE;
    // The handler gets the id and code packed into wParam, and 0 as lParam.
    e->pfn(this, WM_COMMAND, MAKEWPARAM(nID, nCode), 0);
    return TRUE;
}
