// Files the input names (the parts of a concat list, an HLS playlist's
// segments) are read as the input is: they convert whole, one that is
// missing or unreadable ends the job as a failed read of the input, and
// nothing but local files is read.
#include "gtest_win.h"

#include "child_run.h"
#include "gui.h"
#include "media.h"

#include <cstdlib>
#include <fstream>

using namespace enginetest;
using namespace testsupport;

namespace {

// The playlist's text with one segment's name replaced.
std::string PlaylistNaming(const std::string& dir, const std::string& segment, const std::string& name)
{
    std::string text = ReadFileBytes(dir + "/play.m3u8");
    size_t at = text.find(segment);
    return at == std::string::npos ? text : text.replace(at, segment.size(), name);
}

// A TCP listener on 127.0.0.1 that notes whether anyone connects, for two
// minutes at most.
class Listener {
public:
    explicit Listener(const std::string& dir) : portFile_(dir + "/port"), connectedFile_(dir + "/connected")
    {
        std::string script = "import socket\n"
                             "s = socket.socket()\n"
                             "s.bind(('127.0.0.1', 0))\n"
                             "s.listen(5)\n"
                             "open('" + portFile_ + "', 'w').write(str(s.getsockname()[1]))\n"
                             "s.settimeout(120)\n"
                             "s.accept()\n"
                             "open('" + connectedFile_ + "', 'w').write('yes')\n";
        WriteFileBytes(dir + "/listener.py", script);
        RunCommand("(timeout 130 python3 " + ShellQuote(dir + "/listener.py") + " >/dev/null 2>&1 &)");
        WaitUntil([&] { return !ReadFileBytes(portFile_).empty(); }, 10000);
        port_ = ReadFileBytes(portFile_);
    }
    const std::string& port() const { return port_; }
    bool connected() const { return std::ifstream(connectedFile_).good(); }

private:
    std::string portFile_, connectedFile_, port_;
};

double Duration(const std::string& path)
{
    return atof(Probe(path).format["duration"].c_str());
}

} // namespace

TEST(NamedFiles, ListsConvertWhole)
{
    std::string dir = MakeScratchDir("engine_named_whole");
    MakeScratchDir("engine_named_whole/sub");
    ASSERT_TRUE(MakeListPart(dir + "/part.avi"));
    ASSERT_TRUE(MakeListPart(dir + "/sub/part2.avi"));
    WriteFileBytes(dir + "/list.ffconcat", "ffconcat version 1.0\nfile part.avi\nfile sub/part2.avi\n");
    ASSERT_TRUE(MakeHlsPlaylist(dir + "/hls"));
    // A playlist elsewhere that names the segments by relative paths.
    MakeScratchDir("engine_named_whole/lists");
    std::string elsewhere = ReadFileBytes(dir + "/hls/play.m3u8");
    for (const char* segment : {"play0.ts", "play1.ts", "play2.ts"})
        elsewhere.replace(elsewhere.find(segment), 8, std::string("../hls/") + segment);
    WriteFileBytes(dir + "/lists/play.m3u8", elsewhere);
    struct Case {
        std::string name, input;
        double seconds;
    } cases[] = {
        {"concat", dir + "/list.ffconcat", 6},
        {"hls", dir + "/hls/play.m3u8", 9},
        {"hls_relative", dir + "/lists/play.m3u8", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = dir + "/" + c.name + ".3gp";
        ChildRun run = RunChild(Job(ToWindowsPath(c.input), ToWindowsPath(output)), "named_" + c.name);
        EXPECT_EQ(run.boxText, "");
        EXPECT_NE(run.log.find("done 1"), std::string::npos) << run.log;
        EXPECT_NEAR(Duration(output), c.seconds, 0.3);
    }
}

// A named file that is missing, or whose reads fail, is told as the input's
// own failed read, naming that file where the engine opened it (where
// FFmpeg opens the parts of a concat list itself, or passes over a segment,
// the list is named).
TEST(NamedFiles, MissingOrUnreadableNamedFileIsAFailedRead)
{
    std::string dir = MakeScratchDir("engine_named_missing");
    ASSERT_TRUE(MakeListPart(dir + "/part.avi"));
    WriteFileBytes(dir + "/list.ffconcat", "ffconcat version 1.0\nfile part.avi\nfile missing.avi\n");
    ASSERT_TRUE(MakeHlsPlaylist(dir + "/hls"));
    // The second segment on a disk whose reads fail half way into it.
    std::string segment = dir + "/hls/play1.ts";
    FailingReadsFile failing(segment, static_cast<long long>(ReadFileBytes(segment).size()) / 2, "named_segment");
    ASSERT_TRUE(failing.mounted()) << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
    std::string mountFolder = failing.path().substr(0, failing.path().rfind('/'));
    std::string mountName = mountFolder.substr(mountFolder.rfind('/') + 1);
    // The failing disk's folder lies beside this test's scratch folder.
    ASSERT_EQ(mountFolder.substr(0, mountFolder.rfind('/')), dir.substr(0, dir.rfind('/')));
    WriteFileBytes(dir + "/hls/failing.m3u8",
                   PlaylistNaming(dir + "/hls", "play1.ts", "../../" + mountName + "/play1.ts"));
    WriteFileBytes(dir + "/hls/second_missing.m3u8", PlaylistNaming(dir + "/hls", "play1.ts", "gone1.ts"));
    WriteFileBytes(dir + "/hls/first_missing.m3u8", PlaylistNaming(dir + "/hls", "play0.ts", "gone0.ts"));
    // A segment of a kind of file that FFmpeg's HLS reader does not read:
    // it refuses the playlist. A segment that it passes over without asking
    // for it: a drive path, as FFmpeg under Wine takes "Z:" for a protocol.
    RunCommand("cp " + ShellQuote(segment) + " " + ShellQuote(dir + "/hls/play1.dat"));
    WriteFileBytes(dir + "/hls/unread_kind.m3u8", PlaylistNaming(dir + "/hls", "play1.ts", "play1.dat"));
    WriteFileBytes(dir + "/hls/drive_path.m3u8", PlaylistNaming(dir + "/hls", "play1.ts", ToWindowsPath(segment)));
    struct Case {
        std::string name, input, text;
    } cases[] = {
        {"concat", dir + "/list.ffconcat", "Could not read '" + ToWindowsPath(dir + "/list.ffconcat") + "'"},
        {"hls_second", dir + "/hls/second_missing.m3u8", "Could not read '" + ToWindowsPath(dir + "/hls/gone1.ts") + "'"},
        {"hls_first", dir + "/hls/first_missing.m3u8", "Could not read '" + ToWindowsPath(dir + "/hls/gone0.ts") + "'"},
        {"hls_failing", dir + "/hls/failing.m3u8", "Could not read '" + ToWindowsPath(failing.path()) + "'"},
        {"hls_unread_kind", dir + "/hls/unread_kind.m3u8", "Can't open input file"},
        {"hls_drive_path", dir + "/hls/drive_path.m3u8",
         "Could not read '" + ToWindowsPath(dir + "/hls/drive_path.m3u8") + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFatal(Job(ToWindowsPath(c.input), ToWindowsPath(dir + "/" + c.name + ".3gp")), "named_" + c.name,
                    c.text);
    }
}

// No demuxer reaches the network: a playlist naming a segment by URL, a
// list naming one, and a session description of an RTP stream are refused,
// and nobody connects to the address they give. DASH manifests, whose
// segments FFmpeg would open itself and pass over when they fail, are
// refused as the Windows converter refuses them.
TEST(NamedFiles, NothingButLocalFiles)
{
    std::string dir = MakeScratchDir("engine_named_local");
    Listener listener(dir);
    ASSERT_FALSE(listener.port().empty());
    std::string url = "http://127.0.0.1:" + listener.port() + "/play1.ts";
    ASSERT_TRUE(MakeHlsPlaylist(dir + "/hls"));
    WriteFileBytes(dir + "/hls/url.m3u8", PlaylistNaming(dir + "/hls", "play1.ts", url));
    ASSERT_TRUE(MakeListPart(dir + "/part.avi"));
    WriteFileBytes(dir + "/list.ffconcat", "ffconcat version 1.0\nfile part.avi\nfile '" + url + "'\n");
    WriteFileBytes(dir + "/stream.sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                        "m=audio " + listener.port() + " RTP/AVP 0\r\n");
    MakeScratchDir("engine_named_local/dash");
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -c:v libx264 -f dash",
                          dir + "/dash/play.mpd"));
    struct Case {
        std::string name, input, text;
    } cases[] = {
        {"hls", dir + "/hls/url.m3u8", "Could not read '" + url + "'"},
        {"concat", dir + "/list.ffconcat", "Can't open input file"},
        {"sdp", dir + "/stream.sdp", "Can't open input file"},
        {"dash", dir + "/dash/play.mpd", "Can't open input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFatal(Job(ToWindowsPath(c.input), ToWindowsPath(dir + "/" + c.name + ".3gp")), "local_" + c.name,
                    c.text);
    }
    EXPECT_FALSE(listener.connected());
}

// FFmpeg takes a "#" for the end of a path: names in a list in a folder
// "clips #1" would be looked for in the folder above. No named file is read
// there rather than another one.
TEST(NamedFiles, FolderWithHashReadsNoNamedFile)
{
    std::string dir = MakeScratchDir("engine_named_hash");
    MakeScratchDir("engine_named_hash/clips #1");
    ASSERT_TRUE(MakeListPart(dir + "/clips #1/part.avi"));
    // Another file of that name in the folder above.
    ASSERT_TRUE(MakeListPart(dir + "/part.avi"));
    WriteFileBytes(dir + "/clips #1/list.ffconcat", "ffconcat version 1.0\nfile part.avi\n");
    ExpectFatal(Job(ToWindowsPath(dir + "/clips #1/list.ffconcat"), ToWindowsPath(dir + "/hash.3gp")), "hash",
                "Can't open input file");
}
