// Open and Browse: the input and output choosers and the proposed output name.
#include "ConverterDlg.h"

#include <commdlg.h>

#include "ConverterApp.h"
#include "ConverterText.h"
#include "FileSize.h"

void CConverterDlg::OnOpen()
{
    static const WCHAR filter[] =
        _T("Supported types (*.avi;*.divx;*.mpg;*.mpeg;*.mov;*.m1v;*.m2v)\0")
        _T("*.avi;*.divx;*.mpg;*.mpeg;*.mov;*.m1v;*.m2v\0")
        _T("All files\0*.*\0");
    WCHAR file[MAX_PATH] = {0};
    OPENFILENAMEW ofn;
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = NULL;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = _T("");
    ofn.Flags = OFN_EXPLORER | OFN_NONETWORKBUTTON | OFN_SHOWHELP;
    ofn.lpstrDefExt = _T("");
    if (!GetOpenFileNameW(&ofn))
        return;

    // lstrcpynW copies at most MAX_PATH - 1 characters and always adds the terminator.
    lstrcpynW(inputPathText, file, MAX_PATH);
    m_editInput.SetWindowText(inputPathText);

    // Propose base.3gp, base1.3gp, base2.3gp, ...: the first name not yet taken.
    CString path(inputPathText);
    // For C:\v\clip.avi the last dot ends base at C:\v\clip, and the tries run C:\v\clip.3gp,
    // C:\v\clip1.3gp, C:\v\clip2.3gp and so on.
    int dot = path.ReverseFind('.');
    CString base = dot >= 0 ? path.Left(dot) : CString();
    CString candidate;
    for (int n = 0;; ++n) {
        candidate = base;
        if (n != 0) {
            WCHAR number[16];
            wsprintfW(number, _T("%d"), n);
            candidate += number;
        }
        candidate += _T(".3gp");
        // A name that cannot be opened gives -1 and is taken; an existing file, even an empty one,
        // gives 0 or more and moves on to the next number.
        if (GetFileSize64(candidate) < 0)
            break;
    }
    m_editOutput.SetWindowText(candidate);
}

void CConverterDlg::OnBrowse()
{
    const int size = 512;
    // The name box shows the pattern *.3gp unless the output field holds a name part.
    WCHAR file[size] = _T("*.3gp");
    WCHAR fileTitle[size] = {0};
    WCHAR initialDir[size] = {0};

    CString current, folder, name;
    m_editOutput.GetWindowText(current);
    // A field holding only out.3gp has no backslash, so the initial folder is empty and the name
    // is out.3gp.
    SplitPath(current, folder, name);
    lstrcpynW(initialDir, folder, size);
    if (!name.IsEmpty())
        lstrcpynW(file, name, size);

    OPENFILENAMEW ofn;
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = _T("3GP Files\0*.3gp\0");
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = size;
    ofn.lpstrInitialDir = initialDir;
    ofn.lpstrTitle = _T("Select Output");
    ofn.Flags = OFN_HIDEREADONLY;
    // A cancel returns false and leaves the output field as it was.
    if (!GetSaveFileNameW(&ofn))
        return;

    // The path field holds 259 characters; a longer choice would be cut into
    // another file's name, so it is refused.
    if (lstrlenW(file) >= MAX_PATH) {
        AfxMessageBox(kPathTooLong, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The length check above guarantees that this copy keeps the whole path.
    lstrcpynW(outputPathText, file, MAX_PATH);
    m_editOutput.SetWindowText(outputPathText);
}
