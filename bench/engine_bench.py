#!/usr/bin/env python3
"""Conversion speed and memory of the engine against the ffmpeg command.

The engine runs exactly as the converter runs it: job_runner fills the
settings record, starts ConversionThreadMain on a worker thread and pumps the
messages of a window that receives the progress and completion messages.
The same conversions run through `ffmpeg -threads 1`. Both sides convert the
same generated inputs to 176x144, 15 frames per second, MPEG-4 at 64000 bit/s
and AMR-NB at 8000 bit/s.

Usage: bench/engine_bench.py BUILD_FOLDER [SECONDS] [REPEATS]
"""
import os
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
runner = os.path.join(build, "tests/engine/bin/job_runner.exe")
wine = "/usr/lib/wine/wine64"
env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"), WINEDEBUG="-all")


def measure(command):
    """Wall time in seconds and peak resident memory in KiB of one run."""
    start = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    return time.monotonic() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def best(command):
    runs = [measure(command) for _ in range(repeats)]
    return min(r[0] for r in runs), min(r[1] for r in runs), runs[-1][2]


def windows(path):
    return "Z:" + path.replace("/", "\\")


def main():
    if not os.path.exists(runner):
        sys.exit("build first: tools/build.sh " + build)
    work = tempfile.mkdtemp(prefix="velmora-bench-")
    inputs = {
        "AVI MPEG-4+MP3 640x480 25fps": ("clip.avi",
            "-f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine=sample_rate=44100 "
            "-c:v mpeg4 -q:v 5 -c:a libmp3lame -ac 2"),
        "MOV H.264+AAC 640x480 30fps": ("clip.mov",
            "-f lavfi -i testsrc=size=640x480:rate=30 -f lavfi -i sine=sample_rate=44100 "
            "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2"),
    }
    # The Wine server and prefix stay up so that both sides start alike.
    tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")
    subprocess.run([os.path.join(tools, "wine-prefix.sh"), env["WINEPREFIX"]], env=env, check=True)
    server = subprocess.Popen(["/usr/lib/wine/wineserver", "-p", "-f"], env=env)
    try:
        log = os.path.join(work, "log.txt")
        startup = best([wine, runner, log])  # no job: Wine start-up alone
        print(f"Wine start-up of the runner: {startup[0]:.2f} s, {startup[1] / 1024:.1f} MiB")
        print(f"{'input':32} {'engine s':>9} {'ffmpeg s':>9} {'time x':>7} "
              f"{'engine MiB':>11} {'ffmpeg MiB':>11} {'mem x':>6}")
        for name, (file, args) in inputs.items():
            source = os.path.join(work, file)
            subprocess.run(f"ffmpeg -nostdin -y -v error {args} -t {seconds} {source}", shell=True, check=True)
            out_engine = os.path.join(work, "engine.3gp")
            out_ffmpeg = os.path.join(work, "ffmpeg.3gp")
            engine = best([wine, runner, log, windows(source), windows(out_engine),
                           "13", "176", "144", "15", "64000", "8000"])
            if engine[2] != 0:
                sys.exit(f"engine conversion of {file} failed with exit code {engine[2]}")
            ffmpeg = best(["ffmpeg", "-nostdin", "-y", "-v", "error", "-threads", "1", "-i", source,
                           "-c:v", "mpeg4", "-b:v", "64000", "-r", "15", "-s", "176x144",
                           "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1", "-b:a", "8000",
                           "-f", "3gp", out_ffmpeg])
            # The engine's own share: what the conversion adds to the runner's start-up.
            engine_time = engine[0] - startup[0]
            engine_mem = engine[1] - startup[1]
            print(f"{name:32} {engine_time:9.2f} {ffmpeg[0]:9.2f} {engine_time / ffmpeg[0]:7.2f} "
                  f"{engine_mem / 1024:11.1f} {ffmpeg[1] / 1024:11.1f} {engine_mem / ffmpeg[1]:6.2f}")
            with open(log) as f:
                messages = sum(len(line.split()) - 1 for line in f if line.startswith("progress"))
            print(f"{'':32} with Wine start-up: {engine[0]:.2f} s, {engine[1] / 1024:.1f} MiB; "
                  f"{messages} synchronous progress messages")
    finally:
        server.terminate()
        server.wait()


main()
