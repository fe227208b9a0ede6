#!/usr/bin/python3
"""The Python front end's benchmark, beside the host runtime driven from C++ in the same run.

    bench/python_front_end.py BUILD_DIR [--size MB] [--rounds N] [--reads N] [--dir DIR]

On a generated model document (100 MB by default: about 1,500 bodies in each subsystem), in
fresh processes taking turns over the rounds:
  - tavex.parse from Python against the runtime's parse from C++ (the command-line tool's
    read phase: the same invoke of "xml".parse);
  - .mass of each body of the top subsystem read in a Python loop, against vornel::get of
    the same property from C++, and against tavex.get_all of the whole list.
Figures are processor time, the medians over the rounds (reads: the fastest of five passes
in each process). Targets: the loop at most 3 times the C++ get, bulk access at least 20
times faster than the loop, the parse within 1.1 times the tool's.

Run by `make bench` (bench/python.sh) with the benchmark build; also
    bench/python_front_end.py measure DOCUMENT READS
is the Python side of one round, printing "<parse s> <loop ns> <list loop ns> <bulk ns>".
"""
import os
import statistics
import subprocess
import sys
import time


def fastest(work, passes=5):
    best = None
    for _ in range(passes):
        start = time.process_time()
        work()
        seconds = time.process_time() - start
        best = seconds if best is None else min(best, seconds)
    return best


def measure(document, reads):
    import tavex
    start = time.process_time()
    root = tavex.parse(document)
    parse_seconds = time.process_time() - start
    bodies = root.subsystem.bodies
    held = list(bodies)

    def loop():
        for _ in range(reads):
            for b in held:
                b.mass

    def list_loop():
        for _ in range(reads):
            for b in bodies:
                b.mass

    def bulk():
        for _ in range(reads):
            tavex.get_all(bodies, "mass")

    calls = reads * len(held)
    print("%.6f %.2f %.2f %.2f" % (parse_seconds, fastest(loop) / calls * 1e9,
                                  fastest(list_loop) / calls * 1e9, fastest(bulk) / calls * 1e9))


def run(command, env=None):
    return [float(x) for x in subprocess.run(command, check=True, capture_output=True,
                                             text=True, env=env).stdout.split()]


def main(arguments):
    build = os.path.abspath(arguments[0])
    options = dict(zip(arguments[1::2], arguments[2::2]))
    size_mb = float(options.get("--size", "100"))
    rounds = int(options.get("--rounds", "3"))
    reads = int(options.get("--reads", "200"))
    folder = options.get("--dir", "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
    module = os.path.join(build, "host", "tavex.so")
    peer = os.path.join(build, "bench", "tavex_bench_runtime")
    generator = os.path.join(build, "bench", "tavex_generate")
    document = os.path.join(folder, "tavex-python-bench-%d.xml" % os.getpid())
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
    env.pop("TAVEX_MODULE", None)
    try:
        subprocess.run([generator, str(int(size_mb * 1024)), document], check=True,
                       capture_output=True)
        python, cpp = [], []
        for r in range(rounds):
            # Each side goes first in every other round.
            order = [("python", [sys.executable, __file__, "measure", document, str(reads)]),
                     ("cpp", [peer, module, document, str(reads)])]
            for side, command in order if r % 2 == 0 else reversed(order):
                (python if side == "python" else cpp).append(run(command, env))
    finally:
        if os.path.exists(document):
            os.unlink(document)

    def median(rows, i):
        return statistics.median(row[i] for row in rows)

    bodies = int(cpp[0][3])
    parse_py, loop, list_loop, bulk = (median(python, i) for i in range(4))
    parse_cpp, get_cpp, bulk_cpp = (median(cpp, i) for i in range(3))
    print("Python front end (%s), %.0f MB document, %d bodies in the top subsystem, %d rounds"
          % (sys.version.split()[0], size_mb, bodies, rounds))
    print("  .mass in a Python loop          %8.1f ns  %5.2f x the C++ get (target <= 3)"
          % (loop, loop / get_cpp))
    print("  the same through the List        %8.1f ns  %5.2f x the C++ get"
          % (list_loop, list_loop / get_cpp))
    print("  vornel::get from C++             %8.1f ns" % get_cpp)
    print("  tavex.get_all, per body          %8.1f ns  %5.1f x faster than the loop "
          "(target >= 20)" % (bulk, loop / bulk))
    print("  vornel::get_numbers from C++     %8.1f ns" % bulk_cpp)
    print("  tavex.parse                      %8.3f s   %5.3f x the tool's read (target <= 1.1); "
          "rounds %.3f to %.3f s" % (parse_py, parse_py / parse_cpp, min(r[0] for r in python),
                                     max(r[0] for r in python)))
    print("  the tool's read (runtime parse)  %8.3f s   rounds %.3f to %.3f s"
          % (parse_cpp, min(r[0] for r in cpp), max(r[0] for r in cpp)))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "measure":
        measure(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) >= 2:
        main(sys.argv[1:])
    else:
        sys.exit(__doc__)
