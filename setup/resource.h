// Resource ids of the setup program: page templates, controls, the wizard
// picture, the licence text and the string table.
#pragma once

// Page templates, in wizard order.
#define IDD_WELCOME_PAGE        102
#define IDD_LICENSE_PAGE        103
#define IDD_SERVER_SETUP_PAGE   106
#define IDD_FINISH_PAGE         107

// Wizard picture shown at the left of every page.
#define IDB_WIZARD              135

// Resources of the custom type "INSTALL".
#define RT_INSTALL_NAME         "INSTALL"
#define IDR_LICENSE_TEXT        141
#define IDR_SETUP_PACKAGE       188

// Controls.
#define IDC_LICENSE_TEXT        1000
#define IDC_AGREE               1001
#define IDC_TARGET_DIR          1009
#define IDC_BROWSE              1010
#define IDC_SERVER_SETUP_TEXT   1011
#define IDC_FINISH_TEXT         1013
#define IDC_WELCOME_TEXT        1015
#define IDC_LAUNCH              1017

// String table.
#define IDS_WELCOME_TEXT        1
#define IDS_TITLE_WELCOME       4
#define IDS_TITLE_LICENSE       5
#define IDS_TITLE_SERVER_SETUP  7
#define IDS_TITLE_FINISH        9
#define IDS_AGREE               10
#define IDS_SERVER_SETUP_TEXT   18
#define IDS_BROWSE              19
#define IDS_FINISH_TEXT         20
#define IDS_BROWSE_TITLE        21
#define IDS_DEFAULT_PROGRAM_FILES 22
#define IDS_UNPACK_ERROR        23
#define IDS_SETUP_FINISHED      24
#define IDS_CANCEL_QUESTION     27
#define IDS_SHORTCUT_DESCRIPTION 28
#define IDS_UNINSTALL_DISPLAY_NAME 30
#define IDS_CANT_CREATE_DIR     31
#define IDS_LAUNCH              32
#define IDS_PRODUCT_FOLDER      33
#define IDS_CONVERTER_FILE      34
#define IDS_UNINSTALL_KEY_NAME  35
