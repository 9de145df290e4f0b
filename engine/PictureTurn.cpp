/*
 * Works out from a display matrix how many clockwise quarter turns a picture needs, checks whether
 * a pixel format can be turned one byte per sample, and turns every plane of a frame into another
 * frame. TurnPicture reads one byte per sample, so it expects a format that CanTurn accepted.
 */
#include "PictureTurn.h"

#include <cmath>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace engine {

int QuarterTurnsOf(const int32_t matrix[9])
{
    // The library gives the angle counter-clockwise.
    double turns = -av_display_rotation_get(matrix) / 90;
    // A degenerate matrix yields NaN, which counts as no turn.
    if (std::isnan(turns))
        return 0;
    double nearest = std::round(turns);
    // Within a degree of a quarter turn, as players take it.
    if (std::fabs(turns - nearest) * 90 >= 1)
        return 0;
    // Folds negative counts into 0 to 3: a counter-clockwise quarter turn gives -1, and (-1 % 4 +
    // 4) % 4 = 3.
    return (static_cast<int>(nearest) % 4 + 4) % 4;
}

bool CanTurn(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // A turn swaps width and height, so chroma must be subsampled alike on both axes to fit the
    // turned picture.
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)) ||
        d->log2_chroma_w != d->log2_chroma_h)
        return false;
    for (int c = 0; c < d->nb_components; ++c)
        if (d->comp[c].depth != 8 || d->comp[c].step != 1 || d->comp[c].shift != 0)
            return false;
    return true;
}

// One plane of width x height samples, turned clockwise.
static void TurnPlane(const uint8_t* source, int sourceStride, int width, int height, uint8_t* destination,
                      int destinationStride, int quarterTurns)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + static_cast<ptrdiff_t>(y) * sourceStride;
        for (int x = 0; x < width; ++x) {
            int dx, dy;
            switch (quarterTurns) {
            case 1:
                // For a plane 2 wide and 3 high, the top-left sample (0,0) goes to (2,0), the
                // top-right of the turned plane, which is 3 wide.
                dx = height - 1 - y, dy = x;
                break;
            case 2:
                dx = width - 1 - x, dy = height - 1 - y;
                break;
            case 3:
                dx = y, dy = width - 1 - x;
                break;
            default:
                dx = x, dy = y;
                break;
            }
            destination[static_cast<ptrdiff_t>(dy) * destinationStride + dx] = row[x];
        }
    }
}

void TurnPicture(const AVFrame* source, AVFrame* destination, int quarterTurns)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
        // Only planes 1 and 2 are subsampled; a fourth plane keeps full size.
        bool chroma = plane == 1 || plane == 2;
        int width = chroma ? AV_CEIL_RSHIFT(source->width, d->log2_chroma_w) : source->width;
        int height = chroma ? AV_CEIL_RSHIFT(source->height, d->log2_chroma_h) : source->height;
        TurnPlane(source->data[plane], source->linesize[plane], width, height, destination->data[plane],
                  destination->linesize[plane], quarterTurns);
    }
}

} // namespace engine
