// Convert: checks the files, hands the settings to the engine's worker thread,
// and follows its progress and completion messages.
#include "ConverterDlg.h"

#include "ConversionJob.h"
#include "ConverterApp.h"
#include "ConverterText.h"
#include "FileSize.h"

WCHAR inputPathText[MAX_PATH];
WCHAR outputPathText[MAX_PATH];

static const TCHAR kOutputIsInput[] = _T("The output file cannot be the input file.");

// Reads a path field into its 260-unit buffer; false when the field is longer.
static bool ReadPathField(CWnd& edit, WCHAR* buffer)
{
    buffer[0] = 0;
    if (edit.GetWindowTextLength() >= MAX_PATH)
        return false;
    edit.GetWindowText(buffer, MAX_PATH);
    return true;
}

// True when both paths name one existing file (by its identity on disk, so
// another spelling of the same path is recognised too).
static bool IsSameFile(const WCHAR* first, const WCHAR* second)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE a = CreateFileW(first, 0, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE b = CreateFileW(second, 0, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    bool same = false;
    if (a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION ia, ib;
        if (GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib))
            same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber
                && ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    }
    if (!same && b != INVALID_HANDLE_VALUE) {
        WCHAR fullA[MAX_PATH * 2], fullB[MAX_PATH * 2];
        DWORD la = GetFullPathNameW(first, MAX_PATH * 2, fullA, NULL);
        DWORD lb = GetFullPathNameW(second, MAX_PATH * 2, fullB, NULL);
        same = la > 0 && la < MAX_PATH * 2 && lb > 0 && lb < MAX_PATH * 2
            && lstrcmpiW(fullA, fullB) == 0;
    }
    if (a != INVALID_HANDLE_VALUE)
        CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE)
        CloseHandle(b);
    return same;
}

// Converts the path into an engine field when the engine can be given it
// exactly; shows why not.
static bool ToEngineField(const WCHAR* path, char* field)
{
    switch (ToAnsiPath(path, field)) {
    case ANSI_PATH_FITS:
        return true;
    case ANSI_PATH_TOO_LONG:
        AfxMessageBox(kPathTooLong, MB_OK | MB_ICONEXCLAMATION);
        return false;
    default: {
        WCHAR text[1024]; // wsprintfW writes at most 1024 characters
        wsprintfW(text, kPathNotInCodePage, path);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    }
}

// Converts both paths into the settings' fields. Refuses paths that the
// engine could not be given exactly, and an output that would overwrite the
// input while it is being read.
static bool CheckPaths(const WCHAR* input, const WCHAR* output, ConversionSettings& settings)
{
    if (!ToEngineField(input, settings.inputPath) || !ToEngineField(output, settings.outputPath))
        return false;
    if (IsSameFile(input, output)) {
        AfxMessageBox(kOutputIsInput, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// A disabled control cannot keep the keyboard focus: left on Convert, the
// focus would be nowhere, and Tab, Esc and the other keys would do nothing
// until a click. The dialog manager moves it to Open first, a button that
// stays enabled, where Esc still asks before exiting and Enter presses Open
// (the chooser for the next file) instead of ending the dialog, as Enter in
// a field would.
void CConverterDlg::DisableConvert()
{
    m_convertLentFocus = ::GetFocus() == m_buttonConvert.m_hWnd;
    if (m_convertLentFocus)
        SendMessage(WM_NEXTDLGCTL, (WPARAM)m_buttonOpen.m_hWnd, TRUE);
    m_buttonConvert.EnableWindow(FALSE);
}

// Enables Convert again and gives it back the focus it lent, so that the next
// Enter converts the next file rather than closing the dialog.
void CConverterDlg::EnableConvert()
{
    m_buttonConvert.EnableWindow(TRUE);
    if (m_convertLentFocus) {
        m_convertLentFocus = false;
        SendMessage(WM_NEXTDLGCTL, (WPARAM)m_buttonConvert.m_hWnd, TRUE);
    }
}

void CConverterDlg::OnConvert()
{
    // One conversion at a time: a click that reaches a disabled Convert counts for nothing.
    if (!m_buttonConvert.IsWindowEnabled())
        return;
    bool inputFits = ReadPathField(m_editInput, inputPathText);
    bool outputFits = ReadPathField(m_editOutput, outputPathText);
    // A missing, unreadable or empty input file: nothing to do.
    if (inputFits && GetFileSize64(inputPathText) <= 0)
        return;
    if (!inputFits || !outputFits) {
        AfxMessageBox(kPathTooLong, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!CheckPaths(inputPathText, outputPathText, g_conversionSettings))
        return;
    if (OutputHasContent(outputPathText)
        && AfxMessageBox(theApp.GetText(_T("FileExists")), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    DisableConvert();

    // The fields may have changed while the question was open: read them again
    // and check once more before the engine gets them.
    ConversionSettings& settings = g_conversionSettings;
    settings.notifyWindow = m_hWnd;
    bool ok = ReadPathField(m_editInput, inputPathText) && ReadPathField(m_editOutput, outputPathText);
    ok = ok && GetFileSize64(inputPathText) > 0 && CheckPaths(inputPathText, outputPathText, settings);
    if (!ok) {
        EnableConvert();
        return;
    }
    settings.videoCodec = m_comboCodec.GetCurSel() == 0 ? VIDEO_CODEC_MPEG4 : VIDEO_CODEC_H263;
    settings.videoBitRate = ReadNumberField(m_editVideoBitRate);
    settings.frameRate = 0;
    int rateItem = m_comboFrameRate.GetCurSel();
    if (rateItem != CB_ERR) {
        CString rateText;
        m_comboFrameRate.GetLBText(rateItem, rateText);
        settings.frameRate = ParseNumber(rateText.Left(254));
    }
    settings.width = ReadNumberField(m_editWidth);
    settings.height = ReadNumberField(m_editHeight);
    settings.audioBitRate = ReadNumberField(m_editAudioBitRate);

    HANDLE worker = CreateThread(NULL, 0, ConversionThreadMain, &settings, 0, NULL);
    if (worker == NULL) {
        // Without a worker no completion message would come to enable Convert.
        EnableConvert();
        return;
    }
    CloseHandle(worker);
    m_progress.SetPos(0);
}

LRESULT CConverterDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONVERT_PROGRESS:
        m_progress.SetPos((int)wParam);
        return 0;
    case WM_CONVERT_DONE:
        AfxMessageBox(theApp.GetText(_T("ConversionComplete")), MB_OK);
        m_progress.SetPos(0);
        EnableConvert();
        return 0;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}
