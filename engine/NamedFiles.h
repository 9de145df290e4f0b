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

// Whether the result with which av_read_frame ended says that a part of a
// concat list, which FFmpeg opens and reads itself, is missing or could not
// be read. Every other file goes through the engine's reading, which records
// its own failures: there the same results may be no failure at all (some
// demuxers end a whole file with AVERROR(EIO): RoQ, 4X, PlayStation STR).
bool IsListPartFailure(const AVFormatContext* input, int readResult);

} // namespace engine
