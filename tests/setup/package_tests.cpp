// The setup package reader and the installed-file list, on small packages made
// by the build's packer (or byte by byte, where the packer refuses the names),
// unpacked into scratch folders.
#include "gtest_win.h"
#include "media.h"

#include "SetupPackage.h"

#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct Member {
    std::string name;  // as stored in the package (backslashes inside)
    std::string data;
    bool folder = false;
};

std::string Le32(unsigned value)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return s;
}

// Writes the members' data to source files and packs them with the packer.
std::string Pack(const std::string& dir, const std::vector<Member>& members)
{
    std::string args;
    int n = 0;
    for (const Member& m : members) {
        if (m.folder) {
            args += " " + ShellQuote(m.name + "/");
            continue;
        }
        std::string source = dir + "/src" + std::to_string(n++);
        WriteFileBytes(source, m.data);
        args += " " + ShellQuote(m.name + "=" + source);
    }
    std::string package = dir + "/test.pkg";
    CommandResult r = RunCommand("python3 " + ShellQuote(SourceDir() + "/tools/make-package.py") + " " +
                                 ShellQuote(package) + args);
    EXPECT_EQ(0, r.exitCode) << r.output;
    return package;
}

// The Windows path of a Linux path, in UTF-16: the package's own path.
std::basic_string<WCHAR> WidePath(const std::string& linuxPath)
{
    std::string path = ToWindowsPath(linuxPath);
    std::basic_string<WCHAR> wide(path.size() + 1, 0);
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

std::string Linux(const std::string& dir, std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return dir + "/" + name;
}

bool Exists(const std::string& linuxPath)
{
    return GetFileAttributesA(ToWindowsPath(linuxPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ExpectedList(const std::string& winDest, const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names)
        list += winDest + "\\" + n + "\n";
    return list;
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = MakeScratchDir(std::string("setup-package/") + info->name());
        dest = work + "/dest";
        RunCommand("mkdir -p " + ShellQuote(dest));
        winDest = ToWindowsPath(dest);
    }
    std::string work, dest, winDest;
};

const std::string kBig = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i)
        s += static_cast<char>(i * 7 + i / 256);
    return s;
}();

TEST_F(PackageTest, UnpacksFilesFoldersAndEmptyMembersWithTheirList)
{
    std::vector<Member> members = {
        {"velmora.chm", "help bytes"},
        {"sub", "", true},
        {"sub\\inner.bin", kBig},  // several 4096-byte chunks
        {"empty.txt", ""},
        {"app.dat", std::string("\xff\xfe" "a\0b\0", 6)},
    };
    std::string package = Pack(work, members);

    // With and without a trailing backslash: the same files and the same lines.
    for (std::string given : {winDest, winDest + "\\"}) {
        SCOPED_TRACE(given);
        ASSERT_TRUE(UnpackPackage(WidePath(package).c_str(), given.c_str()));
        for (const Member& m : members) {
            if (m.folder) {
                DWORD a = GetFileAttributesA(ToWindowsPath(Linux(dest, m.name)).c_str());
                EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << m.name;
            } else {
                EXPECT_TRUE(m.data == ReadFileBytes(Linux(dest, m.name))) << m.name;
            }
        }
        EXPECT_EQ(ExpectedList(winDest, {"velmora.chm", "sub", "sub\\inner.bin", "empty.txt", "app.dat"}),
                  ReadFileBytes(dest + "/uninst.dat"));
        DWORD a = GetFileAttributesA((winDest + "\\uninst.dat").c_str());
        EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN));
    }
}

TEST_F(PackageTest, EmptyNameEndsThePackage)
{
    std::string first = ReadFileBytes(Pack(work, {{"a.txt", "first"}}));
    std::string after = ReadFileBytes(Pack(work, {{"b.txt", "after"}}));
    // Name length 0, and a name whose first byte is NUL: both end unpacking.
    for (std::string stop : {Le32(0), Le32(3) + std::string("\0bc", 3)}) {
        RunCommand("rm -f " + ShellQuote(dest) + "/*");
        WriteFileBytes(work + "/stop.pkg", first + stop + after);
        EXPECT_TRUE(UnpackPackage(WidePath(work + "/stop.pkg").c_str(), winDest.c_str()));
        EXPECT_EQ("first", ReadFileBytes(dest + "/a.txt"));
        EXPECT_FALSE(Exists(dest + "/b.txt"));
        EXPECT_EQ(ExpectedList(winDest, {"a.txt"}), ReadFileBytes(dest + "/uninst.dat"));
    }
}

TEST_F(PackageTest, DamagedPackagesStopAndReportIncomplete)
{
    std::string good = ReadFileBytes(Pack(work, {{"a.txt", "first"}}));
    std::string second = ReadFileBytes(Pack(work, {{"b.bin", kBig}}));
    struct Case {
        const char* what;
        std::string bytes;
        std::string bHolds;  // what b.bin holds afterwards ("-" when absent)
        std::string list;
    } cases[] = {
        {"data cut short", good + second.substr(0, second.size() - 100), kBig.substr(0, kBig.size() - 100),
         "a.txt b.bin"},
        {"size field cut short", good + second.substr(0, 4 + 5 + 2), "-", "a.txt"},
        {"name cut short", good + Le32(20) + "b.b", "-", "a.txt"},
        {"length field cut short", good + Le32(5).substr(0, 2), "-", "a.txt"},
        {"name too long for the reader", good + Le32(4096) + std::string(4096, 'x') + Le32(1) + "z", "-",
         "a.txt"},
        {"name length near 4 GiB", good + Le32(0xFFFFFFF0u) + "xyz", "-", "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCommand("rm -f " + ShellQuote(dest) + "/*");
        WriteFileBytes(work + "/bad.pkg", c.bytes);
        EXPECT_FALSE(UnpackPackage(WidePath(work + "/bad.pkg").c_str(), winDest.c_str()));
        EXPECT_EQ("first", ReadFileBytes(dest + "/a.txt"));
        if (std::string(c.bHolds) == "-")
            EXPECT_FALSE(Exists(dest + "/b.bin"));
        else
            EXPECT_TRUE(c.bHolds == ReadFileBytes(dest + "/b.bin"));
        std::vector<std::string> names;
        if (c.list.find("b.bin") != std::string::npos)
            names = {"a.txt", "b.bin"};
        else
            names = {"a.txt"};
        EXPECT_EQ(ExpectedList(winDest, names), ReadFileBytes(dest + "/uninst.dat"));
    }
}

// A member as the reader finds it: a file with its data, or a folder. Names
// that the packer refuses are written this way.
std::string RawMember(const std::string& name, const std::string& data)
{
    return Le32(static_cast<unsigned>(name.size())) + name + Le32(static_cast<unsigned>(data.size())) + data;
}

std::string RawFolder(const std::string& name)
{
    return Le32(static_cast<unsigned>(name.size())) + name + Le32(PACKAGE_FOLDER_SIZE);
}

// Names that could reach outside the destination, devices, names with a
// control character and the installed-file list's own name.
TEST_F(PackageTest, UnsafeNamesAreNeitherWrittenNorListed)
{
    // The destination lies two levels down, so that "..\..\dir" still lands in
    // the scratch folder, whose whole tree is compared.
    const std::string below = "./outer/inner/dest";
    const std::string inner = work + "/" + below.substr(2);
    const std::string winInner = ToWindowsPath(inner);
    struct Case {
        const char* name;
        bool folder;
    } cases[] = {
        {"..\\x.txt", false},
        {"../x.txt", false},
        {"..\\..\\dir\\x.txt", false},
        {"..\\newdir", true},
        {"a\\..\\..\\x.txt", false},
        {".\\x.txt", false},
        {".. ", true},  // the trailing space dropped, its list line would name the parent
        {"sub\\\\x.txt", false},          // empty component
        {"\\x.txt", false},
        {"/x.txt", false},
        {"C:\\x.txt", false},
        {"C:x.txt", false},
        {"x.txt:stream", false},
        {"\\\\server\\share\\x.txt", false},
        // Devices, in any case, with an extension, as a folder, further in.
        {"COM1", false},
        {"nul", false},
        {"NUL.txt", false},
        {"Aux .log", false},
        {"lpt9", true},
        {"con\\x.txt", false},
        {"CONIN$", false},
        {"conout$.txt", false},
        // Port 0, and the ports with the superscript digits 1, 2 and 3 (bytes
        // of Windows-1252, the tests' ANSI code page), which Windows reserves
        // alike.
        {"com0", false},
        {"LPT0.log", false},
        {"COM\xb9", false},
        {"lpt\xb2.txt", false},
        {"LPT\xb3 .d", true},
        {"Com\xb3\\x.txt", false},
        // Control characters: a line feed would put a line of the package's
        // choosing into the list.
        {"x\n\\windows\\win.ini", false},
        {"a\tb.txt", false},
        {"b\r.txt", false},
        {"\x1f.txt", false},
        // The list itself, which the member would replace.
        {"uninst.dat", false},
        {"UNINST.DAT. ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommand("rm -rf " + ShellQuote(work + "/outer") + " && mkdir -p " + ShellQuote(inner));
        const std::string bad = c.folder ? RawFolder(c.name) : RawMember(c.name, kBig);
        WriteFileBytes(work + "/bad.pkg", RawMember("a.txt", "first") + bad + RawFolder("sub") +
                                              RawMember("sub\\c.txt", "after"));
        const std::string around = FolderTree(work, below);

        EXPECT_FALSE(UnpackPackage(WidePath(work + "/bad.pkg").c_str(), winInner.c_str()));
        EXPECT_EQ(around, FolderTree(work, below));
        EXPECT_EQ(".\n./a.txt\n./sub\n./sub/c.txt\n./uninst.dat\n", FolderTree(inner));
        EXPECT_EQ("first", ReadFileBytes(inner + "/a.txt"));
        EXPECT_EQ("after", ReadFileBytes(inner + "/sub/c.txt"));
        EXPECT_EQ(ExpectedList(winInner, {"a.txt", "sub", "sub\\c.txt"}), ReadFileBytes(inner + "/uninst.dat"));
    }
}

// A package that installs no file is a failed unpacking: one that starts with
// the end mark (name length 0, or a name whose first byte is NUL), one without
// members, and one of folders only.
TEST_F(PackageTest, PackageThatInstallsNoFileIsIncomplete)
{
    const std::string after = RawMember("b.txt", "after");
    struct Case {
        const char* what;
        std::string bytes;
        std::string tree;
    } cases[] = {
        {"end mark first", Le32(0) + after, ".\n"},
        {"NUL name first", Le32(3) + std::string("\0bc", 3) + after, ".\n"},
        {"no members", "", ".\n"},
        {"folders only", RawFolder("sub"), ".\n./sub\n./uninst.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCommand("rm -rf " + ShellQuote(dest) + "/*");
        WriteFileBytes(work + "/nothing.pkg", c.bytes);
        EXPECT_FALSE(UnpackPackage(WidePath(work + "/nothing.pkg").c_str(), winDest.c_str()));
        EXPECT_EQ(c.tree, FolderTree(dest));
    }
}

// Names that merely hold dots, or resemble a device or the list.
TEST_F(PackageTest, NamesThatMerelyResembleRefusedOnesUnpack)
{
    std::vector<Member> members = {
        {"a..b.txt", "1"}, {".hidden", "2"}, {"..x", "3"}, {"v1.0", "", true}, {"v1.0\\.profile", "4"},
        {"COM10", "5"}, {"console.txt", "6"}, {"nul_x", "7"}, {"LPT", "8"}, {"v1.0\\uninst.dat", "9"},
        {"uninst.dat2", "10"}, {"COM00", "11"}, {"lpt0x.txt", "12"},
    };
    ASSERT_TRUE(UnpackPackage(WidePath(Pack(work, members)).c_str(), winDest.c_str()));
    for (const Member& m : members) {
        if (!m.folder) {
            EXPECT_EQ(m.data, ReadFileBytes(Linux(dest, m.name))) << m.name;
        }
    }
    std::vector<std::string> names;
    for (const Member& m : members)
        names.push_back(m.name);
    EXPECT_EQ(ExpectedList(winDest, names), ReadFileBytes(dest + "/uninst.dat"));
}

// A read-only file does not stop root under Wine, so the member is blocked by a
// folder of its name, by a file that another program holds open without
// sharing, or by a missing parent folder.
TEST_F(PackageTest, MemberThatCannotBeCreatedIsPassedOver)
{
    enum Block { Folder, OpenElsewhere, NoParent };
    for (Block block : {Folder, OpenElsewhere, NoParent}) {
        SCOPED_TRACE(block);
        RunCommand("rm -rf " + ShellQuote(dest) + "/*");
        std::string blocked = block == NoParent ? "missing\\blocked.bin" : "blocked.bin";
        std::string package = Pack(work, {{"a.txt", "new a"}, {blocked, kBig}, {"c.txt", "new c"}});
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (block == Folder)
            RunCommand("mkdir " + ShellQuote(dest + "/blocked.bin"));
        if (block == OpenElsewhere) {
            WriteFileBytes(dest + "/blocked.bin", "old");
            holder = CreateFileA((winDest + "\\blocked.bin").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, holder);
        }

        EXPECT_FALSE(UnpackPackage(WidePath(package).c_str(), winDest.c_str()));
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        EXPECT_EQ("new a", ReadFileBytes(dest + "/a.txt"));
        EXPECT_EQ("new c", ReadFileBytes(dest + "/c.txt"));
        if (block == OpenElsewhere) {
            EXPECT_EQ("old", ReadFileBytes(dest + "/blocked.bin"));
        }
        EXPECT_EQ(ExpectedList(winDest, {"a.txt", blocked, "c.txt"}), ReadFileBytes(dest + "/uninst.dat"));
    }
}

TEST_F(PackageTest, ReinstallReplacesLongerFilesAndTheList)
{
    std::string first = Pack(work, {{"a.txt", kBig}, {"old.txt", "old"}, {"b.txt", "long old content"}});
    ASSERT_TRUE(UnpackPackage(WidePath(first).c_str(), winDest.c_str()));
    std::string second = Pack(work, {{"a.txt", "short"}, {"b.txt", ""}});
    ASSERT_TRUE(UnpackPackage(WidePath(second).c_str(), winDest.c_str()));

    EXPECT_EQ("short", ReadFileBytes(dest + "/a.txt"));
    EXPECT_EQ("", ReadFileBytes(dest + "/b.txt"));
    EXPECT_EQ(ExpectedList(winDest, {"a.txt", "b.txt"}), ReadFileBytes(dest + "/uninst.dat"));
}

TEST_F(PackageTest, PackageThatCannotBeOpenedTouchesNothing)
{
    WriteFileBytes(dest + "/uninst.dat", "earlier list\n");
    EXPECT_FALSE(UnpackPackage(WidePath(work + "/missing.pkg").c_str(), winDest.c_str()));
    EXPECT_FALSE(UnpackPackage(WidePath(work + "/missing.pkg").c_str(), (winDest + "\\new").c_str()));
    EXPECT_EQ("earlier list\n", ReadFileBytes(dest + "/uninst.dat"));
    EXPECT_EQ("uninst.dat\n", RunCommand("ls -A " + ShellQuote(dest)).output);
}

// The package file in a folder whose name the ANSI code page cannot hold (a
// temporary folder in the profile of a user named so), beside the folder of
// the look-alike name that the ANSI functions would give: the package is
// written and read there, and the look-alike folder is left alone.
TEST_F(PackageTest, PackageInAFolderTheCodePageCannotNameIsWrittenAndRead)
{
    const std::string lodz = work + "/\xc5\x81\xc3\xb3" "d\xc5\xba";  // Łódź, UTF-8
    const std::string lookAlike = work + "/L\xc3\xb3" "dz";            // Lódz
    RunCommand("mkdir " + ShellQuote(lodz) + " " + ShellQuote(lookAlike));
    std::string package = lodz + "/install.pkg";

    ASSERT_TRUE(ExtractResourceToFile(188, "INSTALL", WidePath(package).c_str()));
    EXPECT_TRUE(ReadFileBytes(BuildDir() + "/tests/setup/resource_test.pkg") == ReadFileBytes(package));
    ASSERT_TRUE(UnpackPackage(WidePath(package).c_str(), winDest.c_str()));
    EXPECT_EQ(ExpectedList(winDest, {"notes.txt", "docs", "docs\\list.txt"}), ReadFileBytes(dest + "/uninst.dat"));
    EXPECT_EQ(".\n", FolderTree(lookAlike));
}

TEST_F(PackageTest, ResourceIsWrittenWholeOverALongerFile)
{
    std::string expected = ReadFileBytes(BuildDir() + "/tests/setup/resource_test.pkg");
    ASSERT_FALSE(expected.empty());
    std::string out = work + "/install.pkg";
    WriteFileBytes(out, std::string(expected.size() + 5000, 'x'));

    EXPECT_TRUE(ExtractResourceToFile(188, "INSTALL", WidePath(out).c_str()));
    EXPECT_TRUE(expected == ReadFileBytes(out));

    // Missing resource, and a file that cannot be created.
    EXPECT_FALSE(ExtractResourceToFile(189, "INSTALL", WidePath(out).c_str()));
    EXPECT_FALSE(ExtractResourceToFile(188, "INSTALL", WidePath(work + "/no/such/x.pkg").c_str()));
}

} // namespace
