// Resource ids of the class library's test programs.
#pragma once

// String-table ids that LoadString is given.
#define IDS_GREETING        1
#define IDS_QUESTION        2
#define IDS_UMLAUTS         3
#define IDS_LONG            4
#define IDS_PAGE_ONE        5
#define IDS_PAGE_TWO        6
// IDS_MISSING has no string-table entry, so loading it must fail.
#define IDS_MISSING         99

// Dialog templates.
#define IDD_TEST            100
#define IDD_CHILD           101
#define IDD_PAGE_ONE        110
#define IDD_PAGE_TWO        111

// Control ids inside those templates; IDC_PAGE_EDIT is on the first wizard page.
#define IDC_EDIT            1001
#define IDC_BUTTON          1002
#define IDC_LINK            1003
#define IDC_COMBO           1004
#define IDC_OPEN_CHILD      1005
#define IDC_ASK             1006
#define IDC_PAGE_EDIT       1101
