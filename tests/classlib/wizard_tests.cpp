// A two-page wizard: pages that steer the buttons, a Next that can refuse,
// pages that keep their windows across Back and Next, and a sheet that can
// consume Cancel.
#include "gtest_win.h"
#include "ClassLib.h"
#include "resource.h"
#include "ui_driver.h"
#include <atomic>

namespace {

// First wizard page: counts activations and refused Next presses, and can be made at run time by
// class.
class CNamePage : public CPropertyPage
{
    DECLARE_DYNCREATE(CNamePage)
public:
    // Clearing the help flag keeps the page from asking for a Help button.
    CNamePage() : CPropertyPage(IDD_PAGE_ONE) { m_psp.dwFlags &= ~PSP_HASHELP; }
    std::atomic<int> activations{0}, refusals{0};

    // Counts every activation, including a return by Back. The button request is posted, so the
    // buttons change only after this returns, and the test polls for them.
    BOOL OnSetActive() override
    {
        ++activations;
        ::PostMessage(GetParent()->m_hWnd, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }

    // Stays on the page while the name is empty.
    LRESULT OnWizardNext() override
    {
        // -1 keeps the wizard on this page while the name edit is empty.
        if (GetDlgItem(IDC_PAGE_EDIT)->GetWindowTextLength() == 0)
        {
            ++refusals;
            return -1;
        }
        return CPropertyPage::OnWizardNext();
    }
};
// Lets RUNTIME_CLASS(CNamePage)->CreateObject build a new page.
IMPLEMENT_DYNCREATE(CNamePage, CPropertyPage)

class CDonePage : public CPropertyPage
{
public:
    CDonePage() : CPropertyPage(IDD_PAGE_TWO) { m_psp.dwFlags &= ~PSP_HASHELP; }
    std::atomic<int> finishes{0};

    // The last page asks for Back and Finish.
    BOOL OnSetActive() override
    {
        ::PostMessage(GetParent()->m_hWnd, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnWizardFinish() override
    {
        // Counts Finish presses that reached this page.
        ++finishes;
        return CPropertyPage::OnWizardFinish();
    }
};

// Only dynamic, not dyncreate, so its runtime class cannot create objects.
class CTestSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CTestSheet)
public:
    CTestSheet() : CPropertySheet(TEXT("Wizard"), NULL, 0)
    {
        // Construct sets each page's template and caption string id again, and each clears its
        // help flag.
        m_one.Construct(IDD_PAGE_ONE, IDS_PAGE_ONE);
        m_one.m_psp.dwFlags &= ~PSP_HASHELP;
        m_two.Construct(IDD_PAGE_TWO, IDS_PAGE_TWO);
        m_two.m_psp.dwFlags &= ~PSP_HASHELP;
        // Wizard mode without Apply, and no Help button for the sheet.
        m_psh.dwFlags |= PSH_WIZARD | PSH_NOAPPLYNOW | PSH_USEHICON;
        m_psh.dwFlags &= ~PSH_HASHELP;
        AddPage(&m_one);
        AddPage(&m_two);
    }

    CNamePage m_one;
    CDonePage m_two;
    // cancelsToRefuse is how many further Cancel commands to swallow, and cancelsRefused counts
    // those swallowed.
    std::atomic<int> cancelsToRefuse{0}, cancelsRefused{0};

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A click on the Cancel button gives wParam equal to IDCANCEL, since the BN_CLICKED code
        // in the high word is zero. Returning TRUE marks it handled, so the base never ends the
        // sheet.
        if (wParam == IDCANCEL && cancelsToRefuse > 0)
        {
            --cancelsToRefuse;
            ++cancelsRefused;
            return TRUE;
        }
        return CPropertySheet::OnCommand(wParam, lParam);
    }
};
IMPLEMENT_DYNAMIC(CTestSheet, CPropertySheet)

HWND CurrentPage(HWND hSheet)
{
    return (HWND)::SendMessage(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

bool ButtonEnabled(HWND hSheet, int id)
{
    HWND hButton = ::GetDlgItem(hSheet, id);
    // A hidden button counts as not enabled.
    return hButton && ::IsWindowVisible(hButton) && ::IsWindowEnabled(hButton);
}

// Posted, so the driver continues at once and waits for the effect.
void Press(HWND hSheet, int button)
{
    ::PostMessage(hSheet, PSM_PRESSBUTTON, (WPARAM)button, 0);
}

// The button's click reaches the sheet as WM_COMMAND and so passes through OnCommand.
void ClickCancel(HWND hSheet)
{
    ::PostMessage(::GetDlgItem(hSheet, IDCANCEL), BM_CLICK, 0, 0);
}

} // namespace

TEST(WizardTest, NextRefusesBackKeepsPagesFinishEnds)
{
    CTestSheet sheet;
    const DWORD ui = ::GetCurrentThreadId();
    INT_PTR result = 0;
    EXPECT_STREQ("CTestSheet", sheet.GetRuntimeClass()->m_lpszClassName);
    // CTestSheet is only dynamic, so CreateObject gives NULL.
    EXPECT_TRUE(sheet.GetRuntimeClass()->CreateObject() == NULL);
    CObject* created = RUNTIME_CLASS(CNamePage)->CreateObject();
    EXPECT_TRUE(dynamic_cast<CNamePage*>(created) != NULL);
    delete created;

    RunWithDriver([&] { result = sheet.DoModal(); }, [&] {
        HWND hSheet = WaitForDialog(ui);
        ASSERT_TRUE(hSheet != NULL);
        EXPECT_EQ(hSheet, sheet.m_hWnd);
        HWND hOne = CurrentPage(hSheet);
        ASSERT_TRUE(hOne != NULL);
        EXPECT_EQ(hOne, sheet.m_one.m_hWnd);
        // The buttons are set by posted requests, so the test polls.
        EXPECT_TRUE(WaitUntil([&] { return !ButtonEnabled(hSheet, ID_WIZBACK) && ButtonEnabled(hSheet, ID_WIZNEXT); }));
        EXPECT_FALSE(ButtonEnabled(hSheet, IDHELP));

        // Next with an empty name: the page stays.
        Press(hSheet, PSBTN_NEXT);
        EXPECT_TRUE(WaitUntil([&] { return sheet.m_one.refusals == 1; }));
        EXPECT_EQ(hOne, CurrentPage(hSheet));

        HWND hEdit = ::GetDlgItem(hOne, IDC_PAGE_EDIT);
        ::SendMessage(hEdit, WM_SETTEXT, 0, (LPARAM)TEXT("Ann"));
        Press(hSheet, PSBTN_NEXT);
        // The second condition rules out a match where both handles are NULL.
        EXPECT_TRUE(WaitUntil([&] { return CurrentPage(hSheet) == sheet.m_two.m_hWnd && CurrentPage(hSheet) != NULL; }));
        EXPECT_TRUE(WaitUntil([&] { return ButtonEnabled(hSheet, ID_WIZBACK) && ButtonEnabled(hSheet, ID_WIZFINISH); }));

        // Back shows the same page window with what was typed.
        Press(hSheet, PSBTN_BACK);
        EXPECT_TRUE(WaitUntil([&] { return CurrentPage(hSheet) == hOne; }));
        EXPECT_EQ(hOne, sheet.m_one.m_hWnd);
        EXPECT_EQ("Ann", Narrow(WindowText(hEdit)));
        // The page was activated twice, once at start and once on Back.
        EXPECT_EQ(2, sheet.m_one.activations);
        Press(hSheet, PSBTN_NEXT);
        EXPECT_TRUE(WaitUntil([&] { return CurrentPage(hSheet) == sheet.m_two.m_hWnd; }));

        // Cancel consumed by the sheet: nothing changes.
        sheet.cancelsToRefuse = 1;
        // With cancelsToRefuse at 1, this click is swallowed.
        ClickCancel(hSheet);
        EXPECT_TRUE(WaitUntil([&] { return sheet.cancelsRefused == 1; }));
        ::Sleep(200);
        // The pause gives a Cancel that had wrongly passed through time to close the sheet.
        EXPECT_TRUE(::IsWindow(hSheet));
        EXPECT_EQ(sheet.m_two.m_hWnd, CurrentPage(hSheet));

        Press(hSheet, PSBTN_FINISH);
    });

    // Finish ends DoModal with ID_WIZFINISH.
    EXPECT_EQ(ID_WIZFINISH, result);
    EXPECT_EQ(1, sheet.m_two.finishes);
    // Both the sheet and the page objects let go of their windows.
    EXPECT_TRUE(sheet.m_hWnd == NULL);
    EXPECT_TRUE(sheet.m_one.m_hWnd == NULL);
}

// With cancelsToRefuse left at 0, Cancel reaches the base class and ends the sheet.
TEST(WizardTest, CancelLetThroughClosesTheSheet)
{
    CTestSheet sheet;
    const DWORD ui = ::GetCurrentThreadId();
    INT_PTR result = 0;
    RunWithDriver([&] { result = sheet.DoModal(); }, [&] {
        HWND hSheet = WaitForDialog(ui);
        ASSERT_TRUE(hSheet != NULL);
        ClickCancel(hSheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0, sheet.cancelsRefused);
    EXPECT_EQ(0, sheet.m_two.finishes);
}
