// A child program for the GUI helper's own test: shows one Yes/No box and
// ends with the id of the button that answered it.
#include <windows.h>

int main()
{
    return MessageBoxA(nullptr, "Proceed?", "Child", MB_YESNO | MB_ICONQUESTION);
}
