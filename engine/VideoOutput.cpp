#include "VideoOutput.h"

#include "EngineState.h"
#include "FatalError.h"
#include "PictureTurn.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace engine {

double SyncDelta(int64_t syncTime, AVRational encoderTimeBase, int64_t outputPosition)
{
    double frame = static_cast<double>(encoderTimeBase.num) / encoderTimeBase.den;
    return syncTime * 0.000001 / frame - outputPosition;
}

int64_t RepeatCount(double syncDelta)
{
    if (syncDelta < -1.1)
        return 0;
    // Bounded so that no distance falls outside the 64-bit range.
    if (syncDelta > 1.1)
        return static_cast<int64_t>(std::ceil(std::min(syncDelta, 1e18)));
    return 1;
}

int64_t FramesForPicture(OutputStreamState& ost, int64_t syncTime)
{
    AVRational frame = ost.encoder->time_base;
    // A picture more than the discontinuity limit behind the next output
    // position, or ahead of it in an input whose time stamps may jump, comes
    // after a jump in the time stamps (a stream that starts hours after the
    // other): the output goes on across the jump, as it does for a jump
    // within one stream, instead of dropping or filling it. In other inputs
    // a picture ahead is placed where the input clock puts it and the gap is
    // filled, as far as the input has reached; only dead time beyond that is
    // closed up. The correction stays with the stream, so later pictures,
    // and those a decoder still holds from before the jump, follow on.
    syncTime -= ost.syncCorrection;
    int64_t next = av_rescale_q(ost.outputPosition, frame, microsecondTimeBase);
    int64_t reach = inputReachTime != AV_NOPTS_VALUE ? std::max(next, inputReachTime - ost.syncCorrection) : next;
    int64_t jump = TimeStampJump(syncTime, next, reach, inputTimeStampsJump != 0);
    ost.syncCorrection += jump;
    syncTime -= jump;
    return RepeatCount(SyncDelta(syncTime, frame, ost.outputPosition));
}

// Gives *picture planes of a size and format: the same planes when they fit
// and the encoder holds none of them, else new ones. False without memory.
static bool EnsurePicture(AVFrame** picture, int width, int height, int format)
{
    AVFrame* frame = *picture;
    if (frame && frame->width == width && frame->height == height && frame->format == format)
        return av_frame_make_writable(frame) >= 0;
    av_frame_free(picture);
    frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return false;
    }
    *picture = frame;
    return true;
}

bool AllocateScaledPicture(OutputStreamState& ost)
{
    return ost.scaledPicture ||
           EnsurePicture(&ost.scaledPicture, ost.encoder->width, ost.encoder->height, ost.encoder->pix_fmt);
}

// Makes the scaler fit a picture's size and format and the size it is scaled
// to, in the encoder's format.
static void PrepareScaler(OutputStreamState& ost, const AVFrame* picture, int width, int height)
{
    if (ost.scaler && picture->width == ost.scalerSourceWidth && picture->height == ost.scalerSourceHeight &&
        picture->format == ost.scalerSourceFormat && width == ost.scalerTargetWidth &&
        height == ost.scalerTargetHeight)
        return;
    AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
    if (!sws_isSupportedInput(format))
        ReportFatalError("Cannot get resampling context");
    ost.scaler = sws_getCachedContext(ost.scaler, picture->width, picture->height, format, width, height,
                                      ost.encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!ost.scaler)
        ReportFatalError("Cannot get resampling context");
    ost.scalerSourceWidth = picture->width;
    ost.scalerSourceHeight = picture->height;
    ost.scalerSourceFormat = picture->format;
    ost.scalerTargetWidth = width;
    ost.scalerTargetHeight = height;
}

// The picture in the encoder's format at a size: itself when it is so
// already, else scaled into the stream's scaled picture; nullptr without
// memory.
static const AVFrame* Scaled(OutputStreamState& ost, const AVFrame* picture, int width, int height)
{
    ost.scalingNeeded = picture->width != width || picture->height != height || picture->format != ost.encoder->pix_fmt;
    if (!ost.scalingNeeded)
        return picture;
    PrepareScaler(ost, picture, width, height);
    // The encoder may still hold the last scaled picture; then it gets
    // planes of its own.
    if (!EnsurePicture(&ost.scaledPicture, width, height, ost.encoder->pix_fmt))
        return nullptr;
    sws_scale(ost.scaler, picture->data, picture->linesize, 0, ost.scalerSourceHeight, ost.scaledPicture->data,
              ost.scaledPicture->linesize);
    return ost.scaledPicture;
}

// The picture turned upright into the stream's turned picture; nullptr
// without memory.
static const AVFrame* Turned(OutputStreamState& ost, const AVFrame* picture)
{
    bool across = ost.quarterTurns % 2 == 1;
    if (!EnsurePicture(&ost.turnedPicture, across ? picture->height : picture->width,
                       across ? picture->width : picture->height, picture->format))
        return nullptr;
    TurnPicture(picture, ost.turnedPicture, ost.quarterTurns);
    return ost.turnedPicture;
}

// The picture as the encoder takes it: upright, in its size and format. Of
// the decoded picture and the output picture, the one with fewer pixels is
// turned; the decoded one only when it is in the encoder's format already.
static const AVFrame* PictureToEncode(OutputStreamState& ost, const AVFrame* picture)
{
    const AVCodecContext* enc = ost.encoder;
    if (ost.quarterTurns == 0)
        return Scaled(ost, picture, enc->width, enc->height);
    if (picture->format == enc->pix_fmt &&
        static_cast<int64_t>(picture->width) * picture->height <= static_cast<int64_t>(enc->width) * enc->height) {
        const AVFrame* turned = Turned(ost, picture);
        return turned ? Scaled(ost, turned, enc->width, enc->height) : nullptr;
    }
    bool across = ost.quarterTurns % 2 == 1;
    const AVFrame* scaled =
        Scaled(ost, picture, across ? enc->height : enc->width, across ? enc->width : enc->height);
    return scaled ? Turned(ost, scaled) : nullptr;
}

void EncodeVideoPicture(AVFormatContext*, OutputStreamState* ost, const AVFrame* picture)
{
    AVCodecContext* enc = ost->encoder;
    ost->scalerAwaitsPicture = 0;
    int64_t syncTime = ost->clockSource->pictureSyncTime;
    int64_t count = FramesForPicture(*ost, syncTime);
    if (count == 0)
        return;
    const AVFrame* source = PictureToEncode(*ost, picture);
    if (!source)
        return;

    for (int64_t i = 0; i < count; ++i) {
        AVFrame* frame = ost->encodePicture;
        if (av_frame_ref(frame, source) < 0)
            return;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
        frame->flags = (frame->flags & ~AV_FRAME_FLAG_INTERLACED) | (picture->flags & AV_FRAME_FLAG_INTERLACED);
#else
        frame->interlaced_frame = picture->interlaced_frame;
#endif
        frame->quality = 0;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->pts = ost->outputPosition;
        int r = avcodec_send_frame(enc, frame);
        av_frame_unref(frame);
        if (r < 0)
            ReportFatalError("Video encoding failed");
        while ((r = avcodec_receive_packet(enc, ost->packet)) >= 0)
            WriteEncodedPacket(*ost, ost->packet);
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            ReportFatalError("Video encoding failed");
        ost->outputPosition++;
    }
}

} // namespace engine
