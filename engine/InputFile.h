// Opening and probing the input file.
#pragma once

struct AVFormatContext;

namespace engine {

// Opens and probes the input (8-bit path, used in place), records the source
// properties in the engine state and sets inputContext. Failures are fatal,
// and so is a read of the input or of a file it names that failed meanwhile.
void OpenInputFile(const char* path);

// Takes the result with which reading the input's packets ended. True when
// the input was read to its end and no read of it, or of a file it names,
// failed.
bool NoteInputEnd(int readResult);

// Closes the input and its file. When reading the file or a file it names
// failed, ends the process with the message that it could not be read
// (naming that file).
void CloseInputFile();

// The index of the video stream that a job converts: the first one that is
// not an attached picture (cover art), else the first one; -1 without video.
int VideoStreamToConvert(const AVFormatContext* input);

// Whether the open input has a video stream and an audio stream.
void ProbeInputStreamKinds(int* hasVideo, int* hasAudio);

} // namespace engine
