// Resource ids of the About dialog and its controls.
#pragma once

#define IDD_ABOUTBOX          21000
#define IDC_ABOUT_DEVELOPMENT 21002
#define IDC_ABOUT_NAME        21003
#define IDC_ABOUT_COPYRIGHT   21004
#define IDC_ABOUT_VERSION     21005
#define IDC_ABOUT_EMAIL       21006
