// The class library's CString to and from UTF-8, for the converter's tests
// that run in-process (Unicode build: a CString holds UTF-16).
#pragma once
#include "ClassLib.h"

#include <string>
#include <vector>

namespace velmoratest {

inline CString Wide(const std::string& utf8)
{
    std::vector<WCHAR> buffer(utf8.size() + 1);
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), buffer.data(), (int)buffer.size());
    return CString(buffer.data(), n);
}

inline std::string Narrow(const CString& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), NULL, 0, NULL, NULL);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &out[0], n, NULL, NULL);
    return out;
}

} // namespace velmoratest
