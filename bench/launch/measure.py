#!/usr/bin/python3
"""Launch overhead of the launcher under Wine, against reference programs.

Lays out one installation folder (Korvane.exe, lib\\a.jar, jre\\bin\\javaw.exe
= the benchmark's stand-in that exits 0 at once, plus the reference programs
and a batch file), makes a Wine prefix of its own with one persistent
wineserver for the whole measurement, and times with hyperfine:

  launcher   Korvane.exe
  limit      limit.exe: CommandLineToArgvW, CreateProcessW, wait; nothing else
  bare       bare.exe: CreateProcessW and wait, no SHELL32
  stand-in   javaw.exe started directly with the Java command line
  batch      cmd /c start.bat: the batch file a user would write instead

all with the same forwarded arguments. The runs are split into rounds, each
round times every program in turn, in an order that rotates from round to
round, so that a change of machine load falls on all of them alike. Reported:
the median wall time of all runs and its ratio to the limit program's, and
the peak memory of the launcher and of the limit program while the stand-in
runs (see peak_memory.cpp).

Nothing here fails on a time; a program that cannot be run ends it.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

WINE = '/usr/lib/wine/wine64'
FORWARDED = ['--open', 'Quarterly report.kvn', '-Dkorvane.theme=dark']
MAIN_CLASS = 'com.tesmond.korvane.pc.Korvane'
# %~dp0 is the batch file's own folder, with its trailing backslash.
BATCH = ('@"%~dp0jre\\bin\\javaw.exe" -server -Xmx512m -classpath "%~dp0lib\\a.jar" '
         + MAIN_CLASS + ' %*\r\n')


def windows_path(path):
    return 'Z:' + str(path).replace('/', '\\')


def shell_words(words):
    """hyperfine -N splits its command like a POSIX shell: single-quote all."""
    return ' '.join("'" + w.replace("'", "'\\''") + "'" for w in words)


def lay_out(install, korvane, programs):
    if install.exists():
        shutil.rmtree(install)
    (install / 'lib').mkdir(parents=True)
    (install / 'jre' / 'bin').mkdir(parents=True)
    (install / 'lib' / 'a.jar').write_bytes(b'')
    shutil.copy(korvane, install / 'Korvane.exe')
    shutil.copy(programs / 'javaw.exe', install / 'jre' / 'bin' / 'javaw.exe')
    for name in ('limit.exe', 'bare.exe'):
        shutil.copy(programs / name, install / name)
    (install / 'start.bat').write_text(BATCH, newline='')


def commands(install):
    folder = windows_path(install)
    java_line = ['-server', '-Xmx512m', '-classpath', folder + '\\lib\\a.jar', MAIN_CLASS]
    return {
        'launcher': [WINE, str(install / 'Korvane.exe')] + FORWARDED,
        'limit': [WINE, str(install / 'limit.exe')] + FORWARDED,
        'bare': [WINE, str(install / 'bare.exe')] + FORWARDED,
        'stand-in': [WINE, str(install / 'jre' / 'bin' / 'javaw.exe')] + java_line + FORWARDED,
        'batch': [WINE, 'cmd', '/c', folder + '\\start.bat'] + FORWARDED,
    }


def check_runs(name, argv, env):
    """One run first: a launcher that failed would sit in its message box."""
    try:
        done = subprocess.run(argv, env=env, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    except subprocess.TimeoutExpired:
        sys.exit(f'{name}: no exit within 120 s (a failure message box?): {argv}')
    if done.returncode != 0:
        sys.exit(f'{name}: exit status {done.returncode}: {argv}\n{done.stderr.decode(errors="replace")}')


def time_rounds(cmds, env, rounds, runs, warmup, scratch):
    names = list(cmds)
    times = {name: [] for name in names}
    cpu = {name: [] for name in names}
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        export = scratch / f'round-{r}.json'
        argv = ['hyperfine', '-N', '--style', 'none', '--warmup', str(warmup), '--runs', str(runs),
                '--export-json', str(export)]
        for name in order:
            argv += ['-n', name, shell_words(cmds[name])]
        # hyperfine's own advice on outliers is noise here; its errors are not.
        done = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit(f'hyperfine failed ({done.returncode}):\n{done.stderr}')
        for result in json.loads(export.read_text())['results']:
            times[result['command']] += result['times']
            cpu[result['command']].append(result['user'] + result['system'])
        print(f'  round {r + 1}/{rounds} done', file=sys.stderr, flush=True)
    return times, cpu


def round_ratios(times, limit_times, runs):
    """The ratio of the medians within each round."""
    return [statistics.median(times[i:i + runs]) / statistics.median(limit_times[i:i + runs])
            for i in range(0, len(times), runs)]


def peak_memory(programs, install, name, hold_ms, repeats, env):
    readings = []
    for _ in range(repeats):
        argv = [WINE, str(programs / 'peak_memory.exe'), str(hold_ms), windows_path(install / name)] + FORWARDED
        out = subprocess.run(argv, env=env, check=True, capture_output=True, text=True, timeout=120).stdout
        fields = dict(item.split('=') for item in out.split())
        readings.append((int(fields['peak_working_set']), int(fields['peak_pagefile'])))
    return (statistics.median(r[0] for r in readings), statistics.median(r[1] for r in readings))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--korvane', type=Path, required=True, help='the Korvane.exe to measure (of the bitness of the programs)')
    parser.add_argument('--programs', type=Path, required=True, help='build folder of bench/launch')
    parser.add_argument('--work', type=Path, required=True, help='scratch folder: prefix, installation')
    parser.add_argument('--tools', type=Path, required=True, help="the repository's tools/ folder")
    parser.add_argument('--rounds', type=int, default=10)
    parser.add_argument('--runs', type=int, default=10, help='runs of each program per round')
    parser.add_argument('--warmup', type=int, default=2)
    parser.add_argument('--hold-ms', type=int, default=1000)
    parser.add_argument('--memory-runs', type=int, default=5)
    parser.add_argument('--json', type=Path, help='write the figures here too')
    args = parser.parse_args()

    args.work.mkdir(parents=True, exist_ok=True)
    prefix = args.work / 'prefix'
    install = args.work / 'install'
    env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=')
    lay_out(install, args.korvane, args.programs)
    cmds = commands(install)

    # One persistent wineserver (started by the setup) serves every run.
    subprocess.run([str(args.tools / 'wine-prefix.sh'), 'setup', str(prefix)], check=True)
    try:
        for name, argv in cmds.items():
            check_runs(name, argv, env)
        with tempfile.TemporaryDirectory() as scratch:
            times, cpu = time_rounds(cmds, env, args.rounds, args.runs, args.warmup, Path(scratch))
        memory = {name: peak_memory(args.programs, install, exe, args.hold_ms, args.memory_runs, env)
                  for name, exe in (('launcher', 'Korvane.exe'), ('limit', 'limit.exe'))}
    finally:
        subprocess.run([str(args.tools / 'wine-prefix.sh'), 'cleanup', str(prefix)], check=False)

    medians = {name: statistics.median(t) * 1000 for name, t in times.items()}
    limit = medians['limit']
    runs = len(times['limit'])
    print(f'Launch under Wine: median of {runs} runs each ({args.rounds} rounds of {args.runs}), '
          f'ratio to the limit program')
    print(f'  {"program":<10} {"median ms":>10} {"ratio":>7} {"rounds":>13} {"min ms":>8} {"max ms":>8} '
          f'{"cpu ms":>7}')
    for name in cmds:
        t = times[name]
        spread = round_ratios(times[name], times['limit'], args.runs)
        print(f'  {name:<10} {medians[name]:>10.1f} {medians[name] / limit:>7.3f} '
              f'{min(spread):>6.2f}..{max(spread):<5.2f} {min(t) * 1000:>8.1f} {max(t) * 1000:>8.1f} '
              f'{statistics.mean(cpu[name]) * 1000:>7.1f}')
    print('  (rounds: lowest and highest ratio of one round\'s medians, which shows the noise;')
    print('   cpu ms: mean user + system time of the whole run, Wine included)')
    print(f'Memory while the stand-in runs (median of {args.memory_runs}; Wine counters: '
          'peak working set = VmHWM, private = RssAnon + VmSwap)')
    print(f'  {"program":<10} {"peak working set":>17} {"private":>12}')
    for name, (working, private) in memory.items():
        print(f'  {name:<10} {working / 1024:>14.0f} KiB {private / 1024:>8.0f} KiB')
    (lw, lp), (mw, mp) = memory['launcher'], memory['limit']
    print(f'  launcher - limit: {(lw - mw) / 1024:+.0f} KiB working set, {(lp - mp) / 1024:+.0f} KiB private; '
          f'ratio {lw / mw:.3f} / {lp / mp:.3f}')

    if args.json:
        args.json.write_text(json.dumps({
            'median_ms': medians,
            'ratio_to_limit': {n: m / limit for n, m in medians.items()},
            'times_s': times,
            'memory_bytes': {n: {'peak_working_set': w, 'private': p} for n, (w, p) in memory.items()},
        }, indent=1))


if __name__ == '__main__':
    main()
