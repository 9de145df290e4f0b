// The installation, run when the user presses Finish: the package goes to a
// temporary file and is unpacked into the destination folder, then the program
// group with its shortcut and the uninstall entry are written, success is
// reported and the converter may be started. The wizard closes afterwards.
#include "DesktopLaunch.h"
#include "FinishPage.h"
#include "InstallationRun.h"
#include "PageText.h"
#include "ServerSetupPage.h"
#include "SetupPackage.h"
#include "resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string.h>

#include <string>

namespace {

// Prefix of the temporary package file's name, which GetTempFileName makes
// unique in the temporary folder.
const WCHAR PACKAGE_FILE_PREFIX[] = {'v', 'e', 'l', 0};
const char MAKER_FOLDER[] = "Quillfen";
const char UNINSTALLER_FILE_NAME[] = "uninst.exe";
const char UNINSTALL_KEY_BASE[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

typedef std::basic_string<WCHAR> WideString;

WideString Widen(LPCSTR text)
{
    return WideString(text, text + strlen(text));
}

BOOL PathAppendOf(char* path, const char* more)
{
    return PathAppendA(path, more);
}

BOOL PathAppendOf(WCHAR* path, const WCHAR* more)
{
    return PathAppendW(path, more);
}

// PathAppend into a MAX_PATH buffer, only when the joined path fits in it
// (PathAppend puts one backslash between the parts).
template <class Char>
bool AppendPath(Char* path, const Char* more)
{
    size_t length = std::char_traits<Char>::length(path);
    while (*more == '\\')
        ++more;
    size_t separator = (length > 0 && path[length - 1] != '\\') ? 1 : 0;
    if (length + separator + std::char_traits<Char>::length(more) >= MAX_PATH)
        return false;
    return PathAppendOf(path, more) != FALSE;
}

// Copies the folder into a MAX_PATH buffer and appends a file name to it.
template <class Char>
bool BuildPath(Char* path, const Char* folder, const Char* fileName)
{
    size_t length = std::char_traits<Char>::length(folder);
    if (length >= MAX_PATH)
        return false;
    std::char_traits<Char>::copy(path, folder, length + 1);
    return AppendPath(path, fileName);
}

void SetStringValue(HKEY key, LPCSTR name, LPCSTR text)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(strlen(text) + 1));
}

} // namespace

HRESULT CreateShortcut(LPCSTR targetPath, LPCWSTR shortcutPath, LPCSTR description)
{
    IShellLinkA* link = NULL;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link));
    if (FAILED(hr))
        return hr;
    IPersistFile* file = NULL;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(hr)) {
        link->Release();
        return hr;
    }
    if (FAILED(link->SetPath(targetPath)))
        AfxMessageBox("SetPath failed!", MB_OK, 0);
    if (FAILED(link->SetDescription(description)))
        AfxMessageBox("SetDescription failed!", MB_OK, 0);

    hr = file->Save(shortcutPath, TRUE);
    if (FAILED(hr))
        AfxMessageBox("Save failed!", MB_OK, 0);
    file->Release();
    link->Release();
    return hr;
}

BOOL CFinishPage::OnWizardFinish()
{
    CString destination = g_strTargetDir;

    // Every path built from the destination must fit its MAX_PATH buffer;
    // a destination too long for them is refused before anything is written,
    // and the wizard stays open so that the user can go back and change it.
    char converterPath[MAX_PATH];
    char uninstallerPath[MAX_PATH];
    CString converterName = LoadText(IDS_CONVERTER_FILE);
    if (!BuildPath<char>(converterPath, destination, converterName) ||
        !BuildPath<char>(uninstallerPath, destination, UNINSTALLER_FILE_NAME)) {
        AfxMessageBox(IDS_CANT_CREATE_DIR, MB_OK);
        return FALSE;
    }

    // The package goes to a file of its own in the temporary folder, which
    // GetTempFileName creates under a name no other file there has (so a
    // user's file is never overwritten, and two setups do not share one);
    // it is deleted on every way out of the run. The temporary folder lies in
    // the user's profile, whose name the ANSI code page may not hold (a Polish
    // name on a Western European system): its path is taken in UTF-16, for
    // the ANSI functions would give a look-alike folder of another name.
    WCHAR tempFolder[MAX_PATH + 1];
    WCHAR packagePath[MAX_PATH];
    DWORD tempLength = GetTempPathW(MAX_PATH + 1, tempFolder);
    bool created = tempLength > 0 && tempLength <= MAX_PATH &&
                   GetTempFileNameW(tempFolder, PACKAGE_FILE_PREFIX, 0, packagePath) != 0;
    bool written = created && ExtractResourceToFile(IDR_SETUP_PACKAGE, RT_INSTALL_NAME, packagePath);
    if (!written) {
        if (created)
            DeleteFileW(packagePath);
        AfxMessageBox(IDS_UNPACK_ERROR, MB_OK);
        return CPropertyPage::OnWizardFinish();
    }

    CreateDirectoryA(destination, NULL);
    // An installation that left a member missing or cut short, or installed
    // nothing, is no success: the user is told, and neither the shortcut nor
    // the uninstall entry is written, for they would point at a converter
    // that may not be there.
    bool complete = UnpackPackage(packagePath, destination);
    DeleteFileW(packagePath);
    if (!complete) {
        AfxMessageBox(IDS_UNPACK_ERROR, MB_OK);
        return CPropertyPage::OnWizardFinish();
    }

    // The Programs folder lies in the user's profile too: its path is taken
    // in UTF-16, as the temporary folder's is.
    WCHAR groupPath[MAX_PATH];
    if (!SHGetSpecialFolderPathW(NULL, groupPath, CSIDL_PROGRAMS, TRUE))
        return CPropertyPage::OnWizardFinish();
    WideString productFolder = LoadWideSetupText(IDS_PRODUCT_FOLDER);
    WCHAR shortcutPath[MAX_PATH];
    if (!AppendPath(groupPath, Widen(MAKER_FOLDER).c_str()))
        return CPropertyPage::OnWizardFinish();
    CreateDirectoryW(groupPath, NULL);
    if (!AppendPath(groupPath, productFolder.c_str()))
        return CPropertyPage::OnWizardFinish();
    CreateDirectoryW(groupPath, NULL);
    if (!BuildPath(shortcutPath, groupPath, (productFolder + Widen(".lnk")).c_str()))
        return CPropertyPage::OnWizardFinish();

    CreateShortcut(converterPath, shortcutPath, LoadText(IDS_SHORTCUT_DESCRIPTION));

    HKEY key;
    CString keyPath = CString(UNINSTALL_KEY_BASE) + LoadText(IDS_UNINSTALL_KEY_NAME);
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS)
        return CPropertyPage::OnWizardFinish();
    SetStringValue(key, "DisplayName", LoadText(IDS_UNINSTALL_DISPLAY_NAME));
    // The uninstaller's path is quoted: unquoted, a path with a space
    // ("C:\Program Files\...") would run C:\Program.exe with the rest as its
    // arguments.
    SetStringValue(key, "UninstallString", CString("\"") + uninstallerPath + "\" -c");
    RegCloseKey(key);

    AfxMessageBox(IDS_SETUP_FINISHED, MB_OK);
    LRESULT state = ::SendMessageA(m_launchCheck.GetSafeHwnd(), BM_GETSTATE, 0, 0);
    if (state & 0x3)
        StartAsDesktopUser(converterPath);
    return CPropertyPage::OnWizardFinish();
}
