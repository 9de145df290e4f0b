// Number fields, paths handed to the engine and the output chooser's split.
#include "gtest_win.h"
// GoogleTest has brought the C library's wctype_t; keep tchar.h from declaring its own.
#define _WCTYPE_T_DEFINED

#include <string>
#include <vector>

#include "ConverterText.h"

namespace {

CString Wide(const std::string& ascii)
{
    CString text;
    for (char c : ascii)
        text += (TCHAR)(unsigned char)c;
    return text;
}

std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += (char)text[i];
    return out;
}

} // namespace

TEST(ConverterText, NumbersReadAsTheFieldsShowThem)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"320", 320},          {" 320", 320},      {"320abc", 320},   {"abc", 0},
        {"-176", -176},        {"+64", 64},        {"", 0},           {"\t 15", 15},
        {"3 20", 3},           {"- 5", 0},         {"0x10", 0},       {"2147483647", 2147483647},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(Wide(c.text)), c.value) << "\"" << c.text << "\"";
}

// A number field is read as the dialog reads it, from a real edit control:
// characters past the 254th are not read, even digits of the number.
TEST(ConverterText, OnlyTheFirst254CharactersOfANumberCount)
{
    HWND edit = CreateWindowExW(0, _T("EDIT"), _T(""), 0, 0, 0, 100, 20, HWND_MESSAGE, NULL,
                                GetModuleHandleW(NULL), NULL);
    ASSERT_NE(edit, nullptr);
    CWnd field;
    field.Attach(edit);
    const struct {
        size_t blanks;
        const char* digits;
        int value;
    } cases[] = {
        {252, "12", 12},     // exactly 254 characters
        {253, "12", 1},      // the 255th character is cut
        {250, "12345", 1234},
        {254, "12", 0},      // only blanks within the first 254
        {0, "77", 77},
    };
    for (const auto& c : cases) {
        std::string text = std::string(c.blanks, ' ') + c.digits;
        SetWindowTextW(edit, Wide(text));
        ASSERT_EQ(GetWindowTextLengthW(edit), (int)text.size());
        EXPECT_EQ(ReadNumberField(field), c.value) << c.blanks << " blanks, then " << c.digits;
    }
    field.Detach();
    DestroyWindow(edit);
}

TEST(ConverterText, PathsFitTheEnginesFieldOrAreRefused)
{
    char field[MAX_PATH + 8];
    memset(field, 'x', sizeof field);
    std::string fits = "C:\\" + std::string(MAX_PATH - 1 - 3, 'a'); // 259 characters
    ASSERT_EQ(ToAnsiPath(Wide(fits), field), ANSI_PATH_FITS);
    EXPECT_EQ(std::string(field), fits);
    EXPECT_EQ(field[MAX_PATH], 'x'); // nothing written past the field

    memset(field, 'x', sizeof field);
    EXPECT_EQ(ToAnsiPath(Wide(fits + "b"), field), ANSI_PATH_TOO_LONG);
    EXPECT_EQ(field[0], '\0');
    EXPECT_EQ(field[MAX_PATH], 'x');

    ASSERT_EQ(ToAnsiPath(Wide(""), field), ANSI_PATH_FITS);
    EXPECT_EQ(std::string(field), "");
}

// Letters of the code page pass as they are; letters it lacks are refused
// rather than replaced by look-alikes, which would name other files.
TEST(ConverterText, PathsKeepEveryLetterOrAreRefused)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "cases written for the Western European code page";
    const struct {
        const WCHAR* path;
        const char* ansi; // nullptr: refused
    } cases[] = {
        {_T("C:\\Vid\u00e9os\\\u00e9t\u00e9.avi"), "C:\\Vid\xe9os\\\xe9t\xe9.avi"},
        {_T("C:\\cl\u0131p.avi"), nullptr},           // dotless i, not i
        {_T("C:\\\u0141\u00f3d\u017a.3gp"), nullptr}, // not L\xf3dz
        {_T("C:\\E\u0142a.avi"), nullptr},            // not Ela
        {_T("C:\\\u65e5\u672c.3gp"), nullptr},        // not ??
    };
    for (const auto& c : cases) {
        char field[MAX_PATH];
        memset(field, 'x', sizeof field);
        AnsiPathResult result = ToAnsiPath(c.path, field);
        if (c.ansi) {
            EXPECT_EQ(result, ANSI_PATH_FITS) << c.ansi;
            EXPECT_EQ(std::string(field), c.ansi);
        } else {
            EXPECT_EQ(result, ANSI_PATH_NOT_IN_CODE_PAGE) << Narrow(c.path);
            EXPECT_EQ(field[0], '\0');
        }
    }
}

TEST(ConverterText, SplitPathForTheOutputChooser)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"", "", ""},
        {"C:\\out\\", "C:\\out\\", ""},
        {"C:\\out\\a.3gp", "C:\\out\\", "a.3gp"},
        {"a.3gp", "", "a.3gp"},
        {"C:", "C:", ""},
        {"C:/out/a.3gp", "", "C:/out/a.3gp"},
        {"C:\\my.dir\\clip", "C:\\my.dir\\", "clip"},
    };
    for (const auto& c : cases) {
        CString folder = Wide("old"), name = Wide("old");
        SplitPath(Wide(c.path), folder, name);
        EXPECT_EQ(Narrow(folder), c.folder) << c.path;
        EXPECT_EQ(Narrow(name), c.name) << c.path;
    }
}
