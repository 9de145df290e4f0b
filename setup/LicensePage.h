// Second wizard page: shows the licence agreement; Next is enabled only while
// the "I agree." box is ticked.
#pragma once
#include "ClassLib.h"

class CLicensePage : public CPropertyPage {
    DECLARE_DYNCREATE(CLicensePage)
public:
    CLicensePage();
    virtual ~CLicensePage();

    CButton m_agreeCheck;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual BOOL OnSetActive();
    void OnAgreeClicked();

    // Requests Back, plus Next when the agree box is ticked.
    void PostButtonsForAgreeState();

    DECLARE_MESSAGE_MAP()
};
