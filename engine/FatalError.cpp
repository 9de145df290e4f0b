#include "FatalError.h"

#include "ClassLib.h"

#include <windows.h>
#include <cstdio>
#include <vector>

namespace engine {

static std::string firstReadFailure;
static bool readFailuresFirst = false;

void ForgetReadFailures()
{
    firstReadFailure.clear();
    readFailuresFirst = false;
}

void RecordReadFailure(const std::string& name)
{
    if (firstReadFailure.empty())
        firstReadFailure = name.empty() ? std::string("?") : name;
}

const std::string& FirstReadFailure()
{
    return firstReadFailure;
}

void TellReadFailuresFirst()
{
    readFailuresFirst = true;
}

void ReportReadFailure()
{
    ReportFatalError(TextWithPath("Could not read '%s'", firstReadFailure.c_str()));
}

void ReportFatalError(std::string text)
{
    // Once the input is open, a file of it that could not be read is the
    // cause of whatever failed after: a step that noticed only its effects
    // (no streams, no picture) would tell something false.
    if (readFailuresFirst && !firstReadFailure.empty())
        text = TextWithPath("Could not read '%s'", firstReadFailure.c_str());
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(length > 0 ? length : 1, 0);
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    // The class library titles the box with the program file's base name.
    AfxMessageBox(wide.data(), MB_OK | MB_ICONERROR, 0);
    ExitProcess(1);
}

std::string TextWithPath(const char* format, const char* path)
{
    int length = snprintf(nullptr, 0, format, path);
    std::string text(length > 0 ? length : 0, '\0');
    snprintf(&text[0], text.size() + 1, format, path);
    return text;
}

void CopyBounded(char* destination, int size, const char* source)
{
    if (size <= 0)
        return;
    int i = 0;
    for (; i < size - 1 && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

} // namespace engine
