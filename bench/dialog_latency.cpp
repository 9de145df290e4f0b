// How quickly the converter's dialog answers while it converts: starts the
// real Velmora.exe, starts a conversion from its dialog and, until the
// completion box shows, sends the dialog a message every few milliseconds
// with SendMessageTimeout, alternating WM_NULL to the dialog and PBM_GETPOS
// to its progress bar (both answered by the dialog's thread). Prints the
// answer times and the bar positions seen.
//   dialog_latency INPUT OUTPUT   (Linux paths; VELMORA_APP_DIR names the
//                                  folder of Velmora.exe)
#include "velmora_app.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmoratest;

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Messages sent to the dialog's thread and how long each took to be answered.
struct AnswerTimes {
    std::vector<double> answers; // milliseconds
    std::vector<double> sentAt;  // milliseconds since the first message
    std::vector<int> barSeen;    // bar positions, each change once
    int unanswered = 0;
    LARGE_INTEGER first{};

    // One message, then a pause of about 2 ms.
    void Send(HWND dialog, HWND bar, LARGE_INTEGER frequency)
    {
        LARGE_INTEGER before, after;
        DWORD_PTR result = 0;
        bool toBar = answers.size() % 2 == 1;
        QueryPerformanceCounter(&before);
        LRESULT ok = toBar ? SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 10000, &result)
                           : SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        QueryPerformanceCounter(&after);
        if (!ok)
            ++unanswered;
        if (answers.empty())
            first = before;
        answers.push_back(Milliseconds(before, after, frequency));
        sentAt.push_back(Milliseconds(first, before, frequency));
        if (ok && toBar && (barSeen.empty() || barSeen.back() != static_cast<int>(result)))
            barSeen.push_back(static_cast<int>(result));
        Sleep(2);
    }

    void Print(const char* phase) const
    {
        std::vector<double> sorted = answers;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
        size_t over = static_cast<size_t>(std::count_if(sorted.begin(), sorted.end(), [](double v) { return v > 50; }));
        size_t slowest = static_cast<size_t>(std::max_element(answers.begin(), answers.end()) - answers.begin());
        printf("%s: %zu messages, %d unanswered; answered in median %.3f ms, 99th percentile %.3f ms, "
               "max %.3f ms (sent at %.2f s of %.2f s); over 50 ms: %zu\n",
               phase, sorted.size(), unanswered, at(0.5), at(0.99), sorted.empty() ? 0.0 : sorted.back(),
               sentAt.empty() ? 0.0 : sentAt[slowest] / 1000, sentAt.empty() ? 0.0 : sentAt.back() / 1000, over);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: dialog_latency INPUT OUTPUT\n");
        return 2;
    }
    GuiProcess app;
    if (!app.Start(VelmoraExe())) {
        fprintf(stderr, "Velmora.exe did not start\n");
        return 1;
    }
    HWND dialog = WaitForMainDialog(app, 60000);
    if (!dialog) {
        fprintf(stderr, "no main dialog\n");
        return 1;
    }
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS);
    SetControlText(dialog, IDC_INPUT, ToWindowsPath(argv[1]));
    SetControlText(dialog, IDC_OUTPUT, ToWindowsPath(argv[2]));

    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    AnswerTimes idle;
    for (int i = 0; i < 300; ++i)
        idle.Send(dialog, bar, frequency);
    idle.Print("idle, before Convert");

    QueryPerformanceCounter(&start);
    PressButton(dialog, IDC_CONVERT);
    AnswerTimes converting;
    HWND box = nullptr;
    double lastBoxCheck = 0;
    while (!box) {
        converting.Send(dialog, bar, frequency);
        QueryPerformanceCounter(&now);
        double elapsed = Milliseconds(start, now, frequency);
        if (elapsed - lastBoxCheck > 100) {
            lastBoxCheck = elapsed;
            box = app.WaitForMessageBox(kComplete, 0);
            if (elapsed > 600000)
                break;
        }
    }
    QueryPerformanceCounter(&now);
    int barAtEnd = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    if (box)
        GuiProcess::Answer(box, IDOK);

    printf("conversion until the completion box: %.2f s%s\n", Milliseconds(start, now, frequency) / 1000,
           box ? "" : " (no completion box: gave up)");
    converting.Print("converting");
    const std::vector<int>& barSeen = converting.barSeen;
    int unanswered = idle.unanswered + converting.unanswered;
    printf("bar positions seen:");
    for (int v : barSeen)
        printf(" %d", v);
    printf("\nbar when the completion box showed: %d\n", barAtEnd);
    return box && unanswered == 0 ? 0 : 1;
}
