// The setup program's resources, checked in the compiled resource file that
// the setup program links (this test program links the same file): string
// table, page templates, wizard picture and licence text.
#include "gtest_win.h"

#include "media.h"
#include "resource.h"

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// LoadStringA returns the number of characters copied, and 0 when no string has the id, so a
// missing id yields an empty string; text longer than 1023 characters would come back cut short.
std::string LoadText(UINT id)
{
    char buffer[1024];
    int n = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : std::string();
}

// The null module handle makes the lookup search the test program's own executable. It returns the
// resource's raw bytes, sized by SizeofResource, or an empty string when the resource is absent or
// cannot be locked.
std::string ResourceBytes(const char* name, const char* type)
{
    HRSRC found = FindResourceA(nullptr, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : std::string();
}

} // namespace

// Every id in the table must hold exactly its text, and every id between them that is left out
// must hold no string at all.
TEST(SetupResources, StringTableHoldsEveryTextUnderItsId)
{
    struct Entry {
        UINT id;
        const char* text;
    };
    const Entry table[] = {
        {1, "Welcome to the Velmora setup program. This program will install Velmora on your computer."},
        {4, "Welcome!"},
        {5, "License Agreement"},
        {7, "Choose destination folder"},
        {9, "Finish"},
        {10, "I agree."},
        {18, "Select the folder where you would like Velmora to be installed. Click Next to continue."},
        {19, "Browse..."},
        {20, "Click Finish to install Velmora and exit setup program."},
        {21, "Destination folder"},
        {22, "C:\\Program Files\\"},
        {23, "Unpack error."},
        {24, "Setup was successfully finished."},
        {27, "Setup is not complete. Exit setup?"},
        {28, "Velmora"},
        {30, "Velmora (remove only)"},
        {31, "Can't create target directory."},
        {32, "Launch Velmora"},
        {33, "Velmora"},
        {34, "velmora.exe"},
        {35, "Velmora"},
    };
    for (const Entry& e : table)
        EXPECT_EQ(LoadText(e.id), e.text) << "string " << e.id;
    // These are the ids from 1 to 36 that the table skips; because LoadText gives "" for a missing
    // string, each of them must be absent.
    for (UINT id : {2u, 3u, 6u, 8u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 25u, 26u, 29u, 36u})
        EXPECT_EQ(LoadText(id), "") << "string " << id;
}

TEST(SetupResources, LicenceIsShippedByteForByteWithCrLfLines)
{
    std::string licence = ResourceBytes(MAKEINTRESOURCEA(IDR_LICENSE_TEXT), "INSTALL");
    ASSERT_FALSE(licence.empty());
    EXPECT_EQ(licence, ReadFileBytes(SourceDir() + "/setup/license.txt"));
    EXPECT_NE(licence.find("Velmora"), std::string::npos);
    // A NUL byte would end the text early wherever the licence is read as a NUL-terminated string.
    EXPECT_EQ(licence.find('\0'), std::string::npos);
    // Each line feed needs a carriage return just before it. A line feed at offset 0 fails too,
    // because the check on i comes first.
    for (size_t i = 0; i < licence.size(); ++i) {
        if (licence[i] == '\n') {
            ASSERT_TRUE(i > 0 && licence[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
}

// The agreement restricts Velmora, not the libraries that come with it: the
// LGPL lets a user modify the FFmpeg libraries in a combined work and reverse
// engineer it to debug such modifications, and asks for their source.
TEST(SetupResources, LicenceLeavesTheLibrariesToTheirOwnLicences)
{
    std::string licence = ResourceBytes(MAKEINTRESOURCEA(IDR_LICENSE_TEXT), "INSTALL");
    const char* const statements[] = {
        "You may not modify, decompile or disassemble Velmora, except where the law expressly allows it "
        "and as section 4 allows.",
        "The FFmpeg libraries installed with Velmora, and the opencore-amr, dav1d and zlib libraries built "
        "into them, are not covered by this agreement but by their own licenses",
        "FFmpeg by the GNU Lesser General Public License version 3",
        "opencore-amr by the Apache License 2.0",
        "dav1d by the BSD 2-clause license",
        "zlib by the zlib license",
        "The restrictions of section 3 do not apply to these libraries: you may modify them and replace "
        "them with versions of your own, and you may reverse engineer Velmora as far as needed to debug "
        "such modifications.",
        "is distributed with the setup program as the archive velmora-windows-sources.tar.xz.",
        "together with the source archive named in section 4.",
    };
    for (const char* statement : statements)
        EXPECT_NE(licence.find(statement), std::string::npos) << statement;
    // The licence texts as the setup installs them beside the libraries.
    for (const char* file : {"ffmpeg-COPYING.LGPLv3.txt", "ffmpeg-COPYING.GPLv3.txt", "opencore-amr-LICENSE.txt",
                             "opencore-amr-NOTICE.txt", "dav1d-COPYING.txt", "zlib-LICENSE.txt"})
        EXPECT_NE(licence.find(std::string(" ") + file), std::string::npos) << file;
    // Section 4's heading must follow a blank line, that is, two CRLF pairs.
    EXPECT_NE(licence.find("\r\n\r\n4. Libraries under their own licenses. "), std::string::npos);
}

TEST(SetupResources, WizardPictureIs134By120With24Bits)
{
    std::string bitmap = ResourceBytes(MAKEINTRESOURCEA(IDB_WIZARD), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    // The size check must pass before memcpy reads a whole header.
    ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    // memcpy is used because the string's data need not be aligned for a BITMAPINFOHEADER.
    memcpy(&header, bitmap.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 134);
    EXPECT_EQ(header.biHeight, 120);
    // At 24 bits a row of 134 pixels takes 402 bytes, which rounds up to the next multiple of 4:
    // 404. With 120 rows there is no colour table, so 48480 bytes follow the header.
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // Rows of 134 pixels padded to 404 bytes; not a single flat colour.
    ASSERT_EQ(bitmap.size(), header.biSize + 404u * 120u);
    std::string pixels = bitmap.substr(header.biSize);
    // find_first_not_of looks for any byte that differs from the first one. npos would mean that
    // every pixel byte is the same.
    EXPECT_NE(pixels.find_first_not_of(pixels[0]), std::string::npos);
}

namespace {

// One control of a dialog template as parsed. The id is signed, so the id 0xFFFF shared by unnamed
// static controls reads as -1.
struct ControlLayout {
    int id;
    std::string className; // lower case
    DWORD style;
    short x, y, cx, cy;
    std::string text;      // "#135" for an ordinal
};

// Fields default to zero or empty, so the point size and font stay that way for a template without
// DS_SETFONT.
struct TemplateLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<ControlLayout> controls;
};

// Reads a name-or-ordinal field of a dialog template.
std::string ReadNameOrOrdinal(const WORD*& p)
{
    // 0xFFFF marks an ordinal: the next WORD is the value, and both WORDs are consumed. Otherwise
    // the field is a NUL-terminated UTF-16 string. Each unit is narrowed to a char, and a lone 0
    // WORD gives "".
    if (*p == 0xFFFF) {
        WORD ordinal = p[1];
        p += 2;
        return "#" + std::to_string(ordinal);
    }
    std::string s;
    while (*p)
        s += static_cast<char>(*p++);
    // This skips the terminating 0 so that p points at the next field.
    ++p;
    return s;
}

// The class ordinals 0x80, 0x81 and 0x82 are the predefined button, edit and static classes. Names
// are lowered, so a template that names "Static" compares equal to one that uses ordinal 130.
std::string ClassOf(std::string name)
{
    if (name == "#128") return "button";
    if (name == "#129") return "edit";
    if (name == "#130") return "static";
    for (char& c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
}

bool ParseTemplate(int id, TemplateLayout& out)
{
    std::string bytes = ResourceBytes(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    // A missing resource gives an empty string, which fails this size check.
    if (bytes.size() < sizeof(DLGTEMPLATE))
        return false;
    const auto* dlg = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
    // An extended template begins with version 1 and the signature 0xFFFF, so read as a DWORD
    // style its high word is 0xFFFF.
    if (HIWORD(dlg->style) == 0xFFFF)
        return false; // an extended template: not what the pages use
    out.style = dlg->style;
    out.exStyle = dlg->dwExtendedStyle;
    out.cx = dlg->cx;
    out.cy = dlg->cy;
    // The menu, class and caption fields follow the fixed header at WORD granularity and must be
    // read in this order.
    const WORD* p = reinterpret_cast<const WORD*>(dlg + 1);
    ReadNameOrOrdinal(p); // menu
    ReadNameOrOrdinal(p); // class
    out.caption = ReadNameOrOrdinal(p);
    // The point size and font name are present only when the style has DS_SETFONT. Reading them
    // without it would shift every control.
    if (out.style & DS_SETFONT) {
        out.pointSize = *p++;
        out.font = ReadNameOrOrdinal(p);
    }
    for (int i = 0; i < dlg->cdit; ++i) {
        auto offset = reinterpret_cast<const char*>(p) - bytes.data();
        // Each item starts on a DWORD boundary counted from the start of the resource. For
        // example, offset 45 becomes (45+3)&~3 = 48, and 48 stays 48.
        p = reinterpret_cast<const WORD*>(bytes.data() + ((offset + 3) & ~3));
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        ControlLayout c;
        // The WORD id goes through short so that 0xFFFF becomes -1, as in the expected table.
        c.id = static_cast<short>(item->id);
        c.style = item->style;
        c.x = item->x;
        c.y = item->y;
        c.cx = item->cx;
        c.cy = item->cy;
        p = reinterpret_cast<const WORD*>(item + 1);
        c.className = ClassOf(ReadNameOrOrdinal(p));
        c.text = ReadNameOrOrdinal(p);
        // This is the byte count of the item's creation data. Skipping it lands p after the item,
        // where the next alignment step starts.
        WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const char*>(p) + extra);
        out.controls.push_back(c);
    }
    return true;
}

} // namespace

TEST(SetupResources, PageTemplatesMatchTheirLayout)
{
    // Every page template must have exactly these styles, with no extended style, a size of 300 by
    // 90 units, and 8-point MS Sans Serif.
    const DWORD frame = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT;
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    const DWORD picture = SS_BITMAP | shown;
    struct Expected {
        int id;
        std::string caption;
        std::vector<ControlLayout> controls;
    };
    // Controls are listed in template order and compared index by index. "#135" is the picture
    // control's bitmap ordinal.
    const Expected expected[] = {
        {IDD_WELCOME_PAGE, "Welcome Page",
         {{1015, "static", SS_LEFT | WS_GROUP | shown, 112, 7, 181, 60, "Static"},
          {-1, "static", picture, 7, 7, 89, 106, "#135"}}},
        {IDD_LICENSE_PAGE, "License Page",
         {{1001, "button", BS_AUTOCHECKBOX | WS_TABSTOP | shown, 107, 71, 180, 11, "Agree"},
          {1000, "edit",
           ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | shown,
           107, 7, 186, 59, ""},
          {-1, "static", picture, 7, 7, 20, 20, "#135"}}},
        {IDD_SERVER_SETUP_PAGE, "Server Setup",
         {{1010, "button", BS_PUSHBUTTON | WS_TABSTOP | shown, 243, 69, 50, 12, "Browse..."},
          {1009, "edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | shown, 113, 69, 125, 12, ""},
          {1011, "static", SS_LEFT | WS_GROUP | shown, 113, 7, 180, 54,
           "Choose directory to install server"},
          {-1, "static", picture, 7, 7, 89, 74, "#135"}}},
        {IDD_FINISH_PAGE, "Finish page",
         {{1013, "static", SS_LEFT | WS_GROUP | shown, 113, 7, 180, 44, "Finish!"},
          {1017, "button", BS_AUTOCHECKBOX | WS_TABSTOP | shown, 111, 68, 174, 10, "Run"},
          {-1, "static", picture, 7, 7, 89, 106, "#135"}}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE("template " + std::to_string(e.id));
        TemplateLayout t;
        // An ASSERT inside the loop ends the whole test, so a template that fails to parse also
        // skips the templates after it.
        ASSERT_TRUE(ParseTemplate(e.id, t));
        EXPECT_EQ(t.style, frame);
        EXPECT_EQ(t.exStyle, 0u);
        EXPECT_EQ(t.cx, 300);
        EXPECT_EQ(t.cy, 90);
        EXPECT_EQ(t.caption, e.caption);
        EXPECT_EQ(t.pointSize, 8);
        EXPECT_EQ(t.font, "MS Sans Serif");
        // The counts must match before indexing, so that t.controls[i] stays in range.
        ASSERT_EQ(t.controls.size(), e.controls.size());
        for (size_t i = 0; i < e.controls.size(); ++i) {
            const ControlLayout& want = e.controls[i];
            const ControlLayout& got = t.controls[i];
            SCOPED_TRACE("control " + std::to_string(i));
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.className, want.className);
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.cx, want.cx);
            EXPECT_EQ(got.cy, want.cy);
            EXPECT_EQ(got.text, want.text);
        }
    }
}
