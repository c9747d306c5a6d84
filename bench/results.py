"""Writes bench/RESULTS.md, and the chart bench/results.svg with gnuplot, from
the hyperfine results that bench/run leaves in bench/work.

    results.py ROUNDS SWEEP_ROUNDS MEM_PATCH MEM_CLONE MEM_TINY MEM_CAT PERFTESTS

Each hyperfine result file holds one run of every command.
"""
import datetime
import glob
import json
import platform
import statistics
import subprocess
import sys

rounds, sweep_rounds, mem_patch, mem_clone, mem_tiny, mem_cat, perftests = sys.argv[1:8]


def load(pattern):
    """The wall and the CPU time of every run of every command in the files, by command."""
    wall, cpu = {}, {}
    for name in sorted(glob.glob(pattern)):
        for r in json.load(open(name))["results"]:
            wall.setdefault(r["command"], []).extend(r["times"])
            cpu.setdefault(r["command"], []).append(r["user"] + r["system"])
    return wall, cpu


wall, cpu = load("times-*.json")
wall_median = {c: statistics.median(t) for c, t in wall.items()}
cpu_median = {c: statistics.median(t) for c, t in cpu.items()}

machine = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
print("# Benchmark results\n")
print(f"{datetime.date.today()}, {platform.machine()}, {machine}, {cores} cores, Linux {platform.release()}.\n")
print("A 256 MiB board file from `make_board` (CR LF lines, a third of them T records), page cache warm; "
      f"whole processes timed by hyperfine, every command once a round in {rounds} rounds, each timed run "
      "after an untimed run of the same command, every run after a sync. CPU time is user + system; both it and wall time are the "
      "medians of the runs. `floor` copies the file "
      "as the programs do (read, memcpy, write in blocks of the same size) and does nothing else. "
      "Made by `bench/run`.\n")
print("| command | CPU time | × cat, CPU | wall time | × cat, wall |")
print("| --- | ---: | ---: | ---: | ---: |")
for name in wall:
    print(f"| {name} | {cpu_median[name] * 1000:.0f} ms | **{cpu_median[name] / cpu_median['cat']:.2f}** "
          f"| {wall_median[name] * 1000:.0f} ms | {wall_median[name] / wall_median['cat']:.2f} |")
print()
# Nine copies against one, round by round: the two runs of a round meet the same spell of the machine.
paired = []
for name in glob.glob("times-*.json"):
    run = {r["command"]: r["user"] + r["system"] for r in json.load(open(name))["results"]}
    paired.append(run["brdclone 9"] / run["brdclone 1"])
print(f"`brdclone 9` costs {statistics.median(paired):.2f} × `brdclone 1` in CPU time: the median over the rounds "
      "of the one's time over the other's in the same round (their medians above give "
      f"{cpu_median['brdclone 9'] / cpu_median['brdclone 1']:.2f}).\n")

# The boards of other kinds, each against its own cat.
kinds = {"lf": "LF line ends", "cr": "lone CRs", "t-dense": "three T records a line"}
print(f"64 MiB boards of other kinds, CR LF lines aside: {', '.join(kinds[k] for k in kinds)}; run as above, "
      f"{rounds} rounds. The plain build (preset `plain`, no vector kernels) takes every board one character "
      "at a time; its outputs on these boards are checked to be the release build's. On the first two boards "
      "the output grows by a CR a line.\n")
print("| board | command | CPU time | × cat, CPU | × plain build, CPU | wall time |")
print("| --- | --- | ---: | ---: | ---: | ---: |")
for kind, words in kinds.items():
    kind_wall, kind_cpu = load(f"kinds-{kind}-*.json")
    med = {c: statistics.median(t) for c, t in kind_cpu.items()}
    for name in kind_cpu:
        plain = med.get(f"{name}, plain build")
        against_plain = f"{med[name] / plain:.2f}" if plain else ""
        print(f"| {words} | {name} | {med[name] * 1000:.0f} ms | **{med[name] / med['cat']:.2f}** | {against_plain} "
              f"| {statistics.median(kind_wall[name]) * 1000:.0f} ms |")
print()

# The 2 KiB board, in rounds of a few runs of each command: the mean CPU time
# of each command over all its runs (hyperfine keeps no CPU time a run, only
# a round's mean), with the median wall time, and the median and the spread
# of the rounds' ratios to cat.
small_rounds = [{r["command"]: r for r in json.load(open(name))["results"]}
                for name in sorted(glob.glob("small-*.json"))]
small_commands = list(small_rounds[0])
small_runs = len(small_rounds[0]["cat"]["times"])
small_cpu = {c: statistics.mean(rd[c]["user"] + rd[c]["system"] for rd in small_rounds) for c in small_commands}
small_wall = {c: statistics.median(t for rd in small_rounds for t in rd[c]["times"]) for c in small_commands}
print(f"A 2 KiB board, the size that people run: the whole process, {len(small_rounds)} rounds of "
      f"{small_runs} runs of each command, each command's runs of a round after 5 not counted; mean CPU time, "
      "median wall time. In brackets, the median and the spread of the rounds' ratios to cat.\n")
print("| command | CPU time | × cat, CPU | wall time | × cat, wall |")
print("| --- | ---: | ---: | ---: | ---: |")
for name in small_commands:
    ratios = [(rd[name]["user"] + rd[name]["system"]) / (rd["cat"]["user"] + rd["cat"]["system"])
              for rd in small_rounds]
    spread = "" if name == "cat" else (f" ({statistics.median(ratios):.2f}: "
                                       f"{min(ratios):.2f}-{max(ratios):.2f})")
    print(f"| {name} | {small_cpu[name] * 1000:.2f} ms | **{small_cpu[name] / small_cpu['cat']:.2f}**{spread} "
          f"| {small_wall[name] * 1000:.2f} ms | {small_wall[name] / small_wall['cat']:.2f} |")
print()

# Time against size: one line a command, CPU time, on log-log axes.
sizes = sorted({int(name.split("-")[1]) for name in glob.glob("sweep-*-*.json")})
commands = []
with open("sweep.dat", "w") as data:
    for size in sizes:
        _, sweep_cpu = load(f"sweep-{size}-*.json")
        commands = list(sweep_cpu)
        data.write(f"{size} " + " ".join(f"{min(sweep_cpu[c]):.4f}" for c in commands) + "\n")
plots = ", ".join(f"'sweep.dat' using 1:{i + 2} with linespoints title '{c}'" for i, c in enumerate(commands))
subprocess.run(["gnuplot"], check=True, text=True, input=f"""
set terminal svg size 720,480 dynamic font 'sans,12'
set output '../results.svg'
set logscale xy
set xlabel 'board size (MiB)'
set ylabel 'CPU time, user + system (s)'
set key top left
set grid
plot {plots}
""")
print(f"CPU time against board size, 1 MiB to 1 GiB: the least of {sweep_rounds} runs of each command at each "
      "size, run as above, since whatever else the machine does can only add to a run (the spread of the runs "
      "at the largest size is given below the table). Both axes are logarithmic, so a cost that grows linearly "
      "is a straight line of slope 1.\n")
print("![CPU time against board size](results.svg)\n")
print("| MiB | " + " | ".join(commands) + " |")
print("| ---: | " + " | ".join("---:" for _ in commands) + " |")
for line in open("sweep.dat"):
    size, *times = line.split()
    print(f"| {size} | " + " | ".join(f"{float(t) * 1000:.0f} ms" for t in times) + " |")
print()
if sizes:
    _, largest = load(f"sweep-{sizes[-1]}-*.json")
    print(f"The runs at {sizes[-1]} MiB took " +
          ", ".join(f"{min(t) * 1000:.0f} to {max(t) * 1000:.0f} ms ({c})" for c, t in largest.items()) + ".\n")

memory = {}
for size in sizes:
    patch_kib, clone_kib = open(f"memory-{size}.txt").read().split()
    memory[size] = (patch_kib, clone_kib)
print("Peak resident memory against board size, one run each:\n")
print("| MiB | brdpatch | brdclone 1 |")
print("| ---: | ---: | ---: |")
for size, (patch_kib, clone_kib) in memory.items():
    print(f"| {size} | {patch_kib} KiB | {clone_kib} KiB |")
print()

print("| peak resident memory | KiB |")
print("| --- | ---: |")
print(f"| brdpatch, 256 MiB board | {mem_patch} |")
print(f"| brdpatch, 1 KiB board | {mem_tiny} |")
print(f"| brdclone 1, 256 MiB board | {mem_clone} |")
print(f"| cat, 256 MiB board | {mem_cat} |")
print()
print("Outputs checked against `bench/expected.sha256`, recorded from the plain one-character-at-a-time build.\n")
print("The filters alone over a 16 MiB board in memory, no files (the `*_perftest` programs, "
      "medians of 5 repetitions):\n")
print("The perftests run each implementation of the list, best first: on x86-64 implementation 0 "
      "is AVX-512, 1 AVX2, 2 SSE2 and 3 the plain definitions, one byte at a time (each one's name is "
      "in its label). The line-end kernels rewrite 16 MiB boards with LF line ends and with lone CRs, "
      "a block at a time. `BM_PatchBoard` and `BM_CopyTagged` run a whole filter with each "
      "implementation; with the plain one it is the character-by-character filter.\n")
print("| perftest | MB/s |")
print("| --- | ---: |")
for line in perftests.split():
    name, rate = line.split(",")
    print(f"| `{name.strip(chr(34))}` | {float(rate) / 1e6:.0f} |")
