/*
 * Sets up and runs the main dialog apart from the conversion itself. It binds the member objects
 * to their controls, labels every control from the text table and fills in the default settings.
 * It also adds Help and About to the system menu and handles them, draws the icon while the window
 * is minimised, and asks before Cancel closes the dialog.
 */
#include "ConverterDlg.h"

#include "AboutDlg.h"
#include "ConverterApp.h"

BEGIN_MESSAGE_MAP(CConverterDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_CONVERT, &CConverterDlg::OnConvert)
    ON_BN_CLICKED(IDC_OPEN, &CConverterDlg::OnOpen)
    ON_BN_CLICKED(IDC_BROWSE, &CConverterDlg::OnBrowse)
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_EN_CHANGE(IDC_HEIGHT, &CConverterDlg::OnChangeHeight)
    ON_EN_CHANGE(IDC_WIDTH, &CConverterDlg::OnChangeWidth)
    ON_BN_CLICKED(IDC_PROPORTIONAL, &CConverterDlg::OnProportional)
END_MESSAGE_MAP()

CConverterDlg::CConverterDlg(CWnd* pParent)
    : CDialog(CConverterDlg::IDD, pParent)
    // The link starts from the size the dialog shows at start.
    , refHeight(144)
    , refWidth(176)
{
    // The icon is loaded once here and used for both title bar icons, the minimised drawing and
    // the drag cursor.
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CConverterDlg::~CConverterDlg()
{
}

void CConverterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROPORTIONAL, m_checkProportional);
    DDX_Control(pDX, IDC_WIDTH, m_editWidth);
    DDX_Control(pDX, IDC_CODEC, m_comboCodec);
    DDX_Control(pDX, IDC_VIDEO_BITRATE, m_editVideoBitRate);
    DDX_Control(pDX, IDC_HEIGHT, m_editHeight);
    DDX_Control(pDX, IDC_FRAMERATE, m_comboFrameRate);
    DDX_Control(pDX, IDC_AUDIO_BITRATE, m_editAudioBitRate);
    DDX_Control(pDX, IDC_OPEN, m_buttonOpen);
    DDX_Control(pDX, IDC_CONVERT, m_buttonConvert);
    DDX_Control(pDX, IDC_BROWSE, m_buttonBrowse);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_OUTPUT, m_editOutput);
    DDX_Control(pDX, IDC_INPUT, m_editInput);
}

BOOL CConverterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    const CTextTable& texts = theApp;
    // FALSE returns the window's own copy of the menu to change; without a system menu it is NULL
    // and the new entries are skipped.
    CMenu* sysMenu = GetSystemMenu(FALSE);
    if (sysMenu != NULL) {
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, IDM_HELP, texts.GetText(_T("HelpMenu")));
        sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, texts.GetText(_T("AboutMenu")));
    }

    SetWindowText(texts.GetText(_T("ProgName")));
    // Pairs of control id and text key; both bitrate labels share one key.
    static const struct {
        int id;
        const TCHAR* key;
    } labels[] = {
        {IDC_INPUT_DESC, _T("InputDesc")},
        {IDC_OUTPUT_DESC, _T("OutputDesc")},
        {IDC_RESOLUTION_DESC, _T("Resolution")},
        {IDC_PROPORTIONAL, _T("Proportional")},
        {IDC_OPEN, _T("Open")},
        {IDC_BROWSE, _T("Browse")},
        {IDC_VIDEO_BITRATE_DESC, _T("BitrateDesc")},
        {IDC_AUDIO_BITRATE_DESC, _T("BitrateDesc")},
        {IDC_FRAMERATE_DESC, _T("FramerateDesc")},
        {IDC_CODEC_DESC, _T("CodecDesc")},
        {IDC_VIDEO_GROUP, _T("Video")},
        {IDC_AUDIO_GROUP, _T("Audio")},
        {IDC_CONVERT, _T("Convert")},
    };
    for (const auto& label : labels)
        SetDlgItemText(label.id, texts.GetText(label.key));

    // These are the defaults shown at start; the size 176 by 144 matches the reference size set in
    // the constructor.
    m_checkProportional.SetCheck(BST_CHECKED);
    m_progress.SetRange(0, 100);
    m_comboCodec.SetCurSel(0);
    m_editVideoBitRate.SetWindowText(_T("64000"));
    m_comboFrameRate.SetCurSel(3);
    m_editWidth.SetWindowText(_T("176"));
    m_editHeight.SetWindowText(_T("144"));
    m_editAudioBitRate.SetWindowText(_T("8000"));
    m_buttonConvert.EnableWindow(TRUE);
    // FFmpeg registers its formats and codecs by itself: nothing to do here.

    return TRUE;
}

void CConverterDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits of the command are masked off, so IDM_HELP and IDM_ABOUTBOX only match if
    // their own low four bits are zero.
    switch (nID & 0xFFF0) {
    case IDM_HELP:
        WinHelp(0, 0);
        break;
    case IDM_ABOUTBOX: {
        // DoModal returns once the About box has closed, so the dialog is deleted right after.
        CAboutDlg* about = new CAboutDlg();
        about->DoModal();
        delete about;
        break;
    }
    default:
        CDialog::OnSysCommand(nID, lParam);
        break;
    }
}

void CConverterDlg::WinHelp(DWORD_PTR, UINT)
{
    CString path = theApp.m_strAppDir + _T("velmora.chm");
    ShellExecuteW(AfxGetMainWnd()->GetSafeHwnd(), NULL, path, NULL, NULL, SW_SHOWNORMAL);
}

void CConverterDlg::OnCancel()
{
    // The dialog ends only when the question is answered Yes; any other answer keeps it open.
    if (AfxMessageBox(theApp.GetText(_T("WantExitQuest")), MB_YESNO | MB_ICONQUESTION) == IDYES)
        CDialog::OnCancel();
}

void CConverterDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon in the client area: with a width of 37 and an icon of 32, x is (37 - 32 +
    // 1) / 2 = 3.
    int x = (rect.Width() - cxIcon + 1) / 2;
    int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CConverterDlg::OnQueryDragIcon()
{
    // The icon handle serves as the cursor shown while the minimised window is dragged.
    return (HCURSOR)m_hIcon;
}

void CConverterDlg::OnDestroy()
{
    Default();
    CDialog::OnDestroy();
}
