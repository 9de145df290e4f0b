// Context of a dialog's data exchange (DoDataExchange), and DDX_Control.
#pragma once

#include "AfxDefs.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;    // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;            // the dialog whose controls are exchanged
};

// Binds control nIDC of the dialog to rControl by subclassing it, so that the
// object's message map receives the control's messages. A control already
// bound stays as it is.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
