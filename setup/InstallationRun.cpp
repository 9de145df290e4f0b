// The installation, run when the user presses Finish: the package goes to a
// temporary file and is unpacked into the destination folder, then the program
// group with its shortcut and the uninstall entry are written, success is
// reported and the converter may be started. The wizard closes afterwards.
#include "DesktopLaunch.h"
#include "FinishPage.h"
#include "InstallationRun.h"
#include "ServerSetupPage.h"
#include "SetupPackage.h"
#include "resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string.h>

namespace {

// Prefix of the temporary package file's name, which GetTempFileName makes
// unique in the temporary folder.
const char PACKAGE_FILE_PREFIX[] = "vel";
const char MAKER_FOLDER[] = "Quillfen";
const char UNINSTALLER_FILE_NAME[] = "uninst.exe";
const char UNINSTALL_KEY_BASE[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// PathAppendA into a MAX_PATH buffer, only when the joined path fits in it
// (PathAppendA puts one backslash between the parts).
bool AppendPath(char* path, LPCSTR more)
{
    size_t length = strlen(path);
    while (*more == '\\')
        ++more;
    size_t separator = (length > 0 && path[length - 1] != '\\') ? 1 : 0;
    if (length + separator + strlen(more) >= MAX_PATH)
        return false;
    return PathAppendA(path, more) != FALSE;
}

// Copies the folder into a MAX_PATH buffer and appends a file name to it.
bool BuildPath(char* path, LPCSTR folder, LPCSTR fileName)
{
    if (strlen(folder) >= MAX_PATH)
        return false;
    strcpy(path, folder);
    return AppendPath(path, fileName);
}

void SetStringValue(HKEY key, LPCSTR name, LPCSTR text)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(strlen(text) + 1));
}

} // namespace

HRESULT CreateShortcut(LPCSTR targetPath, LPCSTR shortcutPath, LPCSTR description)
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

    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, widePath, MAX_PATH))
        widePath[0] = 0;
    hr = file->Save(widePath, TRUE);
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
    if (!BuildPath(converterPath, destination, converterName) ||
        !BuildPath(uninstallerPath, destination, UNINSTALLER_FILE_NAME)) {
        AfxMessageBox(IDS_CANT_CREATE_DIR, MB_OK);
        return FALSE;
    }

    // The package goes to a file of its own in the temporary folder, which
    // GetTempFileName creates under a name no other file there has (so a
    // user's file is never overwritten, and two setups do not share one);
    // it is deleted on every way out of the run.
    char tempFolder[256];
    char packagePath[MAX_PATH];
    DWORD tempLength = GetTempPathA(sizeof tempFolder, tempFolder);
    bool created = tempLength > 0 && tempLength < sizeof tempFolder &&
                   GetTempFileNameA(tempFolder, PACKAGE_FILE_PREFIX, 0, packagePath) != 0;
    bool written = created && ExtractResourceToFile(IDR_SETUP_PACKAGE, RT_INSTALL_NAME, packagePath);
    if (!written) {
        if (created)
            DeleteFileA(packagePath);
        AfxMessageBox(IDS_UNPACK_ERROR, MB_OK);
        return CPropertyPage::OnWizardFinish();
    }

    CreateDirectoryA(destination, NULL);
    // An installation that left a member missing or cut short, or installed
    // nothing, is no success: the user is told, and neither the shortcut nor
    // the uninstall entry is written, for they would point at a converter
    // that may not be there.
    bool complete = UnpackPackage(packagePath, destination);
    DeleteFileA(packagePath);
    if (!complete) {
        AfxMessageBox(IDS_UNPACK_ERROR, MB_OK);
        return CPropertyPage::OnWizardFinish();
    }

    char groupPath[MAX_PATH];
    if (!SHGetSpecialFolderPathA(NULL, groupPath, CSIDL_PROGRAMS, TRUE))
        return CPropertyPage::OnWizardFinish();
    CString productFolder = LoadText(IDS_PRODUCT_FOLDER);
    char shortcutPath[MAX_PATH];
    if (!AppendPath(groupPath, MAKER_FOLDER))
        return CPropertyPage::OnWizardFinish();
    CreateDirectoryA(groupPath, NULL);
    if (!AppendPath(groupPath, productFolder))
        return CPropertyPage::OnWizardFinish();
    CreateDirectoryA(groupPath, NULL);
    if (!BuildPath(shortcutPath, groupPath, productFolder + ".lnk"))
        return CPropertyPage::OnWizardFinish();

    CreateShortcut(converterPath, shortcutPath, LoadText(IDS_SHORTCUT_DESCRIPTION));

    HKEY key;
    CString keyPath = CString(UNINSTALL_KEY_BASE) + LoadText(IDS_UNINSTALL_KEY_NAME);
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS)
        return CPropertyPage::OnWizardFinish();
    SetStringValue(key, "DisplayName", LoadText(IDS_UNINSTALL_DISPLAY_NAME));
    SetStringValue(key, "UninstallString", CString(uninstallerPath) + " -c");
    RegCloseKey(key);

    AfxMessageBox(IDS_SETUP_FINISHED, MB_OK);
    LRESULT state = ::SendMessageA(m_launchCheck.GetSafeHwnd(), BM_GETSTATE, 0, 0);
    if (state & 0x3)
        StartAsDesktopUser(converterPath);
    return CPropertyPage::OnWizardFinish();
}
