// A progress bar control (msctls_progress32).
#pragma once

#include "CWnd.h"

class CProgressCtrl : public CWnd
{
public:
    CProgressCtrl();
    ~CProgressCtrl() override;

    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);       // returns the previous position
    int GetPos() const;
};
