// The converter's main dialog: input and output paths, video and audio
// settings, output size with its proportional link, progress bar and Convert.
#pragma once
#include "ClassLib.h"
#include "resource.h"

class CConverterDlg : public CDialog {
public:
    explicit CConverterDlg(CWnd* pParent = NULL);
    virtual ~CConverterDlg();

    enum { IDD = IDD_CONVERTER_DIALOG };

    // Reference size of the proportional link, taken from the size fields on
    // every click of the check box.
    int refHeight;
    int refWidth;

    CButton m_checkProportional;
    CEdit m_editWidth;
    CComboBox m_comboCodec;
    CEdit m_editVideoBitRate;
    CEdit m_editHeight;
    CComboBox m_comboFrameRate;
    CEdit m_editAudioBitRate;
    CButton m_buttonOpen;
    CButton m_buttonConvert;
    CButton m_buttonBrowse;
    CProgressCtrl m_progress;
    CEdit m_editOutput;
    CEdit m_editInput;
    HICON m_hIcon;

    // Opens the help file from the program's folder; both arguments are ignored.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Handles the worker's progress and completion messages.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog();
    virtual void OnCancel();

    // Convert is disabled for the time of a conversion; the keyboard focus
    // that it had waits on Open meanwhile and comes back with EnableConvert.
    void DisableConvert();
    void EnableConvert();
    bool m_convertLentFocus = false;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnConvert();
    afx_msg void OnOpen();
    afx_msg void OnBrowse();
    afx_msg void OnDestroy();
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnChangeHeight();
    afx_msg void OnChangeWidth();
    afx_msg void OnProportional();

    DECLARE_MESSAGE_MAP()
};

// The dialog's path fields as last read (at most 259 characters and the NUL).
extern WCHAR inputPathText[MAX_PATH];
extern WCHAR outputPathText[MAX_PATH];
