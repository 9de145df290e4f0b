// The proportional link between the output width and height, driven in the
// real converter dialog: the user clicks into a size field and types, or
// clicks the Proportional box.
#include "velmora_app.h"

#include <string>
#include <vector>

using namespace velmoratest;

namespace {

const int kWidth = IDC_WIDTH;
const int kHeight = IDC_HEIGHT;
const int kProportional = IDC_PROPORTIONAL;

class SizeLinkTest : public ConverterSession {
protected:
    // Clicks into the field, then replaces its text as typing over a
    // selection does (one change notification).
    void Type(int id, const std::string& text) { ASSERT_TRUE(TypeText(dlg_, id, text)); }

    void ClickBox() { ClickCheckBox(dlg_, kProportional); }

    // Shows a size with the link off, then ticks the box: that size becomes
    // the reference.
    void SetReference(const std::string& width, const std::string& height, bool linkOn)
    {
        if (IsChecked(dlg_, kProportional))
            ClickBox();
        ASSERT_FALSE(IsChecked(dlg_, kProportional));
        Type(kWidth, width);
        Type(kHeight, height);
        if (linkOn) {
            ClickBox();
            ASSERT_TRUE(IsChecked(dlg_, kProportional));
        }
    }

    std::string Width() { return ControlText(dlg_, kWidth); }
    std::string Height() { return ControlText(dlg_, kHeight); }
};

// Before any click on the box the reference is the size the dialog starts with.
TEST_F(SizeLinkTest, StartingSizeIsTheReference)
{
    EXPECT_TRUE(IsChecked(dlg_, kProportional));
    EXPECT_EQ(Width(), "176");
    EXPECT_EQ(Height(), "144");
    Type(kWidth, "352");
    EXPECT_EQ(Height(), "288");
    Type(kHeight, "72");
    EXPECT_EQ(Width(), "88");
    EXPECT_EQ(Height(), "72");
}

struct Step {
    int field;            // the field the user types into
    const char* typed;    // what it then holds
    const char* expected; // what the other field shows afterwards
};

struct LinkCase {
    const char* name;
    const char* refWidth;
    const char* refHeight;
    bool linkOn;
    std::vector<Step> steps;
};

const LinkCase kCases[] = {
    {"reference 176x144", "176", "144", true,
     {{kWidth, "352", "288"}, {kWidth, "88", "72"}, {kWidth, "100", "82"},
      {kWidth, "200", "164"}, {kHeight, "72", "88"}, {kHeight, "288", "352"}}},
    {"exact half rounds down", "100", "75", true,
     {{kWidth, "50", "37"}, {kWidth, "150", "112"}, {kWidth, "100", "112"}}},
    {"ratio 1 changes nothing", "176", "144", true,
     {{kWidth, "17", "14"}, {kWidth, "176", "14"}, {kHeight, "144", "176"}}},
    {"box cleared changes nothing", "176", "144", false,
     {{kWidth, "352", "144"}, {kHeight, "72", "352"}, {kWidth, "", "72"}}},
    {"values that read as 0 or less", "176", "144", true,
     {{kWidth, "0", "144"}, {kWidth, "-176", "144"}, {kWidth, "abc", "144"},
      {kWidth, "", "144"}, {kHeight, "-72", ""}, {kHeight, "x72", ""}}},
    {"leading blanks and trailing letters", "176", "144", true,
     {{kWidth, "  352", "288"}, {kWidth, "88px", "72"}, {kWidth, "+200", "164"}}},
    {"negative reference height", "176", "-144", true, {{kWidth, "200", "-163"}}},
    {"empty reference width", "", "144", true,
     {{kWidth, "352", "144"}, {kWidth, "50", "144"}, {kHeight, "72", "0"}}},
    {"result beyond the 32-bit range", "1", "2147483647", true,
     {{kWidth, "2", "2147483647"}}},
};

TEST_F(SizeLinkTest, TypingFollowsTheReference)
{
    for (const LinkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SetReference(c.refWidth, c.refHeight, c.linkOn);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.field == kWidth ? "width " : "height ") + s.typed);
            int other = s.field == kWidth ? kHeight : kWidth;
            Type(s.field, s.typed);
            EXPECT_EQ(ControlText(dlg_, s.field), s.typed);
            EXPECT_EQ(ControlText(dlg_, other), s.expected);
        }
    }
}

// Each keystroke updates the other field.
TEST_F(SizeLinkTest, TypingDigitByDigit)
{
    SetReference("176", "144", true);
    const char* heights[] = {"2", "29", "288"};
    const std::string keys = "352";
    Type(kWidth, "");
    for (size_t i = 0; i < keys.size(); ++i) {
        // Should another program take the focus, the keystrokes so far are
        // typed again; a focus given back may have moved the caret, so it
        // goes to the end of the text first.
        HWND field = GetDlgItem(dlg_, kWidth);
        LRESULT end = SendMessageA(field, WM_GETTEXTLENGTH, 0, 0);
        SendMessageA(field, EM_SETSEL, end, end);
        if (!TypeChar(dlg_, kWidth, keys[i]))
            Type(kWidth, keys.substr(0, i + 1));
        EXPECT_EQ(Width(), keys.substr(0, i + 1));
        EXPECT_EQ(Height(), heights[i]);
    }
}

// Clearing and ticking the box again takes the sizes shown at that moment.
TEST_F(SizeLinkTest, ClickingTheBoxTakesTheShownSize)
{
    Type(kWidth, "352"); // height 288 through the starting reference
    ClickBox();          // cleared: reference 352x288
    ASSERT_FALSE(IsChecked(dlg_, kProportional));
    Type(kHeight, "150"); // link off: the width stays
    EXPECT_EQ(Width(), "352");
    ClickBox(); // ticked: reference 352x150
    ASSERT_TRUE(IsChecked(dlg_, kProportional));
    Type(kWidth, "176");
    EXPECT_EQ(Height(), "75");
}

} // namespace
