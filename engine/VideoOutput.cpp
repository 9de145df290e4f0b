#include "VideoOutput.h"

#include "EngineState.h"
#include "FatalError.h"

#include <algorithm>
#include <cmath>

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
    int64_t jump = DiscontinuityDelta(syncTime, next);
    if (jump > 0 && !inputTimeStampsJump && inputReachTime != AV_NOPTS_VALUE) {
        int64_t reach = std::max(next, inputReachTime - ost.syncCorrection);
        jump = DiscontinuityDelta(syncTime, reach) > 0 ? syncTime - reach : 0;
    }
    ost.syncCorrection += jump;
    syncTime -= jump;
    return RepeatCount(SyncDelta(syncTime, frame, ost.outputPosition));
}

bool AllocateScaledPicture(OutputStreamState& ost)
{
    if (ost.scaledPicture)
        return true;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->format = ost.encoder->pix_fmt;
    frame->width = ost.encoder->width;
    frame->height = ost.encoder->height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return false;
    }
    ost.scaledPicture = frame;
    return true;
}

// Makes the scaler fit the picture's size and format; false when the picture
// needs no scaling.
static bool PrepareScaler(OutputStreamState& ost, const AVFrame* picture)
{
    const AVCodecContext* enc = ost.encoder;
    if (picture->width == enc->width && picture->height == enc->height && picture->format == enc->pix_fmt)
        return false;
    if (!ost.scaler || picture->width != ost.scalerSourceWidth || picture->height != ost.scalerSourceHeight ||
        picture->format != ost.scalerSourceFormat) {
        AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
        if (!sws_isSupportedInput(format))
            ReportFatalError("Cannot get resampling context");
        ost.scaler = sws_getCachedContext(ost.scaler, picture->width, picture->height, format, enc->width,
                                          enc->height, enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!ost.scaler)
            ReportFatalError("Cannot get resampling context");
        ost.scalerSourceWidth = picture->width;
        ost.scalerSourceHeight = picture->height;
        ost.scalerSourceFormat = picture->format;
    }
    return true;
}

void EncodeVideoPicture(AVFormatContext*, OutputStreamState* ost, const AVFrame* picture)
{
    AVCodecContext* enc = ost->encoder;
    ost->scalerAwaitsPicture = 0;
    int64_t syncTime = ost->clockSource->pictureSyncTime;
    int64_t count = FramesForPicture(*ost, syncTime);
    if (count == 0)
        return;

    const AVFrame* source = picture;
    ost->scalingNeeded = PrepareScaler(*ost, picture);
    if (ost->scalingNeeded) {
        // The encoder may still hold the last scaled picture; then it gets
        // planes of its own.
        if (!AllocateScaledPicture(*ost) || av_frame_make_writable(ost->scaledPicture) < 0)
            return;
        sws_scale(ost->scaler, picture->data, picture->linesize, 0, ost->scalerSourceHeight,
                  ost->scaledPicture->data, ost->scaledPicture->linesize);
        source = ost->scaledPicture;
    }

    for (int64_t i = 0; i < count; ++i) {
        AVFrame* frame = ost->encodePicture;
        if (av_frame_ref(frame, source) < 0)
            return;
        frame->interlaced_frame = picture->interlaced_frame;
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
