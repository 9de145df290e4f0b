// The engine's rules as tables: the bounded copy, the settings taken into the
// engine state, and the transcode's rules on plain numbers.
#include "gtest_win.h"

#include "ConversionJob.h"
#include "EngineState.h"
#include "FatalError.h"
#include "PacketDecoding.h"
#include "PictureTurn.h"
#include "TranscodeRun.h"
#include "VideoOutput.h"
#include "engine_test_inputs.h"

#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

using namespace enginetest;

TEST(CopyBounded, CutsAndTerminates)
{
    struct Case {
        int size;
        const char* source;
        const char* expected; // nullptr: destination untouched
    } cases[] = {
        {0, "abc", nullptr}, {-5, "abc", nullptr}, {1, "abc", ""},
        {4, "abc", "abc"},   {3, "abc", "ab"},     {8, "", ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        memset(buffer, 'x', sizeof buffer);
        engine::CopyBounded(buffer, c.size, c.source);
        if (!c.expected) {
            EXPECT_EQ(buffer[0], 'x') << c.size;
            continue;
        }
        EXPECT_STREQ(buffer, c.expected) << c.size;
        for (size_t i = strlen(c.expected) + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'x') << "wrote past the terminator, size " << c.size;
    }
}

TEST(Settings, FrameRateAndBitRatesTakenIntoState)
{
    struct Case {
        double fps;
        int num, den;
    } rates[] = {{15, 15, 1}, {0, 0, 1}, {8, 8, 1}, {29.97, 2997, 100}};
    for (const auto& c : rates) {
        ConversionSettings s = MakeSettings(13, 176, 144, c.fps);
        engine::TakeSettings(s);
        EXPECT_EQ(engine::targetFrameRateNum, c.num) << c.fps;
        EXPECT_EQ(engine::targetFrameRateDen, c.den) << c.fps;
    }
    struct Bits {
        double in;
        int out;
    } bits[] = {{64000, 64000}, {8000, 8000}, {0.9, 0}, {-0.9, 0}, {12200.7, 12200}};
    for (const auto& b : bits)
        EXPECT_EQ(engine::TruncatedBitRate(b.in), b.out) << b.in;
    EXPECT_EQ(engine::audioCodecChoice, 0x12000);
    EXPECT_EQ(engine::targetSampleRate, 8000);
    EXPECT_EQ(engine::targetChannels, 1);
}

// ---- Rules of the transcode, on plain numbers ----

// A picture is on screen from its time on: the first output frame showing it
// is the first whose instant is not before that time, but for a millisecond
// of rounding (a 15 fps picture stored in milliseconds).
TEST(Rules, PictureIsShownFromItsTimeOn)
{
    struct Case {
        int64_t syncTime;
        AVRational frame;
        int64_t first;
    } cases[] = {
        {0, {1, 15}, 0},       {66667, {1, 15}, 1},    {67000, {1, 15}, 1},      {65000, {1, 15}, 1},
        {68000, {1, 15}, 2},   {100000, {1, 15}, 2},   {-50000, {1, 15}, 0},     {-70000, {1, 15}, -1},
        {9000000, {1, 15}, 135}, {900000, {1, 8}, 8},  {200000000000000, {1, 15}, 3000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::FirstFrameShowing(c.syncTime, c.frame), c.first) << c.syncTime << " at 1/" << c.frame.den;
}

// Where a picture begins: a picture more than 10 s behind where its stream
// goes on (the end of the held picture, else the next output position), or
// ahead of it when nothing was read yet or the input's time stamps may jump,
// begins there, and the stream's later pictures follow on from it, as after a
// jump within a stream; up to 10 s it keeps its time, and the held picture
// fills the gap or makes way. In other inputs a picture ahead keeps its time
// as far as the input has reached (the sound went on), and only the dead time
// beyond is closed up.
TEST(Rules, PictureFarFromTheOutputClockIsADiscontinuity)
{
    AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
    encoder->time_base = AVRational{1, 15};
    AVFrame* held = av_frame_alloc();
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_GRAY8;
    picture->width = picture->height = 16;
    ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
    int savedJumps = engine::inputTimeStampsJump;
    int64_t savedReach = engine::inputReachTime;
    const int64_t none = AV_NOPTS_VALUE;
    struct Case {
        int64_t position, correction, syncTime;
        int64_t start, correctionAfter;
        int jumps = 0;
        int64_t reach = AV_NOPTS_VALUE;
        int64_t heldEnd = AV_NOPTS_VALUE; // none: no picture held
    } cases[] = {
        {0, 0, 10000000, 10000000, 0},                 // exactly 10 s: kept
        {30, 0, 12000000, 12000000, 0},                // at 2 s, 10 s ahead
        {0, 0, 10000001, 0, 10000001},
        {0, 0, 20000000000, 0, 20000000000},           // 20,000 s
        {1, 20000000000, 20000066667, 66667, 20000000000}, // the next picture follows
        {15, 0, 200000000000000, 1000000, 199999999000000}, // 2x10^8 s: no overflow
        {151, 0, 0, 10066667, -10066667},              // just over 10 s behind
        {150, 0, 8000000, 8000000, 0},                 // 2 s behind: kept (the held picture makes way)
        // The sound went on to 20 s: a late start keeps its time, and a
        // picture far beyond the sound follows on where the sound ended.
        {0, 0, 12000000, 12000000, 0, 0, 20000000},
        {75, 0, 20000000, 20000000, 0, 0, 20000000},
        {0, 0, 20000000000, 20000000, 19980000000, 0, 20000000},
        {150, 0, 20000000000, 10000000, 19990000000, 0, 5000000},
        {0, 0, 152000000, 5000000, 147000000, 0, 5000000},
        // Backward is a jump whatever the input; ahead too where time stamps
        // may jump.
        {151, 0, 0, 10066667, -10066667, 0, 20000000},
        {0, 0, 12000000, 0, 12000000, 1, 20000000},
        // With a picture held, its end is where the stream goes on: a jump
        // leaves the held picture its own duration.
        {30, 0, 16100000, 4000000, 12100000, 1, none, 4000000},
        {30, 0, 3000000, 3000000, 0, 1, none, 4000000},
        {30, 0, 14000000, 14000000, 0, 0, 20000000, 4000000},
        {30, 0, -7000000, 4000000, -11000000, 0, 20000000, 4000000},
    };
    for (const Case& c : cases) {
        engine::inputTimeStampsJump = c.jumps;
        engine::inputReachTime = c.reach;
        engine::OutputStreamState ost{};
        ost.encoder = encoder;
        ost.outputPosition = c.position;
        ost.syncCorrection = c.correction;
        ost.heldPicture = held;
        av_frame_unref(held);
        if (c.heldEnd != none) {
            ASSERT_GE(av_frame_ref(held, picture), 0);
            ost.heldEnd = c.heldEnd;
        }
        EXPECT_EQ(engine::PictureStart(ost, c.syncTime), c.start) << c.syncTime;
        EXPECT_EQ(ost.syncCorrection, c.correctionAfter) << c.syncTime;
    }
    engine::inputTimeStampsJump = savedJumps;
    engine::inputReachTime = savedReach;
    av_frame_free(&held);
    av_frame_free(&picture);
    avcodec_free_context(&encoder);
}

TEST(Rules, DiscontinuityProgressAndDurations)
{
    EXPECT_EQ(engine::DiscontinuityDelta(10000000, 0), 0);
    EXPECT_EQ(engine::DiscontinuityDelta(10000001, 0), 10000001);
    EXPECT_EQ(engine::DiscontinuityDelta(0, 20000000), -20000000);
    EXPECT_EQ(engine::DiscontinuityDelta(5000000, 14000000), 0);

    // Packets: a stream's own jump of more than 10 s closes up where time
    // stamps may jump, and there any step back of more than 0.1 s from its
    // last packet (a recording whose clock starts again); elsewhere only
    // backward, and ahead only as far as it goes beyond everything read so
    // far (dead time).
    const int64_t none = AV_NOPTS_VALUE;
    struct Jump {
        int64_t time, expected, last, reach;
        bool jumps;
        int64_t delta;
    } jumps[] = {
        {32000000, 2000000, 1960000, 2000000, true, 30000000},
        {32000000, 2000000, 1960000, 2000000, false, 30000000},
        {20000000, 5000000, 4960000, 19900000, false, 0},        // a pause while the sound goes on
        {20000000, 5000000, 4960000, 19900000, true, 15000000},
        {12000000, 0, none, 11980000, false, 0},                 // a late start
        {20000000000, 20000000000, none, 5000000, false, 19995000000}, // dead time after the sound
        {20000000000, none, none, 5000000, true, 0},             // left to the output paths
        {20000000000, none, none, none, false, 0},               // nothing read yet
        {0, 20000000, 19960000, 20000000, false, -20000000},
        {0, 20000000, 19960000, 20000000, true, -20000000},
        {10000000, 0, none, 0, false, 0},                        // exactly 10 s
        // Two 2 s recordings cut together: the clock starts again.
        {1400000, 3400000, 3360000, 3400000, true, -2000000},
        {1400000, 3400000, 3360000, 3400000, false, 0},
        {1400000, 3400000, none, 3400000, true, 0},
        {3260000, 3400000, 3360000, 3400000, true, 0},           // 0.1 s back: jitter
        {3250000, 3400000, 3360000, 3400000, true, -150000},
    };
    for (const Jump& j : jumps)
        EXPECT_EQ(engine::TimeStampJump(j.time, j.expected, j.last, j.reach, j.jumps), j.delta)
            << j.time << " " << j.jumps;

    struct Progress {
        int64_t position;
        double total;
        int percent;
    } progress[] = {{29, 100, 28}, {7, 10, 70}, {0, 4, 0}, {4, 4, 100}, {5, 4, 100}, {3, 0, 0}};
    for (const Progress& p : progress)
        EXPECT_EQ(engine::ProgressPercent(p.position, p.total), p.percent) << p.position << "/" << p.total;
    EXPECT_EQ(engine::WholeSeconds(3999, AVRational{1, 1000}), 3);
    EXPECT_EQ(engine::WholeSeconds(100, AVRational{1, 25}), 4);

    EXPECT_EQ(engine::FrameDurationMicroseconds(AVRational{30000, 1001}), 33366);
    EXPECT_EQ(engine::FrameDurationMicroseconds(AVRational{0, 1}), 0);
    EXPECT_EQ(engine::SampleBytesDuration(4608, 44100, 2), 26122);
    EXPECT_EQ(engine::SampleBytesDuration(320, 8000, 1), 20000);
    EXPECT_EQ(engine::SampleBytesDuration(320, 0, 1), 0);
}

// Each picture and sound takes the input time offset its packet was read
// with, found by the packet's pts (its dts when it has none) among the last
// packets sent to the decoder; a packet no longer kept gives the offset of now.
TEST(Rules, PictureTakesTheOffsetOfItsOwnPacket)
{
    engine::InputStreamState ist{};
    auto send = [&](int64_t pts, int64_t dts, int64_t offset) {
        ist.recentPackets[ist.packetsSent++ % engine::RECENT_PACKETS] = {pts, dts, offset};
    };
    send(0, -1, 0);
    send(3, 0, 0);
    send(AV_NOPTS_VALUE, 1, -7);
    send(1, 2, -30000000); // after a jump that moved the offset
    int64_t savedOffset = engine::inputTimeOffset;
    engine::inputTimeOffset = -30000000;
    struct Case {
        int64_t stamp, offset;
    } cases[] = {{3, 0}, {0, 0}, {1, -30000000}, {2, -30000000}, {99, -30000000}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::PacketTimeOffset(&ist, c.stamp), c.offset) << c.stamp;
    // A picture whose packet had no pts is found by its dts.
    ist.recentPackets[3].pts = AV_NOPTS_VALUE;
    EXPECT_EQ(engine::PacketTimeOffset(&ist, 1), -7);
    // The oldest packets are forgotten once the table has gone round.
    for (int i = 0; i < engine::RECENT_PACKETS; ++i)
        send(1000 + i, 1000 + i, -5);
    EXPECT_EQ(engine::PacketTimeOffset(&ist, 3), -30000000);
    EXPECT_EQ(engine::PacketTimeOffset(&ist, 1000), -5);
    engine::inputTimeOffset = savedOffset;
}

// Quarter turns as the display matrix states them, clockwise; other angles
// leave the pictures as stored. Only planar 8-bit formats subsampled alike
// both ways are turned.
TEST(Rules, QuarterTurnsOfTheDisplayMatrix)
{
    struct Case {
        double clockwise;
        int turns;
    } cases[] = {{0, 0}, {90, 1}, {-90, 3}, {180, 2}, {-180, 2}, {270, 3}, {89.5, 1}, {45, 0}, {88, 0}};
    for (const Case& c : cases) {
        int32_t matrix[9];
        av_display_rotation_set(matrix, c.clockwise);
        EXPECT_EQ(engine::QuarterTurnsOf(matrix), c.turns) << c.clockwise;
    }
    int32_t degenerate[9] = {};
    EXPECT_EQ(engine::QuarterTurnsOf(degenerate), 0);
    EXPECT_TRUE(engine::CanTurn(AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(engine::CanTurn(AV_PIX_FMT_YUVJ444P));
    EXPECT_FALSE(engine::CanTurn(AV_PIX_FMT_YUV422P));
    EXPECT_FALSE(engine::CanTurn(AV_PIX_FMT_NV12));
    EXPECT_FALSE(engine::CanTurn(AV_PIX_FMT_RGB24));
    EXPECT_FALSE(engine::CanTurn(AV_PIX_FMT_YUV420P10LE));
}
