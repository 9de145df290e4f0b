#include "LicensePage.h"
#include "PageText.h"
#include "resource.h"

#include <string>

IMPLEMENT_DYNCREATE(CLicensePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CLicensePage, CPropertyPage)
    ON_BN_CLICKED(IDC_AGREE, &CLicensePage::OnAgreeClicked)
END_MESSAGE_MAP()

CLicensePage::CLicensePage()
    : CPropertyPage(IDD_LICENSE_PAGE)
{
    m_psp.dwFlags &= ~PSP_HASHELP;
}

CLicensePage::~CLicensePage()
{
}

void CLicensePage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AGREE, m_agreeCheck);
}

// Puts the licence resource into the edit byte for byte; a missing or empty
// resource leaves the edit empty.
static void ShowLicenseText(HWND edit)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_LICENSE_TEXT), RT_INSTALL_NAME);
    if (!found)
        return;
    DWORD size = SizeofResource(NULL, found);
    HGLOBAL loaded = size ? LoadResource(NULL, found) : NULL;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : NULL;
    if (!bytes)
        return;
    // The resource has no terminating NUL of its own.
    std::string text(bytes, size);
    ::SetWindowTextA(edit, text.c_str());
}

BOOL CLicensePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ShowLicenseText(::GetDlgItem(m_hWnd, IDC_LICENSE_TEXT));
    SetControlFromStringTable(m_hWnd, IDC_AGREE, IDS_AGREE);
    return TRUE;
}

void CLicensePage::PostButtonsForAgreeState()
{
    LRESULT state = ::SendMessageA(m_agreeCheck.m_hWnd, BM_GETSTATE, 0, 0);
    PostWizardButtons(m_hWnd, IsTickedState(state) ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_BACK);
}

BOOL CLicensePage::OnSetActive()
{
    PostButtonsForAgreeState();
    return CPropertyPage::OnSetActive();
}

void CLicensePage::OnAgreeClicked()
{
    // The automatic check box has already toggled when the click arrives.
    PostButtonsForAgreeState();
}
