// The installation, end to end: setup.exe is driven through its wizard as a
// person would, in a Wine prefix of these tests' own, and what it leaves on the
// machine is checked: files, installed-file list, shortcut, uninstall entry,
// messages, and the installed converter at work.
#include "gtest_win.h"
#include "gui.h"
#include "media.h"
#include "velmora_app.h"

#include <objbase.h>
#include <prsht.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace testsupport;
using velmoratest::Expect3gp;

namespace {

const int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025;
const int kAgree = 1001, kTargetDir = 1009, kBrowse = 1010, kLaunch = 1017;
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";
const char kUninstallParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kFinished[] = "Setup was successfully finished.";

std::string PrefixDrive()
{
    const char* prefix = getenv("WINEPREFIX");
    return std::string(prefix ? prefix : "") + "/drive_c";
}

// "C:\A\B" -> "<prefix>/drive_c/A/B"
std::string LinuxPathOfC(const std::string& windowsPath)
{
    std::string p = PrefixDrive();
    for (size_t i = 2; i < windowsPath.size(); ++i)
        p += windowsPath[i] == '\\' ? '/' : windowsPath[i];
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

struct PackageMember {
    std::string name;
    std::string data;
};

// The members of the setup package that the build made.
std::vector<PackageMember> BuiltPackage()
{
    std::string bytes = ReadFileBytes(BuildDir() + "/setup/install.pkg");
    std::vector<PackageMember> members;
    size_t at = 0;
    auto le32 = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 3])) << 24;
    };
    while (at + 8 <= bytes.size()) {
        unsigned n = le32(at);
        std::string name = bytes.substr(at + 4, n);
        unsigned size = le32(at + 4 + n);
        members.push_back({name, bytes.substr(at + 8 + n, size)});
        at += 8 + n + size;
    }
    return members;
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Waits until the sheet shows the page that holds control `id`.
HWND WaitForPage(HWND sheet, int id)
{
    HWND page = nullptr;
    WaitUntil(
        [&] {
            page = CurrentPage(sheet);
            return page && GetDlgItem(page, id) && IsWindowVisible(page);
        },
        15000);
    return page;
}

// Process image path of a window's owner ("C:\...\velmora.exe").
std::string ImageOfWindow(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return "";
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameA(process, 0, path, &size))
        path[0] = 0;
    CloseHandle(process);
    return path;
}

BOOL CALLBACK CollectAll(HWND window, LPARAM param)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// A visible top-level window of a process started from the given program file.
HWND FindWindowOfImage(const std::string& windowsExePath)
{
    std::vector<HWND> all;
    EnumWindows(CollectAll, reinterpret_cast<LPARAM>(&all));
    for (HWND w : all)
        if (lstrcmpiA(ImageOfWindow(w).c_str(), windowsExePath.c_str()) == 0)
            return w;
    return nullptr;
}

// Whether a process started from the given program file runs. Asked once the
// setup has ended: a program that the setup starts is running by then, for
// the setup's own start of it returns only once the process exists.
bool ProgramRuns(const std::string& windowsExePath)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool runs = false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !runs; more = Process32Next(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        char path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        runs = QueryFullProcessImageNameA(process, 0, path, &size) && lstrcmpiA(path, windowsExePath.c_str()) == 0 &&
               WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return runs;
}

void EndProcessOfWindow(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

std::string ProgramsFolder()
{
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

std::string ProgramFilesFolder()
{
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, FALSE);
    return path;
}

// A text in UTF-16 from UTF-8.
std::basic_string<WCHAR> Wide(const std::string& utf8)
{
    std::basic_string<WCHAR> wide(utf8.size() + 1, 0);
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

struct Shortcut {
    bool loaded = false;
    std::string target, description;
};

// The shortcut file's Windows path is given in UTF-8.
Shortcut ReadShortcut(const std::string& windowsPath)
{
    Shortcut s;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return s;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char buffer[MAX_PATH] = {};
            link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
            s.target = buffer;
            buffer[0] = 0;
            link->GetDescription(buffer, MAX_PATH);
            s.description = buffer;
            s.loaded = true;
        }
        file->Release();
    }
    link->Release();
    return s;
}

// A REG_SZ value with its stored size, or "<absent>".
std::string RegistryString(const char* name, DWORD* storedSize = nullptr)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<absent>";
    char data[1024] = {};
    DWORD size = sizeof data - 1, type = 0;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return "<absent>";
    if (storedSize)
        *storedSize = size;
    return data;
}

struct Wizard {
    std::string destination;  // typed into the folder field; empty keeps the default
    bool launch = true;
    std::string program;      // the setup.exe to run (Linux path); empty: this build's
    bool browse = false;      // the folder browser opened and closed with OK first
};

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
}

// The setup package that a program file carries, and the languages it has.
std::string PackageOf(const std::string& windowsPath, std::vector<WORD>* languages = nullptr)
{
    HMODULE module = LoadLibraryExA(windowsPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return "";
    if (languages)
        EnumResourceLanguagesA(module, "INSTALL", MAKEINTRESOURCEA(188), CollectLanguage,
                               reinterpret_cast<LONG_PTR>(languages));
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(188), "INSTALL");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    std::string package = data ? std::string(data, SizeofResource(module, resource)) : "";
    FreeLibrary(module);
    return package;
}

// A copy of this flavour's setup.exe, alone in a scratch folder, that carries
// the crafted package <name>.pkg (tests/setup/crafted_packages.py) in place of
// the built one. The PE program gets it with UpdateResource, in each language
// the package resource has; the build links a Winelib setup_<name>.exe for
// each crafted package, for a Winelib module cannot be rewritten so.
std::string SetupCarrying(const std::string& name)
{
    const char* crafted = getenv("VELMORA_CRAFTED_DIR");
    std::string folder = std::string(crafted ? crafted : "") + "/";
    std::string program = MakeScratchDir("setup-" + name) + "/setup.exe";
    std::string built = BuildDir() + "/setup.exe";
    if (ReadFileBytes(built).compare(0, 2, "MZ") != 0) {
        RunCommand("cp " + ShellQuote(folder + "setup_" + name + ".exe") + " " + ShellQuote(program));
        return program;
    }
    RunCommand("cp " + ShellQuote(built) + " " + ShellQuote(program));
    std::string package = ReadFileBytes(folder + name + ".pkg");
    std::vector<WORD> languages;
    PackageOf(ToWindowsPath(program), &languages);
    EXPECT_FALSE(languages.empty());
    HANDLE update = BeginUpdateResourceA(ToWindowsPath(program).c_str(), FALSE);
    EXPECT_TRUE(update != nullptr);
    for (WORD language : languages)
        UpdateResourceA(update, "INSTALL", MAKEINTRESOURCEA(188), language, &package[0],
                        static_cast<DWORD>(package.size()));
    EXPECT_TRUE(EndUpdateResourceA(update, FALSE));
    EXPECT_TRUE(PackageOf(ToWindowsPath(program)) == package) << name;
    return program;
}

std::string TempFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

// The names in the temporary folder, one a line, sorted.
std::string TempFolderFiles()
{
    return FolderTree(LinuxPathOfC(TempFolder()));
}

bool UninstallEntryExists()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

const char kUsersPackage[] = "a user's own install.pkg";

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }

    // A user's file named install.pkg lies in the temporary folder; every run
    // of the setup must leave it, and the folder, as they were.
    void SetUp() override
    {
        package = BuiltPackage();
        ASSERT_GE(package.size(), 6u);
        WriteFileBytes(LinuxPathOfC(TempFolder()) + "/install.pkg", kUsersPackage);
        tempFiles = TempFolderFiles();
    }

    void TearDown() override
    {
        EXPECT_EQ(tempFiles, TempFolderFiles()) << "a package file left in the temporary folder";
        EXPECT_EQ(kUsersPackage, ReadFileBytes(LinuxPathOfC(TempFolder()) + "/install.pkg"));
    }

    // Walks the wizard to Finish and presses it; returns the destination used.
    // The setup program runs alone, copied into an empty folder: it carries
    // everything that it installs.
    std::string RunWizard(GuiProcess& setup, const Wizard& wizard)
    {
        std::string program = wizard.program;
        if (program.empty()) {
            program = MakeScratchDir("setup-alone") + "/setup.exe";
            RunCommand("cp " + ShellQuote(BuildDir() + "/setup.exe") + " " + ShellQuote(program));
        }
        EXPECT_TRUE(setup.Start(ToWindowsPath(program)));
        // The wizard's frame shows the current page's title.
        HWND sheet = setup.WaitForWindow("", 30000, [](HWND w) { return CurrentPage(w) != nullptr; });
        EXPECT_TRUE(sheet != nullptr);
        if (!sheet)
            return "";
        EXPECT_TRUE(WaitForPage(sheet, 1015));
        ClickControl(sheet, kNext);
        HWND page = WaitForPage(sheet, kAgree);
        ClickControl(page, kAgree);  // "I agree."
        EXPECT_TRUE(WaitUntil([&] { return IsChecked(page, kAgree) && IsEnabled(sheet, kNext); }, 5000));
        ClickControl(sheet, kNext);
        page = WaitForPage(sheet, kTargetDir);
        if (wizard.browse) {
            PressButton(page, kBrowse);
            HWND browser = setup.WaitForWindow("", 20000, [](HWND w) {
                return FindWindowExA(w, nullptr, "SysTreeView32", nullptr) != nullptr;
            });
            EXPECT_TRUE(browser != nullptr);
            GuiProcess::Answer(browser, IDOK);
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 10000));
        }
        if (!wizard.destination.empty())
            SetControlText(page, kTargetDir, wizard.destination);
        std::string destination = ControlText(page, kTargetDir);
        ClickControl(sheet, kNext);
        page = WaitForPage(sheet, kLaunch);
        EXPECT_TRUE(page != nullptr);
        if (wizard.launch) {
            ClickControl(page, kLaunch);
            EXPECT_TRUE(WaitUntil([&] { return IsChecked(page, kLaunch); }, 5000));
        }
        EXPECT_TRUE(WaitUntil([&] { return IsEnabled(sheet, kFinish); }, 5000));
        ClickControl(sheet, kFinish);
        return destination;
    }

    // Answers the success box; false when it did not come.
    bool ConfirmSuccess(GuiProcess& setup)
    {
        HWND box = setup.WaitForMessageBox(kFinished, 60000);
        if (!box)
            return false;
        EXPECT_EQ("setup", WindowText(box));
        GuiProcess::Answer(box, IDOK);
        return true;
    }

    // Files, their bytes and the hidden installed-file list.
    void ExpectInstalledFiles(const std::string& destination)
    {
        std::string folder = destination;
        if (folder.back() != '\\')
            folder += '\\';
        std::string linuxFolder = LinuxPathOfC(folder);
        std::string expectedList;
        for (const PackageMember& m : package) {
            EXPECT_TRUE(m.data == ReadFileBytes(linuxFolder + "/" + m.name)) << m.name;
            expectedList += folder + m.name + "\n";
        }
        EXPECT_EQ(expectedList, ReadFileBytes(linuxFolder + "/uninst.dat"));
        DWORD attributes = GetFileAttributesA((folder + "uninst.dat").c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN));
    }

    void ExpectShortcutAndEntry(const std::string& destination)
    {
        std::string folder = destination;
        if (folder.back() == '\\')
            folder.pop_back();
        Shortcut link = ReadShortcut(ProgramsFolder() + "\\Quillfen\\Velmora\\Velmora.lnk");
        EXPECT_TRUE(link.loaded);
        EXPECT_EQ(0, lstrcmpiA((folder + "\\velmora.exe").c_str(), link.target.c_str())) << link.target;
        EXPECT_EQ("Velmora", link.description);

        DWORD size = 0;
        EXPECT_EQ("Velmora (remove only)", RegistryString("DisplayName", &size));
        EXPECT_EQ(sizeof "Velmora (remove only)", size);
        std::string uninstall = "\"" + folder + "\\uninst.exe\" -c";
        EXPECT_EQ(uninstall, RegistryString("UninstallString", &size));
        EXPECT_EQ(uninstall.size() + 1, size);
    }

    // After a failed unpacking: neither the shortcut nor the uninstall entry.
    void ExpectNoShortcutOrEntry()
    {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
                  GetFileAttributesA((ProgramsFolder() + "\\Quillfen\\Velmora\\Velmora.lnk").c_str()));
        EXPECT_FALSE(UninstallEntryExists());
    }

    // Removes what an earlier installation registered.
    void RemoveShortcutAndEntry()
    {
        DeleteFileA((ProgramsFolder() + "\\Quillfen\\Velmora\\Velmora.lnk").c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

    // Answers the one message box, which must say "Unpack error.", and waits
    // for the end of the setup.
    void ExpectUnpackError(GuiProcess& setup)
    {
        HWND box = setup.WaitForMessageBox("", 60000);
        ASSERT_TRUE(box != nullptr);
        EXPECT_EQ("Unpack error.", MessageBoxText(box));
        EXPECT_EQ("setup", WindowText(box));
        GuiProcess::Answer(box, IDOK);
        EXPECT_TRUE(setup.WaitForExit(30000)) << "another message box is waiting";
    }

    std::vector<PackageMember> package;
    std::string tempFiles;
};

// The package holds the converter, its files, the FFmpeg libraries it loads
// and their licence texts, in install order, each as the build made it: the PE
// converter with the five DLLs and the licence texts that lie beside it, the
// Winelib module with the system's shared libraries that it loads and Debian's
// copyright file of those.
TEST_F(InstallTest, PackageHoldsTheInstalledFilesInOrder)
{
    std::vector<std::string> names;
    for (const PackageMember& m : package)
        names.push_back(m.name);
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ((std::vector<std::string>{"velmora.chm", "Velmora.exe", "app.dat"}),
              std::vector<std::string>(names.begin(), names.begin() + 3));
    const bool pe = package[1].data.compare(0, 2, "MZ") == 0;
    std::vector<std::string> ffmpeg = {"libavcodec.so.", "libavformat.so.", "libavutil.so.", "libswscale.so.",
                                       "libswresample.so."};
    std::vector<std::string> licenses = {"ffmpeg-copyright.txt"};
    std::string libs = RunCommand("gcc -print-multiarch").output;
    libs = "/usr/lib/" + libs.substr(0, libs.find('\n')) + "/";
    if (pe) {
        ffmpeg = {"avcodec-59.dll", "avformat-59.dll", "avutil-57.dll", "swscale-6.dll", "swresample-4.dll"};
        licenses = {"dav1d-COPYING.txt",        "ffmpeg-COPYING.GPLv3.txt", "ffmpeg-COPYING.LGPLv3.txt",
                    "opencore-amr-LICENSE.txt", "opencore-amr-NOTICE.txt",  "zlib-LICENSE.txt"};
        libs = AppDir() + "/";
    }
    ASSERT_GT(names.size(), 3 + licenses.size());
    const size_t firstLicense = names.size() - licenses.size();
    EXPECT_EQ(licenses, std::vector<std::string>(names.begin() + firstLicense, names.end()));
    if (pe)
        EXPECT_EQ(ffmpeg, std::vector<std::string>(names.begin() + 3, names.begin() + firstLicense));
    size_t next = 0;
    for (size_t i = 3; i < firstLicense; ++i) {
        while (next < ffmpeg.size() && names[i].rfind(ffmpeg[next], 0) != 0)
            ++next;
        EXPECT_LT(next, ffmpeg.size()) << names[i] << " out of order";
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, names[3 + i].rfind(ffmpeg[i], 0)) << names[3 + i];

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(package[i].data == ReadFileBytes(AppDir() + "/" + package[i].name)) << package[i].name;
    // The Winelib package's copyright file is that of the Debian package which
    // holds the libraries.
    std::string owner = RunCommand("dpkg-query -S \"$(readlink -f " + ShellQuote(libs + package[3].name) +
                                   ")\" | cut -d: -f1")
                            .output;
    std::string copyright = "/usr/share/doc/" + owner.substr(0, owner.find('\n')) + "/copyright";
    for (size_t i = 3; i < package.size(); ++i) {
        std::string source = (pe || i < firstLicense) ? libs + package[i].name : copyright;
        EXPECT_TRUE(package[i].data == ReadFileBytes(source)) << package[i].name << " from " << source;
    }
}

TEST_F(InstallTest, FullInstallationStartsTheInstalledConverter)
{
    GuiProcess setup;
    std::string destination = RunWizard(setup, {"", true});
    EXPECT_EQ(ProgramFilesFolder() + "\\Velmora", destination);
    ASSERT_TRUE(ConfirmSuccess(setup));
    EXPECT_TRUE(setup.WaitForExit(30000));
    // Started by the setup before it ended.
    EXPECT_TRUE(ProgramRuns(destination + "\\velmora.exe"));

    ExpectInstalledFiles(destination);
    ExpectShortcutAndEntry(destination);

    // The converter starts from the installed folder and finds its text table there.
    std::string converter = destination + "\\velmora.exe";
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindWindowOfImage(converter)) != nullptr; }, 30000);
    ASSERT_TRUE(window != nullptr);
    EXPECT_EQ("Velmora", WindowText(window));
    EXPECT_EQ("Input file", ControlText(window, IDC_INPUT_DESC));
    EXPECT_EQ("Convert", ControlText(window, IDC_CONVERT));

    // It loads the FFmpeg libraries that lie beside it (the package's fourth
    // member is libavcodec).
    std::string maps = RunCommand("cat /proc/[0-9]*/maps 2>/dev/null | grep -F " +
                                  ShellQuote(LinuxPathOfC(destination) + "/" + package[3].name) + " | head -1")
                           .output;
    EXPECT_FALSE(maps.empty()) << package[3].name;

    // And converts generated files into 3GP files that show their pictures:
    // with each codec, from formats whose decoders need dav1d (AV1) and zlib
    // (PNG, Flash screen video), and the last time in a folder and under names
    // with accented letters.
    std::string work = MakeScratchDir("setup-install-convert");
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                          "sine=frequency=440:sample_rate=44100:duration=2 -c:v mpeg4 -c:a pcm_s16le",
                          work + "/clip.avi"));
    std::string accented = work + "/Vidéos d'été";
    RunCommand("mkdir -p " + ShellQuote(accented) + " && cp " + ShellQuote(work + "/clip.avi") + " " +
               ShellQuote(accented + "/clip à écouter.avi"));
    const struct {
        int codec;
        const char* codecName;
        std::string input, output;
    } conversions[] = {
        {0, "mpeg4", work + "/clip.avi", work + "/clip.3gp"},
        {1, "h263", work + "/clip.avi", work + "/clip-h263.3gp"},
        {0, "mpeg4", velmoratest::MediaFile("av1.webm"), work + "/av1.3gp"},
        {0, "mpeg4", velmoratest::MediaFile("png.mov"), work + "/png.3gp"},
        {1, "h263", velmoratest::MediaFile("flashsv.flv"), work + "/flashsv.3gp"},
        {1, "h263", accented + "/clip à écouter.avi", accented + "/résultat ü.3gp"},
    };
    for (const auto& c : conversions) {
        if (ToAnsiCodePage(c.input).empty() || ToAnsiCodePage(c.output).empty()) {
            EndProcessOfWindow(window);
            GTEST_SKIP() << "the ANSI code page has no accented letters";
        }
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(window, IDC_CONVERT); }, 10000));
        SetWindowTextUtf8(GetDlgItem(window, IDC_INPUT), ToWindowsPath(c.input));
        SetWindowTextUtf8(GetDlgItem(window, IDC_OUTPUT), ToWindowsPath(c.output));
        velmoratest::SelectItem(window, IDC_CODEC, c.codec);
        PressButton(window, IDC_CONVERT);
        HWND done = nullptr;
        WaitUntil(
            [&] {
                std::vector<HWND> all;
                EnumWindows(CollectAll, reinterpret_cast<LPARAM>(&all));
                for (HWND w : all)
                    if (MessageBoxText(w) == "Conversion complete!" &&
                        lstrcmpiA(ImageOfWindow(w).c_str(), converter.c_str()) == 0)
                        return (done = w) != nullptr;
                return false;
            },
            120000);
        ASSERT_TRUE(done != nullptr) << c.output;
        GuiProcess::Answer(done, IDOK);
        Expect3gp(c.output, c.codecName, 176, 144, "15/1");
        EXPECT_GT(PictureSimilarity(c.output, c.input, 176, 144), 25) << c.input;
    }
    EndProcessOfWindow(window);
}

// A second installation over the first, into the same folder typed with a
// trailing backslash and without the launch box: files, shortcut and values
// are replaced, the paths carry one backslash, and no converter starts.
TEST_F(InstallTest, SecondInstallationReplacesTheFirst)
{
    std::string destination = "C:\\Velmora second";
    {
        GuiProcess setup;
        RunWizard(setup, {destination, false});
        ASSERT_TRUE(ConfirmSuccess(setup));
        EXPECT_TRUE(setup.WaitForExit(30000));
    }
    std::string linuxFolder = LinuxPathOfC(destination);
    WriteFileBytes(linuxFolder + "/app.dat", std::string(20000, 'x'));
    WriteFileBytes(linuxFolder + "/uninst.dat", "stale line\n");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_WRITE, &key));
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
    RegCloseKey(key);
    DeleteFileA((ProgramsFolder() + "\\Quillfen\\Velmora\\Velmora.lnk").c_str());
    WriteFileBytes(LinuxPathOfC(ProgramsFolder()) + "/Quillfen/Velmora/Velmora.lnk", "not a link");

    GuiProcess setup;
    RunWizard(setup, {destination + "\\", false});
    ASSERT_TRUE(ConfirmSuccess(setup));
    EXPECT_TRUE(setup.WaitForExit(30000));

    ExpectInstalledFiles(destination);
    ExpectShortcutAndEntry(destination);
    EXPECT_FALSE(ProgramRuns(destination + "\\velmora.exe"));
}

// The registry value that names the Start menu's Programs folder, or "" when
// it is absent (UTF-16 bytes, with the terminating NUL).
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::string ProgramsFolderValue()
{
    std::string value(2048, '\0');
    DWORD size = static_cast<DWORD>(value.size());
    if (RegGetValueA(HKEY_CURRENT_USER, kUserShellFolders, "Programs", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                     RRF_NOEXPAND, nullptr, &value[0], &size) != ERROR_SUCCESS)
        return "";
    value.resize(size);
    return value;
}

void SetProgramsFolderValue(const std::basic_string<WCHAR>& folder)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, Wide("Programs").c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// A user whose name the ANSI code page cannot hold (Łódź on a Western
// European system): the temporary folder and the Start menu's Programs
// folder are named so. The package is written to the temporary folder and
// removed again, the shortcut lands in the Programs folder, and the
// installation succeeds.
TEST_F(InstallTest, UserNamedOutsideTheCodePageInstalls)
{
    const std::string lodz = "\xc5\x81\xc3\xb3" "d\xc5\xba";  // Łódź, UTF-8
    const std::string linuxTemp = LinuxPathOfC(TempFolder()) + "/" + lodz;
    const std::string programs = "C:\\users\\" + lodz + "\\Start Menu\\Programs";
    const std::string linuxProfile = PrefixDrive() + "/users/" + lodz;
    ASSERT_TRUE(ToAnsiCodePage(lodz).empty()) << "the ANSI code page holds " << lodz;
    RunCommand("mkdir -p " + ShellQuote(linuxTemp));
    const std::string savedPrograms = ProgramsFolderValue();
    ASSERT_FALSE(savedPrograms.empty());
    SetProgramsFolderValue(Wide(programs));

    std::basic_string<WCHAR> temp = Wide(TempFolder() + lodz);
    char savedTmp[MAX_PATH] = {}, savedTemp[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    SetEnvironmentVariableW(Wide("TMP").c_str(), temp.c_str());
    SetEnvironmentVariableW(Wide("TEMP").c_str(), temp.c_str());
    std::string destination = "C:\\Velmora temp";
    RemoveShortcutAndEntry();
    GuiProcess setup;
    RunWizard(setup, {destination, false});
    SetEnvironmentVariableA("TMP", savedTmp);
    SetEnvironmentVariableA("TEMP", savedTemp);

    EXPECT_TRUE(ConfirmSuccess(setup));
    EXPECT_TRUE(setup.WaitForExit(30000));
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, "Programs", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(savedPrograms.data()),
                       static_cast<DWORD>(savedPrograms.size()));
        RegCloseKey(key);
    }
    ExpectInstalledFiles(destination);
    EXPECT_EQ(".\n", FolderTree(linuxTemp));
    Shortcut link = ReadShortcut(programs + "\\Quillfen\\Velmora\\Velmora.lnk");
    EXPECT_TRUE(link.loaded);
    EXPECT_EQ(0, lstrcmpiA((destination + "\\velmora.exe").c_str(), link.target.c_str())) << link.target;
    EXPECT_EQ("\"" + destination + "\\uninst.exe\" -c", RegistryString("UninstallString"));
    RunCommand("rm -rf " + ShellQuote(linuxTemp) + " " + ShellQuote(linuxProfile));
}

// The package cannot be written to the temporary folder: "Unpack error.", and
// nothing is installed, not even the destination folder.
TEST_F(InstallTest, UnwritableTemporaryFolderInstallsNothing)
{
    std::string destination = "C:\\Velmora no temp";
    char savedTmp[MAX_PATH] = {}, savedTemp[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    SetEnvironmentVariableA("TMP", "C:\\no such folder\\");
    SetEnvironmentVariableA("TEMP", "C:\\no such folder\\");
    GuiProcess setup;
    RunWizard(setup, {destination, true});
    SetEnvironmentVariableA("TMP", savedTmp);
    SetEnvironmentVariableA("TEMP", savedTemp);

    ExpectUnpackError(setup);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(destination.c_str()));
}

// The uninstall key cannot be created (its parent is volatile here, which
// refuses lasting subkeys): the files, list and shortcut are there, but no
// success is reported and the converter is not started.
TEST_F(InstallTest, RefusedUninstallKeyReportsNoSuccess)
{
    std::string destination = "C:\\Velmora no key";
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallParent);
    HKEY parent;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallParent, 0, nullptr,
                                             REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &parent, nullptr));
    RegCloseKey(parent);

    GuiProcess setup;
    RunWizard(setup, {destination, true});
    EXPECT_TRUE(setup.WaitForExit(60000)) << "a message box is waiting";
    setup.Kill();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallParent);
    RegCreateKeyA(HKEY_LOCAL_MACHINE, kUninstallParent, &parent);
    RegCloseKey(parent);

    ExpectInstalledFiles(destination);
    Shortcut link = ReadShortcut(ProgramsFolder() + "\\Quillfen\\Velmora\\Velmora.lnk");
    EXPECT_EQ(0, lstrcmpiA((destination + "\\velmora.exe").c_str(), link.target.c_str())) << link.target;
    EXPECT_EQ("<absent>", RegistryString("DisplayName"));
    EXPECT_FALSE(ProgramRuns(destination + "\\velmora.exe"));
}

// A destination long enough for the converter's path but too long for the
// longest member's: unpacking falls short, which is reported as "Unpack error."
// instead of success; neither the shortcut nor the uninstall entry is written,
// and the converter is not started. With 247 characters, the paths of
// "velmora.chm" and "velmora.exe" just fit in MAX_PATH; those of the FFmpeg
// libraries' longer names do not.
TEST_F(InstallTest, IncompleteUnpackingIsNoSuccess)
{
    std::string destination = "C:\\" + std::string(244, 'w');
    RemoveShortcutAndEntry();
    GuiProcess setup;
    RunWizard(setup, {destination, true});
    ExpectUnpackError(setup);
    EXPECT_TRUE(ReadFileBytes(LinuxPathOfC(destination) + "/velmora.chm") == package[0].data);
    ExpectNoShortcutOrEntry();
    EXPECT_FALSE(ProgramRuns(destination + "\\velmora.exe"));
}

// Crafted packages in a copy of this flavour's setup.exe. Members named like
// devices, with a line feed, or like the installed-file list are refused: the
// sound members around them are installed and alone in the list, and no
// device is written (COM1 and NUL of this prefix lead to files here). A
// package that starts with the end mark installs nothing. Each is "Unpack
// error.", with neither shortcut nor uninstall entry.
TEST_F(InstallTest, CraftedPackagesAreUnpackErrorsAndRegisterNothing)
{
    // COM1 and NUL of this prefix lead to files here: links in its dosdevices
    // folder, the one of COM1 also named in the Ports key, from which Wine's
    // mount manager makes it.
    const char* prefix = getenv("WINEPREFIX");
    std::string devices = MakeScratchDir("setup-devices");
    const struct {
        const char* name;
        const char* link;
    } standIns[] = {{"COM1", "com1"}, {"NUL", "nul"}};
    for (const auto& device : standIns) {
        std::string standIn = devices + "/" + device.link;
        WriteFileBytes(standIn, "");
        RunCommand("ln -sfn " + ShellQuote(standIn) + " " +
                   ShellQuote(std::string(prefix) + "/dosdevices/" + device.link));
        if (device.link == std::string("com1")) {
            HKEY ports;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", &ports));
            RegSetValueExA(ports, device.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(standIn.c_str()),
                           static_cast<DWORD>(standIn.size() + 1));
            RegCloseKey(ports);
        }
        HANDLE handle = CreateFileA(device.name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        WriteFile(handle, "probe", 5, &written, nullptr);
        CloseHandle(handle);
        ASSERT_EQ("probe", ReadFileBytes(standIn)) << device.name << " does not lead to its stand-in";
        WriteFileBytes(standIn, "untouched");
    }

    const struct {
        const char* package;
        std::vector<PackageMember> installed;
    } cases[] = {
        {"bad_names", {{"first.txt", "first"}, {"last.txt", "last"}}},
        {"port_names", {{"first.txt", "first"}, {"last.txt", "last"}}},
        {"end_mark", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        RemoveShortcutAndEntry();
        std::string destination = std::string("C:\\Velmora ") + c.package;
        GuiProcess setup;
        RunWizard(setup, {destination, true, SetupCarrying(c.package)});
        ExpectUnpackError(setup);

        std::string tree = ".\n", list;
        for (const PackageMember& m : c.installed) {
            EXPECT_EQ(m.data, ReadFileBytes(LinuxPathOfC(destination) + "/" + m.name));
            tree += "./" + m.name + "\n";
            list += destination + "\\" + m.name + "\n";
        }
        if (!list.empty())
            tree += "./uninst.dat\n";
        EXPECT_EQ(tree, FolderTree(LinuxPathOfC(destination)));
        EXPECT_EQ(list, ReadFileBytes(LinuxPathOfC(destination) + "/uninst.dat"));
        ExpectNoShortcutOrEntry();
        EXPECT_FALSE(ProgramRuns(destination + "\\velmora.exe"));
    }
    for (const auto& device : standIns)
        EXPECT_EQ("untouched", ReadFileBytes(devices + "/" + device.link)) << device.name;
}

// The Windows setup.exe runs with administrator rights, most often from the
// folder it was downloaded into: DLLs named like system DLLs that lie beside
// it are not loaded, whether the program imports them (COMCTL32.dll) or they
// are loaded later (the theme library, by the controls), through the wizard,
// the folder browser, the shortcut and the launch of the converter. Wine
// prefers a DLL in the program's folder to its own where told so, as Windows
// does for a DLL that is not one of its known DLLs.
TEST_F(InstallTest, DllsBesideTheWindowsSetupAreNotLoaded)
{
    if (ReadFileBytes(BuildDir() + "/setup.exe").compare(0, 2, "MZ") != 0)
        GTEST_SKIP() << "the Windows setup.exe only";
    const char* planted = getenv("VELMORA_PLANTED_DIR");
    ASSERT_TRUE(planted != nullptr);
    const std::vector<std::string> dlls = {"comctl32.dll", "uxtheme.dll"};
    std::string folder = MakeScratchDir("setup-planted");
    std::string program = folder + "/setup.exe";
    RunCommand("cp " + ShellQuote(BuildDir() + "/setup.exe") + " " + ShellQuote(program));
    for (const std::string& dll : dlls)
        RunCommand("cp " + ShellQuote(std::string(planted) + "/" + dll) + " " + ShellQuote(folder));
    const std::string alone = ".\n./comctl32.dll\n./setup.exe\n./uxtheme.dll\n";
    ASSERT_EQ(alone, FolderTree(folder));

    std::string destination = "C:\\Velmora planted";
    // Wine takes the load order from the Unix environment, which the setup
    // inherits from this process.
    setenv("WINEDLLOVERRIDES", "comctl32,uxtheme=n,b", 1);
    GuiProcess setup;
    Wizard wizard{destination, true, program};
    wizard.browse = true;
    RunWizard(setup, wizard);
    unsetenv("WINEDLLOVERRIDES");
    EXPECT_TRUE(ConfirmSuccess(setup));
    EXPECT_TRUE(setup.WaitForExit(30000));
    ExpectInstalledFiles(destination);
    ExpectShortcutAndEntry(destination);
    HWND converter = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (converter = FindWindowOfImage(destination + "\\velmora.exe")) != nullptr; },
                          30000));
    if (converter)
        EndProcessOfWindow(converter);

    // A planted DLL that was loaded has left "<name>.loaded" beside itself.
    EXPECT_EQ(alone, FolderTree(folder));
}

// A destination whose program paths would not fit in MAX_PATH characters is
// refused at Finish before anything is written; the wizard stays open.
TEST_F(InstallTest, DestinationTooLongForItsPathsIsRefused)
{
    std::string destination = "C:\\" + std::string(247, 'v');  // 250 characters
    GuiProcess setup;
    RunWizard(setup, {destination, true});
    HWND box = setup.WaitForMessageBox("Can't create target directory.", 30000);
    ASSERT_TRUE(box != nullptr);
    GuiProcess::Answer(box, IDOK);
    HWND sheet = setup.WaitForWindow("", 10000, [](HWND w) { return CurrentPage(w) != nullptr; });
    ASSERT_TRUE(sheet != nullptr);
    EXPECT_TRUE(WaitForPage(sheet, kLaunch));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(destination.c_str()));
    setup.Kill();
}

} // namespace
