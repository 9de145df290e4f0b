// Files the input names: the parts of a concat list, an HLS playlist's
// playlists and segments, a movie's data references. Demuxers open them
// themselves; the engine has them read as it reads the input.
#pragma once
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Prepares the input context before it opens the input at ansiPath (8-bit,
// system ANSI code page), whose own file is already its pb, and returns the
// URL to open it under: the input's full path as FFmpeg's own file reading
// takes it, against which relative names in a list are resolved.
// - Files that the demuxer opens itself (io_open) are read through Win32
//   like the input, local files only; a URL of anything else (http:, data:)
//   is refused. A named file that is missing, cannot be opened or read, or
//   is refused is recorded as a read failure under its Windows path; an HLS
//   segment that the demuxer passes over without asking for it, under the
//   input's path.
// - What FFmpeg opens on its own reading (the parts of a concat list) may
//   be local files only: no demuxer reaches the network.
// - Demuxers whose named files can be read neither way are not used: DASH
//   (FFmpeg reads its segments itself and passes over those it cannot read)
//   and IMF.
// Where names could not be resolved to the right files (the input's folder
// has a "#" or "?", which FFmpeg takes for the end of a path, or FFmpeg
// cannot be given the folder at all), no named file is read.
std::string PrepareNamedFileReading(AVFormatContext* context, const char* ansiPath);

// Whether a result of av_read_frame says that reading the input, or a file
// it names, failed: missing, not readable, a failing disk. Damaged or
// truncated data and the end of the input are no such failure.
bool IsReadFailure(int readResult);

} // namespace engine
