#include "ServerSetupPage.h"
#include "AnsiPath.h"
#include "PageText.h"
#include "resource.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CServerSetupPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CServerSetupPage, CPropertyPage)
    ON_BN_CLICKED(IDC_BROWSE, &CServerSetupPage::OnBrowse)
END_MESSAGE_MAP()

CServerSetupPage::CServerSetupPage()
    : CPropertyPage(IDD_SERVER_SETUP_PAGE)
{
    m_psp.dwFlags &= ~PSP_HASHELP;
}

CServerSetupPage::~CServerSetupPage()
{
}

void CServerSetupPage::DoDataExchange(CDataExchange*)
{
}

BOOL CServerSetupPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetControlFromStringTable(m_hWnd, IDC_SERVER_SETUP_TEXT, IDS_SERVER_SETUP_TEXT);
    SetControlFromStringTable(m_hWnd, IDC_BROWSE, IDS_BROWSE);

    // Default: the program-files folder (created by the shell if missing), or
    // the fixed "C:\Program Files\" when the shell cannot give it, plus the
    // product folder.
    char product[SETUP_TEXT_CHARS];
    LoadSetupText(IDS_PRODUCT_FOLDER, product);
    char folder[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(NULL, folder, CSIDL_PROGRAM_FILES, TRUE)) {
        if (LoadStringA(GetModuleHandleA(NULL), IDS_DEFAULT_PROGRAM_FILES, folder, MAX_PATH) <= 0)
            folder[0] = '\0';
    }
    PathAppendA(folder, product);
    SetDlgItemText(IDC_TARGET_DIR, folder);
    return TRUE;
}

// True when the last component (trailing separators aside) ends in a dot or a
// space: Windows drops these when it creates the folder, so the installation
// would land in a folder of another name, and its members fail.
static bool LastComponentEndsInDotOrSpace(const std::string& path)
{
    std::string::size_type last = path.find_last_not_of("\\/");
    return last != std::string::npos && (path[last] == '.' || path[last] == ' ');
}

// The page's rule for a folder's text, typed or chosen with Browse: the
// UTF-16 text is converted into `ansi` (MAX_PATH bytes), and taken only when
// the ANSI code page holds it exactly (a look-alike letter would name another
// folder, perhaps one that holds a user's files) and its last part does not
// end in a dot or a space. When the code page cannot hold it, `ansi` is empty.
static bool TakeFolderText(const WCHAR* text, char* ansi)
{
    return ToAnsiPath(text, ansi) == ANSI_PATH_FITS && !LastComponentEndsInDotOrSpace(ansi);
}

void CServerSetupPage::OnBrowse()
{
    // The browser's wide functions: the folder comes back as it is named,
    // never as the ANSI functions' look-alike (C:\T\Lódz for C:\T\Łódź),
    // which may be another folder that holds a user's files.
    WCHAR folder[MAX_PATH] = {0};
    std::basic_string<WCHAR> title = LoadWideSetupText(IDS_BROWSE_TITLE);

    BROWSEINFOW info = {};
    info.hwndOwner = NULL;
    info.pidlRoot = NULL;
    info.pszDisplayName = folder;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = NULL;
    info.lParam = 0;
    info.iImage = 0;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    if (!item)
        return; // cancelled: the edit keeps its text
    BOOL isPath = SHGetPathFromIDListW(item, folder);
    CoTaskMemFree(item);
    if (!isPath)
        return;

    // The chosen folder, one backslash, then the product folder.
    std::basic_string<WCHAR> path = folder;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += LoadWideSetupText(IDS_PRODUCT_FOLDER);

    // The rule for typed text: a folder that the ANSI code page cannot hold
    // exactly is refused here, and the edit keeps its text.
    char text[MAX_PATH];
    if (!TakeFolderText(path.c_str(), text)) {
        AfxMessageBox(IDS_CANT_CREATE_DIR, MB_OK);
        return;
    }
    SetDlgItemText(IDC_TARGET_DIR, text);
}

// A full path as PathIsRelative judges it, without the two forms that still
// depend on the current drive: "C:\dir" (or "C:/dir") and "\\server\share\dir"
// pass; "", "dir", "dir\sub", "C:dir" and "\dir" do not. A path that is not
// full would be probed and installed relative to the current folder, and the
// shortcut and uninstall entry would record paths that lead nowhere.
static bool IsFullPath(const char* path)
{
    if (PathIsRelativeA(path))
        return false;
    if (path[0] == '\\')
        return path[1] == '\\';
    return PathGetDriveNumberA(path) >= 0 && (path[2] == '\\' || path[2] == '/');
}

// Walks the path component by component from the first: a component that
// exists (folder or file) is accepted; a missing one must be creatable, and
// the probe folder is removed again at once. So the path passes exactly when
// every component but the last exists and the last exists or can be created,
// and no folder is left behind. A network path is refused here: its first
// component is empty.
static bool TargetFolderCanExist(const std::string& text)
{
    std::string built;
    std::string rest = text;
    while (!rest.empty()) {
        if (!built.empty())
            built += '\\';
        std::string::size_type slash = rest.find('\\');
        if (slash == std::string::npos) {
            built += rest;
            rest.clear();
        } else {
            built += rest.substr(0, slash);
            rest.erase(0, slash + 1);
        }
        if (GetFileAttributesA(built.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!CreateDirectoryA(built.c_str(), NULL))
            return false;
        RemoveDirectoryA(built.c_str());
    }
    return true;
}

LRESULT CServerSetupPage::OnWizardNext()
{
    // The field's text as typed, read in UTF-16.
    HWND field = ::GetDlgItem(m_hWnd, IDC_TARGET_DIR);
    std::vector<WCHAR> typed(GetWindowTextLengthW(field) + 1);
    GetWindowTextW(field, typed.data(), static_cast<int>(typed.size()));
    char text[MAX_PATH];
    bool taken = TakeFolderText(typed.data(), text);
    g_strTargetDir = text;

    if (!taken || !IsFullPath(text) || !TargetFolderCanExist(text)) {
        AfxMessageBox(IDS_CANT_CREATE_DIR, MB_OK);
        return -1; // stay on this page
    }
    return CPropertyPage::OnWizardNext();
}
