// The About dialog: name, version, copyright and the maker's e-mail link, all
// taken from the text table.
#pragma once
#include "ClassLib.h"
#include "AboutDlgIds.h"
#include "HyperLinkStatic.h"

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* pParent = NULL);
    virtual ~CAboutDlg();

protected:
    CHyperLinkStatic m_linkEmail;

    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};
