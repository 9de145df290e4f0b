#!/usr/bin/env python3
"""How quickly the converter's dialog answers messages while it converts.

Starts a private Xvfb display, then for each input runs dialog_latency.exe,
which starts the real Velmora.exe, converts the input from its dialog and
probes the dialog's thread with SendMessageTimeout every few milliseconds
until the completion box shows. The inputs are the engine benchmark's
(made once in BUILD/bench-media). Afterwards the display, the Wine server of
the benchmark's prefix and every Wine process of that prefix are stopped.

Usage: bench/dialog_latency.py BUILD_FOLDER [--seconds S] [--audio-seconds S]
"""
import argparse
import os
import subprocess
import sys
import time

from engine_bench import INPUTS, WINE, make_input, start_wine, stop_wine


def free_display():
    for n in range(150, 200):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    sys.exit("no free X display")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=60, help="length of the video inputs")
    parser.add_argument("--audio-seconds", type=int, default=600, help="length of the audio-only input")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    probe = os.path.join(build, "bench/dialog_latency.exe.so")
    if not os.path.exists(probe):
        sys.exit(f"build first: cmake --build {build} --target dialog_latency_probe")
    media = os.path.join(build, "bench-media")
    work = os.path.join(build, "bench-work")
    os.makedirs(media, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    lengths = {"video": args.seconds, "audio": args.audio_seconds}
    sources = {name: make_input(media, name, lengths) for name in INPUTS}

    prefix = os.path.join(build, "bench-wineprefix")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=f":{display}",
               VELMORA_APP_DIR=os.path.join(build, "Velmora"))
    for _ in range(50):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.1)
    server = start_wine(prefix, env)
    failed = False
    try:
        print(f"{os.cpu_count()} cores; load {' '.join(f'{x:.2f}' for x in os.getloadavg())}", flush=True)
        for name, source in sources.items():
            output = os.path.join(work, "dialog.3gp")
            if os.path.exists(output):
                os.remove(output)
            print(f"\n{name}", flush=True)
            r = subprocess.run([WINE, probe, source, output], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
            print(r.stdout, end="", flush=True)
            failed |= r.returncode != 0
    finally:
        stop_wine(server, prefix, env)
        xvfb.terminate()
        xvfb.wait()
    sys.exit(1 if failed else 0)


main()
