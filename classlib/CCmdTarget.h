// Base of every class with a message map (windows and the application).
#pragma once

#include "CObject.h"
#include "MessageMap.h"

class CCmdTarget : public CObject
{
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Runs the handler of the command (WM_COMMAND with this code and id) found
    // in this object's map chain; FALSE when there is none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // The first entry for the message in the map chain, or NULL.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMsg, UINT nCode, UINT nID) const;
};
