// CString, CMapStringToString, CFile and string resources.
#include "gtest_win.h"
#include "ClassLib.h"
#include "media.h"
#include "resource.h"
#include "ui_driver.h"

TEST(CStringTest, BuildsAndSearches)
{
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    // A null pointer builds an empty string rather than failing.
    EXPECT_EQ(0, CString((LPCTSTR)NULL).GetLength());

    CString path = CString(TEXT("C:\\Program Files")) + TEXT('\\') + TEXT("Velmora") + CString(TEXT("\\app.dat"));
    EXPECT_EQ("C:\\Program Files\\Velmora\\app.dat", Narrow(path));
    // The path's backslashes sit at indices 2, 16 and 24. Starting the search at index 3 skips the
    // first one and finds 16.
    EXPECT_EQ(2, path.Find(TEXT('\\')));
    EXPECT_EQ(16, path.Find(TEXT('\\'), 3));
    EXPECT_EQ(24, path.ReverseFind(TEXT('\\')));
    EXPECT_EQ(-1, path.Find(TEXT('#')));
    EXPECT_EQ(3, path.Find(TEXT("Program")));
    // Left(24 + 1) keeps the folder together with its trailing backslash, and Mid(25) below is the
    // file name after it.
    EXPECT_EQ("C:\\Program Files\\Velmora\\", Narrow(path.Left(path.ReverseFind(TEXT('\\')) + 1)));
    EXPECT_EQ("app.dat", Narrow(path.Mid(25)));
    EXPECT_EQ("Velmora", Narrow(path.Mid(17, 7)));
    EXPECT_EQ(".dat", Narrow(path.Right(4)));

    // Out-of-range counts are clamped, never read past the string.
    EXPECT_EQ("", Narrow(path.Mid(100)));
    EXPECT_EQ(Narrow(path), Narrow(path.Left(1000)));
    EXPECT_EQ("", Narrow(path.Right(-3)));
    EXPECT_EQ(TCHAR(0), path.GetAt(1000));

    CString rest(TEXT("a\\bc\\d"));
    // Delete returns the new length: 6 characters minus 2 leaves 4.
    EXPECT_EQ(4, rest.Delete(0, 2));
    EXPECT_EQ("bc\\d", Narrow(rest));

    EXPECT_TRUE(CString(TEXT("Key")) == TEXT("Key"));
    EXPECT_TRUE(CString(TEXT("Key")) != CString(TEXT("key")));
    EXPECT_EQ("xxx", Narrow(CString(TEXT('x'), 3)));
}

TEST(CStringTest, BufferAccess)
{
    CString s(TEXT("abc"));
    // GetBuffer(10) gives room for ten characters; ReleaseBuffer with no argument takes the length
    // from the terminator, so it becomes 5.
    LPTSTR buf = s.GetBuffer(10);
    lstrcpy(buf, TEXT("hello"));
    s.ReleaseBuffer();
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ("hello", Narrow(s));

    buf = s.GetBuffer(3);
    // A terminator written at index 2 cuts the string to "he" on release.
    buf[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ("he", Narrow(s));

    buf = s.GetBufferSetLength(4);
    buf[0] = TEXT('w'); buf[1] = TEXT('x'); buf[2] = TEXT('y'); buf[3] = TEXT('z');
    // An explicit length of 3 is taken as given, so the fourth character written is dropped
    // without any terminator.
    s.ReleaseBuffer(3);
    EXPECT_EQ("wxy", Narrow(s));
}

TEST(CStringTest, LoadsFromStringTable)
{
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_GREETING));
    EXPECT_EQ("Hello from the string table", Narrow(s));

    // Longer than the first buffer the loader tries.
    EXPECT_TRUE(s.LoadString(IDS_LONG));
    // The string is 310 characters long, so its last character is at index 309.
    EXPECT_EQ(310, s.GetLength());
    EXPECT_EQ(TEXT('9'), s[309]);

    EXPECT_FALSE(s.LoadString(IDS_MISSING));
    // The failed load left the string empty.
    EXPECT_TRUE(s.IsEmpty());

#ifdef UNICODE
    // UTF-16 in the Unicode build: each letter one code unit.
    EXPECT_TRUE(s.LoadString(IDS_UMLAUTS));
    EXPECT_EQ(CString(TEXT("Gr\u00F6\u00DFe")), s);
    // Five letters give five code units.
    EXPECT_EQ(5, s.GetLength());
#else
    static_assert(sizeof(TCHAR) == 1, "the ANSI build has 8-bit strings");
#endif
}

TEST(CMapStringToStringTest, SetLookupReplaceRemove)
{
    CMapStringToString map(10);
    // The block size passed to the constructor is reported back.
    EXPECT_EQ(10, map.GetBlockSize());
    EXPECT_TRUE(map.IsEmpty());

    map.SetAt(TEXT("ProgName"), TEXT("Velmora"));
    map.SetAt(TEXT("Open"), TEXT("Open..."));
    map.SetAt(TEXT("ProgName"), TEXT("Velmora 2"));     // replaces
    // Setting an existing key replaced its value, so the count stays 2.
    EXPECT_EQ(2, map.GetCount());

    struct Case { LPCTSTR key; bool found; const char* value; };
    const Case cases[] = {
        { TEXT("ProgName"), true, "Velmora 2" },
        { TEXT("Open"), true, "Open..." },
        { TEXT("progname"), false, "" },      // case counts
        { TEXT("ProgName "), false, "" },     // nothing trimmed
        { TEXT(""), false, "" },
    };
    for (const Case& c : cases)
    {
        CString value;
        // A fresh string each round, so an empty value shows that Lookup wrote nothing on a miss.
        EXPECT_EQ(c.found, map.Lookup(c.key, value) != FALSE) << Narrow(c.key);
        EXPECT_EQ(c.value, Narrow(value)) << Narrow(c.key);
    }

    // operator[] on a new key inserts it, making 3.
    map[TEXT("New")] = TEXT("x");
    EXPECT_EQ(3, map.GetCount());
    EXPECT_TRUE(map.RemoveKey(TEXT("Open")));
    // The second removal of the same key finds nothing.
    EXPECT_FALSE(map.RemoveKey(TEXT("Open")));
    map.RemoveAll();
    EXPECT_EQ(0, map.GetCount());
}

TEST(CFileTest, OpensReadsAndCloses)
{
    // Each build gets its own scratch folder.
    std::string dir = testsupport::MakeScratchDir(sizeof(TCHAR) == 1 ? "cfile_ansi" : "cfile_unicode");
    // 5000 bytes against a 4096-byte buffer means reads of 4096, then 904, then 0 end the loop.
    std::string data(5000, 'a');
    data[4999] = 'z';
    testsupport::WriteFileBytes(dir + "/data.txt", data);
    CString winPath = ToCString(testsupport::ToWindowsPath(dir + "/data.txt"));

    CFile missing;
    EXPECT_FALSE(missing.Open(ToCString(testsupport::ToWindowsPath(dir + "/none.txt")), CFile::modeRead, NULL));

    CFile file;
    ASSERT_TRUE(file.Open(winPath, CFile::modeRead, NULL));
    EXPECT_EQ(5000u, file.GetLength());
    std::string read;
    char buf[4096];
    UINT n;
    while ((n = file.Read(buf, sizeof(buf))) > 0)
        read.append(buf, n);
    EXPECT_EQ(data, read);
    EXPECT_EQ(0u, file.Read(buf, sizeof(buf)));
    file.Close();

    // Opened for reading without a share flag, the file is not shared with a
    // program that writes it.
    HANDLE writer = ::CreateFile(winPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    // The writer shares reading, but this open refuses to share writing, so it fails while the
    // writer is open.
    EXPECT_FALSE(file.Open(winPath, CFile::modeRead, NULL));
    ::CloseHandle(writer);
    // Once the writer is closed, the same open succeeds.
    EXPECT_TRUE(file.Open(winPath, CFile::modeRead, NULL));
}
