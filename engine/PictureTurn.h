// Quarter turns of pictures, for video that its display matrix shows turned
// (a phone held upright records its pictures on their side).
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace engine {

// Clockwise quarter turns (0 to 3) that show pictures as a display matrix
// states; 0 when the matrix turns them by another angle or is degenerate.
int QuarterTurnsOf(const int32_t matrix[9]);

// Whether pictures of a format can be turned: planar, one byte per sample,
// chroma subsampled alike both ways.
bool CanTurn(AVPixelFormat format);

// Writes the source picture turned clockwise by quarter turns into the
// destination, whose planes have the source's size, swapped for an odd count.
void TurnPicture(const AVFrame* source, AVFrame* destination, int quarterTurns);

} // namespace engine
