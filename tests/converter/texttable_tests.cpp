// The text table read from real app.dat files: one small file per rule.
#include "gtest_win.h"
// GoogleTest has brought the C library's wctype_t; keep tchar.h from declaring its own.
#define _WCTYPE_T_DEFINED

#include <string>
#include <utility>
#include <vector>

#include "TextTable.h"
#include "cstring_utf8.h"
#include "media.h"

using namespace testsupport;
using velmoratest::Narrow;
using velmoratest::Wide;

namespace {

// ASCII text as UTF-16LE bytes, with a byte-order mark in front when asked.
std::string Utf16(const std::string& ascii, bool bom = true)
{
    // The byte-order mark is the two bytes FF FE; each ASCII character is then followed by a zero
    // byte, so "A=1" becomes six bytes after the mark, low byte first.
    std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Writes the bytes as app.dat into a fresh folder and loads a table from it.
struct LoadedTable {
    CTextTable table;
    // A null bytes pointer writes no app.dat, so Load meets a folder without the file; the
    // trailing backslash gives m_strAppDir the same form SetAppDir produces, as
    // AppDirIsTheProgramsFolder checks.
    explicit LoadedTable(const std::string& name, const std::string* bytes)
    {
        std::string dir = MakeScratchDir("texttable/" + name);
        if (bytes)
            WriteFileBytes(dir + "/app.dat", *bytes);
        table.m_strAppDir = Wide(ToWindowsPath(dir) + "\\");
        table.Load();
    }
    std::string Get(const std::string& key) const { return Narrow(table.GetText(Wide(key))); }
};

// Only the listed keys are checked; count is compared with the map's size, so it also catches
// extra or missing entries.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> expected; // key -> GetText
    int count;                                                 // entries stored
};

// Each entry line is at least 20 characters, such as "Key0=Text number 0\r\n", so 2000 entries
// come to more than 80000 bytes in UTF-16.
std::string ManyEntries(int n)
{
    std::string text = "//Big\r\n";
    for (int i = 0; i < n; ++i)
        text += "Key" + std::to_string(i) + "=Text number " + std::to_string(i) + "\r\n";
    return Utf16(text);
}

const std::vector<Case>& Cases()
{
    // A function-local static is built on first call, so INSTANTIATE_TEST_SUITE_P can take
    // Cases().size() while tests are being registered. As the cases show, a key with no entry
    // reads back as itself. Without a mark, the first two bytes are dropped, so "ProgName" is
    // stored as "rogName". Only CR LF ends a line, so in lf_only "A" keeps the rest of the file. A
    // line starting with '=' is skipped when it comes first but ends reading after an entry. A
    // zero unit ends the text, and a lone last byte still counts as a character.
    static const std::vector<Case> cases = {
        {"simple", Utf16("//Main dialog\r\nProgName=Velmora\r\nOpen=Open it\r\n"),
         {{"ProgName", "Velmora"}, {"Open", "Open it"}, {"Browse", "Browse"}}, 2},
        {"empty_text", Utf16("Version=\r\nA=1\r\n"), {{"Version", ""}, {"A", "1"}}, 2},
        {"two_equals", Utf16("A=b=c\r\n"), {{"A", "b=c"}}, 1},
        {"repeated_key", Utf16("A=first\r\nA=second\r\n"), {{"A", "second"}}, 1},
        {"spaces_and_case", Utf16(" Key = x \r\nkey=lower\r\n"),
         {{" Key ", " x "}, {"Key", "Key"}, {"key", "lower"}}, 2},
        {"no_bom", Utf16("ProgName=Velmora\r\nOpen=Open it\r\n", false),
         {{"ProgName", "ProgName"}, {"rogName", "Velmora"}, {"Open", "Open it"}}, 2},
        {"lf_only", Utf16("A=1\nB=2\n"), {{"A", "1\nB=2\n"}, {"B", "B"}}, 1},
        {"equals_line_stops", Utf16("A=1\r\n=x\r\nB=2\r\n"), {{"A", "1"}, {"B", "B"}}, 1},
        {"equals_first_line_skipped", Utf16("=x\r\nB=2\r\n"), {{"B", "2"}}, 1},
        {"zero_unit_ends_text", Utf16("A=1\r\nB=2") + std::string(2, '\0') + Utf16("x\r\nC=3\r\n", false),
         {{"A", "1"}, {"B", "2"}, {"C", "C"}}, 2},
        {"odd_last_byte", Utf16("A=1\r\nB=x") + "y", {{"A", "1"}, {"B", "xy"}}, 2},
        {"lines_without_equals", Utf16("//Title\r\n\r\nplain line\r\n//x=y\r\nA=1"),
         {{"//x", "y"}, {"A", "1"}, {"plain line", "plain line"}}, 2},
        {"lone_cr_and_lf", Utf16("A=1\rB=2\r\nC=3\n\r\n"), {{"A", "1\rB=2"}, {"C", "3\n"}}, 2},
        {"bom_only", Utf16(""), {{"ProgName", "ProgName"}}, 0},
        {"zero_bytes", std::string(), {{"Open", "Open"}}, 0},
        {"large_file", ManyEntries(2000),
         {{"Key0", "Text number 0"}, {"Key700", "Text number 700"}, {"Key1999", "Text number 1999"}},
         2000},
    };
    return cases;
}

class TextTableRules : public ::testing::TestWithParam<size_t> {};

TEST_P(TextTableRules, LoadsAsTheRulesSay)
{
    const Case& c = Cases()[GetParam()];
    LoadedTable loaded(c.name, &c.bytes);
    for (const auto& [key, text] : c.expected)
        EXPECT_EQ(loaded.Get(key), text) << "key \"" << key << "\"";
    // GetCount returns the number of stored keys, so a repeated key counts once, as in
    // repeated_key.
    EXPECT_EQ(loaded.table.m_mapTexts.GetCount(), c.count);
}

// Each instance is named after its case, such as Files/TextTableRules.LoadsAsTheRulesSay/lf_only,
// so case names must stay letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TextTableRules, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

} // namespace

TEST(TextTable, LargeFileIsBiggerThanOneReadPiece)
{
    EXPECT_GT(ManyEntries(2000).size(), 40000u);
}

TEST(TextTable, MissingFileLeavesKeysAsTexts)
{
    LoadedTable loaded("missing", nullptr);
    EXPECT_EQ(loaded.Get("Open"), "Open");
    EXPECT_EQ(loaded.Get("ProgName"), "ProgName");
    EXPECT_EQ(loaded.table.m_mapTexts.GetCount(), 0);
}

TEST(TextTable, ShippedFileHoldsTheProgramTexts)
{
    std::string shipped = ReadFileBytes(SourceDir() + "/data/app.dat");
    // The shipped file must start with the UTF-16LE byte-order mark and end with CR LF as two-byte
    // units; a last line without it is still read, as odd_last_byte and lines_without_equals show.
    ASSERT_EQ(shipped.substr(0, 2), "\xFF\xFE");
    ASSERT_EQ(shipped.substr(shipped.size() - 4), std::string("\r\0\n\0", 4));
    LoadedTable loaded("shipped", &shipped);
    EXPECT_EQ(loaded.table.m_mapTexts.GetCount(), 28);
    EXPECT_EQ(loaded.Get("Video"), "Video");
    EXPECT_EQ(loaded.Get("VideoDesc"), "Video");
    EXPECT_EQ(loaded.Get("ProgName"), "Velmora");
    EXPECT_EQ(loaded.Get("ConversionComplete"), "Conversion complete!");
    EXPECT_EQ(loaded.Get("FileExists"), "Target file exists. Overwrite?");
    EXPECT_EQ(loaded.Get("WantExitQuest"), "Are you sure you want to exit?");
    EXPECT_EQ(loaded.Get("HelpMenu"), "&Help...");
    EXPECT_EQ(loaded.Get("Version"), "Version 1.0");
    EXPECT_EQ(loaded.Get("ProgGroupName"), "Quillfen");
    EXPECT_EQ(loaded.Get("UninstName"), "Velmora");
    EXPECT_NE(loaded.Get("Email").find('@'), std::string::npos);
}

TEST(TextTable, ReadTextFileReportsMissingAndEmptyFiles)
{
    std::string dir = MakeScratchDir("texttable/read");
    WriteFileBytes(dir + "/empty.dat", "");
    WriteFileBytes(dir + "/text.dat", Utf16("abc"));
    CString text = Wide("unchanged");
    // A missing file and an empty file both return -1 and leave text as it was.
    EXPECT_EQ(ReadTextFile(text, Wide(ToWindowsPath(dir + "/none.dat")), TRUE), -1);
    EXPECT_EQ(ReadTextFile(text, Wide(ToWindowsPath(dir + "/empty.dat")), TRUE), -1);
    EXPECT_EQ(Narrow(text), "unchanged");
    EXPECT_EQ(ReadTextFile(text, Wide(ToWindowsPath(dir + "/text.dat")), TRUE), 3);
    EXPECT_EQ(Narrow(text), "abc");
    // With FALSE the same file reports 4 instead of 3: one unit more than the three letters.
    EXPECT_EQ(ReadTextFile(text, Wide(ToWindowsPath(dir + "/text.dat")), FALSE), 4);
}

TEST(TextTable, AppDirIsTheProgramsFolder)
{
    CTextTable table;
    table.SetAppDir();
    WCHAR module[4096];
    DWORD n = GetModuleFileNameW(NULL, module, 4096);
    std::string dir = Narrow(table.m_strAppDir);
    std::string path = Narrow(CString(module, n));
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    // The folder must be a prefix of the module path with no backslash after it, so it is exactly
    // the folder holding the running executable.
    EXPECT_EQ(path.rfind(dir, 0), 0u);
    EXPECT_EQ(path.find('\\', dir.size()), std::string::npos);
}
