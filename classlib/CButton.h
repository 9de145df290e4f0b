// A button, check box or radio button control.
#pragma once

#include "CWnd.h"

class CButton : public CWnd
{
public:
    CButton();
    ~CButton() override;

    int GetCheck() const;           // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
    void SetCheck(int nCheck);
    UINT GetState() const;          // BM_GETSTATE
};
