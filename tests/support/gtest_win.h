// GoogleTest for Winelib test programs: Winelib defines _WIN32, which would send
// GoogleTest's headers down their Windows path, so those macros are hidden while
// they are read. Include this before <windows.h>.
#pragma once
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN64")
#undef _WIN32
#undef WIN32
#undef _WIN64
#undef WIN64
#include <gtest/gtest.h>
#pragma pop_macro("WIN64")
#pragma pop_macro("_WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
#include <windows.h>
