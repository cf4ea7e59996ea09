#!/usr/bin/python3
"""Our stages against two peers, in one run and on one picture.

Measures, on the same 6000 x 4000 gray picture:
  - the screen (error diffusion with density and noise) against Pillow's convert('1')
    (Floyd-Steinberg), at one thread and at every core (Pillow has one thread either way);
  - the edge stage (box unsharp, n = 127) against OpenCV's blur + addWeighted, at one thread
    and at every core (cv2.setNumThreads);
  - the whole in-memory preview (edges n = 127, screen with noise, mix and threshold, the
    5 x 5 simulation) at every core and on two cores (taskset);
  - `halvorn-cli process` of the picture as a JPEG to an engraved PNG: time and peak memory.

Usage: bench/peer_bench.py [--build DIR] [--photo FILE] [--repeat N]
Needs python3-pil, python3-opencv and python3-numpy (Debian), and a build with the benchmarks.
Figures on a machine that is busy with other work are noisy.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import cv2
import numpy
from PIL import Image

WIDTH, HEIGHT = 6000, 4000
MEGAPIXELS = WIDTH * HEIGHT / 1e6


def photo_like():
    """A photo-like picture: shading, a ripple, a bright disc, a dark bar and seeded grain."""
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH].astype(numpy.float64)
    v = 30.0 + 110.0 * x / WIDTH + 60.0 * y / HEIGHT
    v += 25.0 * numpy.sin(y * 0.0063) * numpy.cos(x * 0.0041)
    v += 50.0 * (((x - WIDTH * 0.6) ** 2 + (y - HEIGHT * 0.45) ** 2) < 0.04 * WIDTH * WIDTH)
    v -= 70.0 * ((x > WIDTH / 8) & (x < WIDTH / 4) & (y > HEIGHT / 3))
    v += numpy.random.default_rng(20261221).integers(-12, 13, size=v.shape)
    return numpy.clip(numpy.rint(v), 0, 255).astype(numpy.uint8)


def best_of(repeat, run):
    """Shortest wall time of `repeat` runs, in seconds."""
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def our_benchmark(program, pattern, threads, picture, cpus=None, repeat=5):
    """Real times (seconds) of the benchmarks matching `pattern` at `threads` engine threads:
    the best of `repeat` repetitions, as for the peers."""
    env = dict(os.environ, HALVORN_BENCH_THREADS=str(threads), HALVORN_BENCH_IMAGE=picture)
    command = [program, "--benchmark_filter=" + pattern, "--benchmark_format=json",
               "--benchmark_min_time=0.5", f"--benchmark_repetitions={repeat}"]
    if cpus:
        command = ["taskset", "-c", cpus] + command
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        name = b["run_name"].replace("/real_time", "") if "run_name" in b else b["name"]
        seconds = b["real_time"] * scale
        times[name] = min(times.get(name, seconds), seconds)
    return times


def run_cli(cli, photo, folder, threads):
    """Wall time (s) and peak resident size (MB) of one `halvorn-cli process` run."""
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "xdg"))
    out = os.path.join(folder, "engraved.png")
    command = ["/usr/bin/time", "-f", "%e %M", cli, "process", photo, "--engraved", out,
               "--force", "--quiet", "--threads", str(threads)]
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True)
    seconds, kilobytes = done.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kilobytes) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--photo", help="a photograph to use (made gray, 6000 x 4000)")
    parser.add_argument("--repeat", type=int, default=5, help="runs per figure (the best counts)")
    args = parser.parse_args()
    cores = os.cpu_count() or 1
    stages = os.path.join(args.build, "bench", "halvorn_bench_stages")
    simulation = os.path.join(args.build, "bench", "simulation_bench")
    cli = os.path.join(args.build, "bin", "halvorn-cli")
    for program in (stages, simulation, cli):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build with the benchmarks first")

    if args.photo:
        gray = numpy.asarray(Image.open(args.photo).convert("L").resize((WIDTH, HEIGHT)))
    else:
        gray = photo_like()
    folder = tempfile.mkdtemp(prefix="halvorn-peer-")
    try:
        picture = os.path.join(folder, "picture.pgm")
        Image.fromarray(gray).save(picture)
        photo = os.path.join(folder, "picture.jpg")
        Image.fromarray(gray).convert("RGB").save(photo, quality=92)
        pil = Image.fromarray(gray)

        print(f"{WIDTH} x {HEIGHT} picture, {cores} cores, best of {args.repeat} runs each")
        rows = []
        for threads in (1, cores):
            cv2.setNumThreads(threads)
            strength = 30 / 20.0
            blur = lambda: cv2.addWeighted(gray, 1 + strength,
                                           cv2.blur(gray, (127, 127)), -strength, 0)
            ocv = best_of(args.repeat, blur)
            pillow = best_of(args.repeat, lambda: pil.convert("1"))
            ours = our_benchmark(stages, "BM_Screen/noise:1|BM_EnhanceEdges/127", threads,
                                 picture, repeat=args.repeat)
            rows.append(("screen", threads, ours["BM_Screen/noise:1"], "Pillow convert('1')",
                         pillow))
            rows.append(("edges n=127", threads, ours["BM_EnhanceEdges/127"],
                         "OpenCV blur+addWeighted", ocv))
        print(f"{'stage':<12} {'threads':>7} {'ours MP/s':>10} {'peer MP/s':>10} "
              f"{'ours/peer':>9}  peer")
        for stage, threads, ours, peer_name, peer in rows:
            print(f"{stage:<12} {threads:>7} {MEGAPIXELS / ours:>10.0f} {MEGAPIXELS / peer:>10.0f}"
                  f" {peer / ours:>9.2f}  {peer_name}")
        single = {r[0]: r[2] for r in rows if r[1] == 1}
        for stage, threads, ours, _, _ in rows:
            if threads != 1:
                print(f"{stage}: {single[stage] / ours:.1f}x our one-thread figure on {threads}")

        whole = our_benchmark(simulation, "BM_WholePreview", cores, picture,
                              repeat=args.repeat)["BM_WholePreview"]
        two = our_benchmark(simulation, "BM_WholePreview", 2, picture, cpus="0,1",
                            repeat=args.repeat)
        print(f"whole preview (edges 127, screen with noise, mix + threshold, 5 x 5 simulation):"
              f" {whole * 1e3:.0f} ms on {cores} cores,"
              f" {two['BM_WholePreview'] * 1e3:.0f} ms on 2 cores (taskset)")
        for threads in (cores, 1):
            runs = [run_cli(cli, photo, folder, threads) for _ in range(args.repeat)]
            seconds = min(r[0] for r in runs)
            megabytes = max(r[1] for r in runs)
            print(f"halvorn-cli process JPEG -> engraved PNG, {threads} threads:"
                  f" {seconds:.2f} s (best), {megabytes:.0f} MB peak (highest)")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
