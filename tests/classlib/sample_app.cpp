// A windowed program on the class library: its application object shows one
// message box from InitInstance and ends without a message loop. The exit
// code tells the test which button closed the box.
#include "ClassLib.h"
#include "resource.h"

class CSampleApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        m_nAnswer = AfxMessageBox(IDS_GREETING, MB_OKCANCEL);
        return FALSE;
    }
    int ExitInstance() override
    {
        return m_nAnswer == IDOK ? 3 : 4;
    }

private:
    int m_nAnswer = 0;
};

CSampleApp theApp;
