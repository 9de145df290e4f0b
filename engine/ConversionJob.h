// The conversion job: the hand-over record from the converter's dialog to the
// engine, the two messages the worker sends back, and the worker's entry point.
#pragma once
#include <windows.h>

// Sent (synchronously) after an input packet processed without error, and
// after the end-of-input flush, when the percentage done differs from the
// last one sent (the first always); wParam is the percentage, lParam 0.
#define WM_CONVERT_PROGRESS (WM_USER + 1)
// Sent once after all files are closed; wParam and lParam 0.
#define WM_CONVERT_DONE (WM_USER + 2)

// Video codec numbers as FFmpeg numbers them.
enum { VIDEO_CODEC_H263 = 5, VIDEO_CODEC_MPEG4 = 13 };

struct ConversionSettings {
    HWND notifyWindow;      // receives the two messages
    char inputPath[260];    // ANSI code page, NUL-terminated
    char outputPath[260];   // ANSI code page, NUL-terminated; "-" is standard output
    int videoCodec;         // VIDEO_CODEC_MPEG4 or VIDEO_CODEC_H263
    int width;              // pixels
    int height;             // pixels
    double frameRate;       // frames per second
    double videoBitRate;    // bits per second
    double audioBitRate;    // bits per second
};

// The one process-wide record; it must stay unchanged while a job runs.
extern ConversionSettings g_conversionSettings;

// Worker thread start routine; the argument is the address of a ConversionSettings.
DWORD WINAPI ConversionThreadMain(LPVOID settings);
