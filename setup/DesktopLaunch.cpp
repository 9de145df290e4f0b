// The desktop's shell starts the program for the setup program: the desktop
// window's shell view hands out the shell's automation object, whose
// IShellDispatch2::ShellExecute runs in the desktop's process, with its rights.
#include "DesktopLaunch.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace {

// One interface pointer, released at the end of its scope.
template <class Interface>
class ComRef {
public:
    ComRef() : p_(NULL) {}
    ~ComRef()
    {
        if (p_)
            p_->Release();
    }
    Interface* operator->() const { return p_; }
    Interface* Get() const { return p_; }
    Interface** Out() { return &p_; }
    void** OutAsVoid() { return reinterpret_cast<void**>(&p_); }

private:
    ComRef(const ComRef&);
    ComRef& operator=(const ComRef&);
    Interface* p_;
};

// The shell's automation object, reached through the desktop window: the shell
// windows' desktop entry, its browser, the browser's current view, and that
// view's automation object's Application.
bool DesktopShell(ComRef<IShellDispatch2>& shell)
{
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, NULL, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.OutAsVoid())))
        return false;
    VARIANT location, root;
    VariantInit(&location);
    V_VT(&location) = VT_I4;
    V_I4(&location) = CSIDL_DESKTOP;
    VariantInit(&root);
    LONG desktopWindow = 0;
    ComRef<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                              desktop.Out()) != S_OK ||
        !desktop.Get())
        return false;
    ComRef<IServiceProvider> services;
    ComRef<IShellBrowser> browser;
    ComRef<IShellView> view;
    ComRef<IDispatch> background;
    ComRef<IShellFolderViewDual> folderView;
    ComRef<IDispatch> application;
    return SUCCEEDED(desktop->QueryInterface(IID_IServiceProvider, services.OutAsVoid())) &&
           SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.OutAsVoid())) &&
           SUCCEEDED(browser->QueryActiveShellView(view.Out())) &&
           SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutAsVoid())) &&
           SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, folderView.OutAsVoid())) &&
           SUCCEEDED(folderView->get_Application(application.Out())) && application.Get() &&
           SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.OutAsVoid()));
}

bool StartThroughDesktopShell(LPCSTR programPath)
{
    ComRef<IShellDispatch2> shell;
    if (!DesktopShell(shell))
        return false;
    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, programPath, -1, widePath, MAX_PATH))
        return false;
    BSTR file = SysAllocString(widePath);
    if (!file)
        return false;
    VARIANT none, show;
    VariantInit(&none);
    VariantInit(&show);
    V_VT(&show) = VT_I4;
    V_I4(&show) = SW_SHOWNORMAL;
    // ShellExecute is also a macro of shellapi.h (ShellExecuteA here): it
    // renames the method alike in its declaration and in this call.
    HRESULT hr = shell->ShellExecute(file, none, none, none, show);
    SysFreeString(file);
    return SUCCEEDED(hr);
}

} // namespace

void StartAsDesktopUser(LPCSTR programPath)
{
    if (!StartThroughDesktopShell(programPath))
        ShellExecuteA(NULL, NULL, programPath, NULL, NULL, SW_SHOWNORMAL);
}
