// A dialog with a message map, bound controls and a subclassed control,
// driven with Win32 messages from a second thread.
#include "gtest_win.h"
#include "ClassLib.h"
#include "gui.h"
#include "media.h"
#include "resource.h"
#include "ui_driver.h"
#include <atomic>
#include <cstdlib>

namespace {

// Only CTestDlg's DefWindowProc override handles this message, and the message map has no entry
// for it, so it shows that unmapped messages fall through to DefWindowProc.
const UINT WM_TEST_PRIVATE = WM_APP + 1;

// A static control that handles its own mouse and timer messages.
class CTestLink : public CStatic
{
public:
    // These are atomic because handlers increment them on the dialog's thread while the driver
    // thread reads them in its checks.
    std::atomic<int> clicks{0}, moves{0}, ticks{0};
    // Zero means no timer is running; OnMouseMove sets it and OnTimer clears it after the third
    // tick.
    UINT_PTR m_nTimerId = 0;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestLink, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CTestLink::OnLButtonDown(UINT, CPoint)
{
    ++clicks;
}

// Every move is counted, but a timer starts only when none is running, so the test's two moves
// start one 50 ms timer with id 1 and leave moves at 2.
void CTestLink::OnMouseMove(UINT nFlags, CPoint point)
{
    ++moves;
    if (m_nTimerId == 0)
        m_nTimerId = SetTimer(1, 50, NULL);
    CStatic::OnMouseMove(nFlags, point);
}

void CTestLink::OnTimer(UINT_PTR nIDEvent)
{
    // Ticks of other timer ids are ignored, and the timer stops once ticks reaches 3. If a later
    // move restarts it, the next tick makes ticks 4, which is still at least 3, so that timer
    // stops after one tick.
    if (nIDEvent == 1 && ++ticks >= 3)
    {
        KillTimer(1);
        m_nTimerId = 0;
    }
    CStatic::OnTimer(nIDEvent);
}

BOOL CTestLink::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Returning TRUE ends cursor handling with the hand shown, and the test expects TRUE when
    // wParam is the link's own handle. Requests naming other windows go to the base class.
    if (pWnd == this)
    {
        ::SetCursor(::LoadCursor(NULL, IDC_HAND));
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

// A dialog on the IDD_TEST template whose handlers only record what they received, in atomics the
// driver thread can read while the modal loop runs.
class CTestDlg : public CDialog
{
public:
    explicit CTestDlg(CWnd* pParent = NULL) : CDialog(IDD_TEST, pParent) {}

    CEdit m_edit;
    CButton m_button;
    CTestLink m_link;
    CComboBox m_combo;

    // lastEditLength starts at -1 so that seeing 5 proves OnEditChange ran and read the edit's
    // length.
    std::atomic<int> buttonClicks{0}, editChanges{0}, lastEditLength{-1}, helpCalls{0};
    std::atomic<bool> linkColoured{false};
    std::atomic<DWORD> privateThread{0};
    // Handlers set these only after their nested modal loops return, so the driver polls them
    // rather than reading them at once.
    std::atomic<INT_PTR> childResult{0};
    std::atomic<int> askResult{0};
    std::atomic<int> paints{0}, destroys{0}, closes{0};
    std::atomic<UINT> lastSysCommand{0};
    // The stock application icon, returned unchanged from OnQueryDragIcon so the test can compare
    // the handle it gets back.
    HICON m_hIcon = ::LoadIcon(NULL, IDI_APPLICATION);

    // Counts the call instead of showing help; the first test makes this dialog the application's
    // main window, so WM_HELP ends here.
    void WinHelp(DWORD_PTR, UINT) override { ++helpCalls; }

protected:
    // Each DDX_Control attaches a member to the template control with that id. The member's m_hWnd
    // then equals GetDlgItem's result, and for m_link, CTestLink's message map receives the
    // control's messages.
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_EDIT, m_edit);
        DDX_Control(pDX, IDC_BUTTON, m_button);
        DDX_Control(pDX, IDC_LINK, m_link);
        DDX_Control(pDX, IDC_COMBO, m_combo);
    }

    BOOL OnInitDialog() override
    {
        // m_combo is touched only after the base call, by which point the test expects it to be
        // bound; the template put two entries in it, and index 1 selects the second.
        CDialog::OnInitDialog();
        m_combo.SetCurSel(1);
        // TRUE lets the dialog manager give the focus to the first control.
        return TRUE;
    }

    // The private message is answered here by doubling wParam (21 gives 42), and the handler
    // records which thread ran it; every other message goes on to the base class.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TEST_PRIVATE)
        {
            privateThread = ::GetCurrentThreadId();
            return (LRESULT)wParam * 2;
        }
        return CDialog::DefWindowProc(message, wParam, lParam);
    }

    afx_msg void OnButton() { ++buttonClicks; }
    // Counts a paint only when the paint DC has a valid handle.
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        if (dc.GetSafeHdc())
            ++paints;
    }
    afx_msg HCURSOR OnQueryDragIcon() { return (HCURSOR)m_hIcon; }
    // The mask drops the low four bits before comparing, so every id from 0x10 through 0x1F is
    // stored unchanged (0x13 is stored as 0x13). Any other command goes to the base class so the
    // system menu keeps working.
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam)
    {
        if ((nID & 0xFFF0) == 0x10)
            lastSysCommand = nID;
        else
            CDialog::OnSysCommand(nID, lParam);
    }
    // Counted before the base class handles the close, which ends the modal loop with IDCANCEL.
    afx_msg void OnClose()
    {
        ++closes;
        CDialog::OnClose();
    }
    // Counted once per window destruction; the test expects exactly 1 after DoModal returns.
    afx_msg void OnDestroy()
    {
        ++destroys;
        CDialog::OnDestroy();
    }
    // Reads the length when the notification arrives, so WM_SETTEXT with "hello" leaves 5 here.
    afx_msg void OnEditChange()
    {
        lastEditLength = m_edit.GetWindowTextLength();
        ++editChanges;
    }
    // The child gets no parent, so its owner comes from the application's main window. DoModal
    // runs a nested loop, and the main dialog stays disabled until the child ends.
    afx_msg void OnOpenChild()
    {
        CDialog child(IDD_CHILD);
        childResult = child.DoModal();
    }
    // Loads the prompt by string id, and the call blocks in the box's own loop until the driver
    // answers it.
    afx_msg void OnAsk() { askResult = AfxMessageBox(IDS_QUESTION, MB_YESNO | MB_ICONQUESTION); }
    // The base class's brush is returned unchanged. Only the link's static-colour request gets
    // blue text, and the pointer comparison holds only if pWnd is the bound m_link object itself.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
        if (pWnd == &m_link && nCtlColor == CTLCOLOR_STATIC)
        {
            pDC->SetTextColor(RGB(0, 0, 255));
            linkColoured = true;
        }
        return brush;
    }

    DECLARE_MESSAGE_MAP()
};

// There is no entry for WM_TEST_PRIVATE, so that message reaches the DefWindowProc override
// instead.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_BN_CLICKED(IDC_BUTTON, &CTestDlg::OnButton)
    ON_EN_CHANGE(IDC_EDIT, &CTestDlg::OnEditChange)
    ON_BN_CLICKED(IDC_OPEN_CHILD, &CTestDlg::OnOpenChild)
    ON_BN_CLICKED(IDC_ASK, &CTestDlg::OnAsk)
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_SYSCOMMAND()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

std::string ExpectedAppName()
{
    // A one-byte TCHAR means the ANSI build; each build is expected to report its own program
    // name.
    return sizeof(TCHAR) == 1 ? "classlib_tests_ansi" : "classlib_tests_unicode";
}

} // namespace

// The dialog is the application's main window so that parentless child dialogs and message boxes
// get it as owner, and the Help command reaches its WinHelp.
TEST(DialogTest, MessageMapBoundControlsAndModalChildren)
{
    CTestDlg dlg;
    AfxGetApp()->m_pMainWnd = &dlg;
    // The modal loop runs on this thread, and WaitForDialog searches this thread's windows.
    const DWORD ui = ::GetCurrentThreadId();
    INT_PTR result = 0;

    // DoModal blocks here while the driver runs. Each SendMessage from the driver runs its handler
    // on this thread and returns only afterwards, so counters can be checked right after each
    // send.
    RunWithDriver([&] { result = dlg.DoModal(); }, [&] {
        HWND hDlg = WaitForDialog(ui);
        ASSERT_TRUE(hDlg != NULL);
        EXPECT_EQ("Class library test", Narrow(WindowText(hDlg)));
        EXPECT_EQ(hDlg, dlg.m_hWnd);

        // The template's list data filled the combo box before the binding.
        HWND hCombo = ::GetDlgItem(hDlg, IDC_COMBO);
        EXPECT_EQ(hCombo, dlg.m_combo.m_hWnd);
        // The combo holds two entries with index 1 selected, so it shows "Beta", the second entry.
        EXPECT_EQ(2, ::SendMessage(hCombo, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(1, ::SendMessage(hCombo, CB_GETCURSEL, 0, 0));
        EXPECT_EQ("Beta", Narrow(WindowText(hCombo)));

        // BN_CLICKED and EN_CHANGE reach the map's handlers.
        ::SendMessage(::GetDlgItem(hDlg, IDC_BUTTON), BM_CLICK, 0, 0);
        // BM_CLICK makes the button send BN_CLICKED to the dialog before SendMessage returns.
        EXPECT_EQ(1, dlg.buttonClicks);
        ::SendMessage(::GetDlgItem(hDlg, IDC_EDIT), WM_SETTEXT, 0, (LPARAM)TEXT("hello"));
        EXPECT_EQ(1, dlg.editChanges);
        // One WM_SETTEXT produced exactly one EN_CHANGE.
        EXPECT_EQ(5, dlg.lastEditLength);

        // A private message sent from this thread reaches the DefWindowProc
        // override, on the dialog's thread.
        EXPECT_EQ(42, ::SendMessage(hDlg, WM_TEST_PRIVATE, 21, 0));
        // The message was sent from the driver, yet it ran on the dialog's thread.
        EXPECT_EQ(ui, dlg.privateThread);

        // The subclassed control handles its own mouse and timer messages.
        HWND hLink = ::GetDlgItem(hDlg, IDC_LINK);
        EXPECT_EQ(hLink, dlg.m_link.m_hWnd);
        ::SendMessage(hLink, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        ::SendMessage(hLink, WM_MOUSEMOVE, 0, MAKELPARAM(3, 2));
        // There were two moves, but m_nTimerId kept a second timer from starting.
        EXPECT_EQ(2, dlg.m_link.moves);
        // Three 50 ms ticks take about 150 ms before the timer stops itself.
        EXPECT_TRUE(WaitUntil([&] { return dlg.m_link.ticks >= 3; }));
        ::SendMessage(hLink, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_EQ(1, dlg.m_link.clicks);
        // The link's handler ignores the hit test and mouse message in lParam on this path; only
        // wParam naming the link matters.
        EXPECT_EQ(TRUE, ::SendMessage(hLink, WM_SETCURSOR, (WPARAM)hLink, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        // The dialog's WM_CTLCOLORSTATIC handler is given the bound object.
        ::RedrawWindow(hLink, NULL, NULL, RDW_INVALIDATE | RDW_ERASE);
        // Redrawing is asynchronous, so the test polls for the flag.
        EXPECT_TRUE(WaitUntil([&] { return dlg.linkColoured.load(); }));

        // Plain window messages reach their handlers with their parameters.
        EXPECT_TRUE(WaitUntil([&] { return dlg.paints > 0; }));
        // WM_QUERYDRAGICON returns the handler's HCURSOR, which here is the icon handle.
        EXPECT_EQ((LRESULT)dlg.m_hIcon, ::SendMessage(hDlg, WM_QUERYDRAGICON, 0, 0));
        ::SendMessage(hDlg, WM_SYSCOMMAND, 0x10, 0);
        // The message is sent synchronously, and the value is stored without the base class seeing
        // it.
        EXPECT_EQ(0x10u, dlg.lastSysCommand);

        // F1 becomes the Help command, which the application object hands to
        // the main window's WinHelp.
        HELPINFO help = { sizeof(HELPINFO) };
        // Only cbSize and the context type are set; the rest of HELPINFO stays zero.
        help.iContextType = HELPINFO_WINDOW;
        ::SendMessage(hDlg, WM_HELP, 0, (LPARAM)&help);
        EXPECT_EQ(1, dlg.helpCalls);

        // A screenshot of the whole screen is taken only when an environment variable names a
        // folder, and the file name carries the build's name.
        if (const char* dir = getenv("VELMORA_SCREENSHOT_DIR"))
            testsupport::RunCommand("import -window root " + testsupport::ShellQuote(
                std::string(dir) + "/classlib_dialog_" + ExpectedAppName() + ".png"));

        // A dialog opened without a parent is owned by the main window.
        ::PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_OPEN_CHILD, BN_CLICKED),
                      (LPARAM)::GetDlgItem(hDlg, IDC_OPEN_CHILD));
        // The click was posted because OnOpenChild blocks inside the child's modal loop, and a
        // send would block the driver too. Excluding hDlg finds the new dialog rather than the
        // main one.
        HWND hChild = WaitForDialog(ui, hDlg);
        ASSERT_TRUE(hChild != NULL);
        EXPECT_EQ("Child", Narrow(WindowText(hChild)));
        EXPECT_EQ(hDlg, ::GetWindow(hChild, GW_OWNER));
        // The nested modal loop disables its owner.
        EXPECT_FALSE(::IsWindowEnabled(hDlg));
        ::PostMessage(hChild, WM_COMMAND, IDOK, 0);
        // childResult is written only after the child's DoModal returns.
        EXPECT_TRUE(WaitUntil([&] { return dlg.childResult == IDOK; }));
        // Re-enabling the owner is checked separately, because it may become visible after
        // childResult is already set.
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(hDlg) != FALSE; }));

        // A message box by string id: titled with the program's name, owned
        // by the main window, answered No.
        ::PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_ASK, BN_CLICKED), (LPARAM)::GetDlgItem(hDlg, IDC_ASK));
        // This is posted as well, since AfxMessageBox blocks until it is answered.
        HWND hBox = WaitForDialog(ui, hDlg);
        ASSERT_TRUE(hBox != NULL);
        // The box is titled with the program's name, not the dialog's title.
        EXPECT_EQ(ExpectedAppName(), Narrow(WindowText(hBox)));
        EXPECT_EQ(hDlg, ::GetWindow(hBox, GW_OWNER));
        EXPECT_TRUE(testsupport::ChildWithText(hBox, "Keep going?") != NULL);
        ::PostMessage(hBox, WM_COMMAND, IDNO, 0);
        EXPECT_TRUE(WaitUntil([&] { return dlg.askResult == IDNO; }));

        // WM_CLOSE reaches its handler; the default processing then cancels.
        ::PostMessage(hDlg, WM_CLOSE, 0, 0);
    });

    // The count is at least one because a slow close can let the driver's cleanup post another
    // WM_CLOSE.
    EXPECT_GE(dlg.closes, 1);
    EXPECT_EQ(IDCANCEL, result);
    // Exactly one destruction of the dialog window.
    EXPECT_EQ(1, dlg.destroys);
    // The objects let go of their windows when the windows were destroyed.
    EXPECT_TRUE(dlg.m_hWnd == NULL);
    // The subclassed control's object let go of its window too, not only the dialog object.
    EXPECT_TRUE(dlg.m_link.m_hWnd == NULL);
    // AfxGetAppName reports the same build-specific name as the message box title.
    EXPECT_EQ(ExpectedAppName(), Narrow(AfxGetAppName()));
}

// A plain CDialog acts as main window here, checked for Enter handling and for what the
// main-window pointer does when the object goes.
TEST(DialogTest, EnterEndsWithOkAndMainWindowIsForgottenWithItsObject)
{
    const DWORD ui = ::GetCurrentThreadId();
    INT_PTR result = 0;
    {
        // Kept in its own scope so the object is destroyed before the final check.
        CDialog dlg(IDD_CHILD);
        AfxGetApp()->m_pMainWnd = &dlg;
        RunWithDriver([&] { result = dlg.DoModal(); }, [&] {
            HWND hDlg = WaitForDialog(ui);
            ASSERT_TRUE(hDlg != NULL);
            // No parent and the main window has no window yet: no owner.
            EXPECT_TRUE(::GetWindow(hDlg, GW_OWNER) == NULL);
            ::PostMessage(hDlg, WM_KEYDOWN, VK_RETURN, 0);
        });
        // With no pushbutton focused, Enter ended the dialog with IDOK.
        EXPECT_EQ(IDOK, result);
        // After the window is destroyed, the pointer still names the object.
        EXPECT_EQ(&dlg, AfxGetMainWnd());
    }
    // Destroying the object cleared the application's main-window pointer.
    EXPECT_TRUE(AfxGetMainWnd() == NULL);
}

TEST(DialogTest, EnterPressesTheFocusedPushButtonAndEndsFromAField)
{
    CTestDlg dlg;
    const DWORD ui = ::GetCurrentThreadId();
    INT_PTR result = 0;
    RunWithDriver([&] { result = dlg.DoModal(); }, [&] {
        HWND hDlg = WaitForDialog(ui);
        ASSERT_TRUE(hDlg != NULL);
        // A click gives the button the focus but does not make it the default.
        HWND hButton = ::GetDlgItem(hDlg, IDC_BUTTON);
        ::SendMessage(hButton, BM_CLICK, 0, 0);
        // The click was sent synchronously, so the count is 1 before Enter.
        ASSERT_EQ(1, dlg.buttonClicks);
        // Brings the dialog forward on each try until FocusOf reports the button as focused.
        ASSERT_TRUE(WaitUntil([&] {
            ::SetForegroundWindow(hDlg);
            return testsupport::FocusOf(ui) == hButton;
        }));
        ::PostMessage(hButton, WM_KEYDOWN, VK_RETURN, 0);
        // Enter on the focused pushbutton pressed it, raising the count from 1 to 2 without ending
        // the dialog.
        EXPECT_TRUE(WaitUntil([&] { return dlg.buttonClicks == 2; }));
        EXPECT_TRUE(::IsWindowVisible(hDlg));

        // Enter in the edit ends the dialog with IDOK.
        HWND hEdit = ::GetDlgItem(hDlg, IDC_EDIT);
        ::SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)hEdit, TRUE);
        // WM_NEXTDLGCTL with lParam TRUE takes wParam as the control's handle, so the edit must
        // now have the focus.
        ASSERT_EQ(hEdit, testsupport::FocusOf(ui));
        ::PostMessage(hEdit, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(IDOK, result);
    // Enter in the edit pressed no button, so the count stays at 2.
    EXPECT_EQ(2, dlg.buttonClicks);
}
