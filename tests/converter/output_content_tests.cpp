// Whether an output file could hold a user's data: the check behind the
// overwrite question, on real files and folders.
#include "gtest_win.h"

#include <string>

#include "FileSize.h"
#include "cstring_utf8.h"
#include "media.h"

using namespace testsupport;
using velmoratest::Wide;

namespace {

bool HasContent(const std::string& windowsPath)
{
    return OutputHasContent(Wide(windowsPath));
}

} // namespace

TEST(OutputHasContent, GoesByTheFoldersEntry)
{
    std::string dir = MakeScratchDir("output_content");
    WriteFileBytes(dir + "/full.3gp", "a user's 3GP");
    WriteFileBytes(dir + "/empty.3gp", "");
    MakeScratchDir("output_content/folder.3gp");
    std::string win = ToWindowsPath(dir);
    struct Case {
        std::string path;
        bool content;
    } cases[] = {
        {win + "\\full.3gp", true},
        {win + "\\empty.3gp", false},
        {win + "\\missing.3gp", false},
        {win + "\\no such folder\\x.3gp", false},
        {win + "\\folder.3gp", false},
        {win + "\\a*b.3gp", false}, // a name no file can have
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasContent(c.path), c.content) << c.path;
}

// A file that another program holds open is seen as it is, whatever sharing
// that program allows: opening it for reading would fail where it shares
// only writing, or nothing.
TEST(OutputHasContent, FileHeldOpenByAnotherProgram)
{
    std::string dir = MakeScratchDir("output_content_held");
    for (DWORD share : {DWORD(FILE_SHARE_WRITE), DWORD(0), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
        SCOPED_TRACE(share);
        std::string path = dir + "/held.3gp";
        WriteFileBytes(path, "a user's 3GP");
        HANDLE holder = CreateFileA(ToWindowsPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(HasContent(ToWindowsPath(path)));
        CloseHandle(holder);
    }
}

// Where the folder's entry cannot be read (a damaged entry, a disk that
// stopped answering), the file may hold anything.
TEST(OutputHasContent, UnreadableEntryCountsAsContent)
{
    FailingWritebackDisk disk("output_content");
    ASSERT_TRUE(disk.mounted()) << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
    EXPECT_TRUE(HasContent(ToWindowsPath(disk.dir() + "/unreadable.3gp")));
    EXPECT_FALSE(HasContent(ToWindowsPath(disk.dir() + "/x.3gp")));
}
