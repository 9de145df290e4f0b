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

TEST(Rules, RepeatCountKeepsTheOutputOnTheInputClock)
{
    struct Case {
        double delta;
        int count;
    } cases[] = {{0, 1}, {1.1, 1}, {1.2, 2}, {2.0, 2}, {2.5, 3}, {-1.1, 1}, {-1.2, 0}, {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::RepeatCount(c.delta), c.count) << c.delta;

    AVRational fifteen = {1, 15};
    // A first picture at 1 s becomes 15 frames; after one frame at 0 s, a
    // picture at 9 s fills the gap with 134.
    EXPECT_DOUBLE_EQ(engine::SyncDelta(1000000, fifteen, 0), 15.0);
    EXPECT_EQ(engine::RepeatCount(engine::SyncDelta(1000000, fifteen, 0)), 15);
    EXPECT_EQ(engine::RepeatCount(engine::SyncDelta(9000000, fifteen, 1)), 134);
    EXPECT_EQ(engine::RepeatCount(3e9), 3000000000LL);
}

// A picture more than 10 s behind the next output position, or ahead of it
// when nothing was read yet or the input's time stamps may jump, is placed
// there, and the stream's later pictures follow on from it, as after a jump
// within a stream; up to 10 s the gap is filled or the picture dropped as
// always. In other inputs a gap ahead is filled as far as the input has
// reached (the sound went on), and only the dead time beyond is closed up.
TEST(Rules, PictureFarFromTheOutputClockIsADiscontinuity)
{
    AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
    encoder->time_base = AVRational{1, 15};
    int savedJumps = engine::inputTimeStampsJump;
    int64_t savedReach = engine::inputReachTime;
    struct Case {
        int64_t position, correction, syncTime;
        int64_t frames, correctionAfter;
        int jumps = 0;
        int64_t reach = AV_NOPTS_VALUE;
    } cases[] = {
        {0, 0, 10000000, 150, 0},                  // exactly 10 s: filled
        {30, 0, 12000000, 150, 0},                 // at 2 s, 10 s ahead
        {0, 0, 10000001, 1, 10000001},
        {0, 0, 20000000000, 1, 20000000000},       // 20,000 s
        {1, 20000000000, 20000066667, 1, 20000000000}, // the next picture follows
        {15, 0, 200000000000000, 1, 199999999000000}, // 2x10^8 s: no overflow
        {151, 0, 0, 1, -10066667},                 // just over 10 s behind
        {150, 0, 8000000, 0, 0},                   // 2 s behind: dropped
        // The sound went on to 20 s: a late start is filled, and a picture
        // far beyond the sound follows on where the sound ended.
        {0, 0, 12000000, 180, 0, 0, 20000000},
        {75, 0, 20000000, 225, 0, 0, 20000000},
        {0, 0, 20000000000, 300, 19980000000, 0, 20000000},
        {150, 0, 20000000000, 1, 19990000000, 0, 5000000},
        {0, 0, 152000000, 75, 147000000, 0, 5000000},
        // Backward is a jump whatever the input; ahead too where time stamps
        // may jump.
        {151, 0, 0, 1, -10066667, 0, 20000000},
        {0, 0, 12000000, 1, 12000000, 1, 20000000},
    };
    for (const Case& c : cases) {
        engine::inputTimeStampsJump = c.jumps;
        engine::inputReachTime = c.reach;
        engine::OutputStreamState ost{};
        ost.encoder = encoder;
        ost.outputPosition = c.position;
        ost.syncCorrection = c.correction;
        EXPECT_EQ(engine::FramesForPicture(ost, c.syncTime), c.frames) << c.syncTime;
        EXPECT_EQ(ost.syncCorrection, c.correctionAfter) << c.syncTime;
    }
    engine::inputTimeStampsJump = savedJumps;
    engine::inputReachTime = savedReach;
    avcodec_free_context(&encoder);
}

TEST(Rules, DiscontinuityProgressAndDurations)
{
    EXPECT_EQ(engine::DiscontinuityDelta(10000000, 0), 0);
    EXPECT_EQ(engine::DiscontinuityDelta(10000001, 0), 10000001);
    EXPECT_EQ(engine::DiscontinuityDelta(0, 20000000), -20000000);
    EXPECT_EQ(engine::DiscontinuityDelta(5000000, 14000000), 0);

    // Packets: a stream's own jump of more than 10 s closes up where time
    // stamps may jump; elsewhere only backward, and ahead only as far as it
    // goes beyond everything read so far (dead time).
    const int64_t none = AV_NOPTS_VALUE;
    struct Jump {
        int64_t time, expected, reach;
        bool jumps;
        int64_t delta;
    } jumps[] = {
        {32000000, 2000000, 2000000, true, 30000000},
        {32000000, 2000000, 2000000, false, 30000000},
        {20000000, 5000000, 19900000, false, 0},        // a pause while the sound goes on
        {20000000, 5000000, 19900000, true, 15000000},
        {12000000, 0, 11980000, false, 0},              // a late start
        {20000000000, 20000000000, 5000000, false, 19995000000}, // dead time after the sound
        {20000000000, none, 5000000, true, 0},          // left to the video path
        {20000000000, none, none, false, 0},            // nothing read yet
        {0, 20000000, 20000000, false, -20000000},
        {0, 20000000, 20000000, true, -20000000},
        {10000000, 0, 0, false, 0},                     // exactly 10 s
    };
    for (const Jump& j : jumps)
        EXPECT_EQ(engine::TimeStampJump(j.time, j.expected, j.reach, j.jumps), j.delta) << j.time << " " << j.jumps;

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

// Each picture takes the input time offset its packet was read with, found by
// the packet's pts (its dts when it has none) among the last packets sent to
// the decoder; a packet no longer kept gives the offset of now.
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
        EXPECT_EQ(engine::PictureOffset(&ist, c.stamp), c.offset) << c.stamp;
    // A picture whose packet had no pts is found by its dts.
    ist.recentPackets[3].pts = AV_NOPTS_VALUE;
    EXPECT_EQ(engine::PictureOffset(&ist, 1), -7);
    // The oldest packets are forgotten once the table has gone round.
    for (int i = 0; i < engine::RECENT_PACKETS; ++i)
        send(1000 + i, 1000 + i, -5);
    EXPECT_EQ(engine::PictureOffset(&ist, 3), -30000000);
    EXPECT_EQ(engine::PictureOffset(&ist, 1000), -5);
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
