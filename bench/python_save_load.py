#!/usr/bin/python3
"""tavex.save and tavex.load on models of two sizes, beside emit and parse of the same models.

    bench/python_save_load.py BUILD_DIR [--sizes N,M] [--rounds R] [--dir DIR]

A model of N bodies (15,000 and 200,000 by default), each with a host-only tag, is made once
per size in one process; then, over R rounds taking turns (each pair goes first in every
other round), it is saved and loaded, emitted and parsed. save writes the document emit
writes with one entry per value the document does not give back, and load is parse with
those entries set again, so each is measured against its peer in the same round. Figures
are wall-clock seconds: the median and the worst round, and the ratio to the peer in the
same round (median and worst). Linear in the model means the larger size's time is its
share of bodies times the smaller's (the last column, against the count ratio).
"""
import os
import statistics
import sys
import time


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def model_of(tavex, bodies):
    root = tavex.KinovarXMLFile()
    root.modelName = "bench"
    sub = root.subsystem
    for i in range(bodies):
        b = sub.add_bodies()
        b.name = "b%d" % i
    tavex.set_all(sub.bodies, "tag", [float(i) + 0.5 for i in range(bodies)])
    tavex.set_all(sub.bodies, "mass", [1.0 + i / 3.0 for i in range(bodies)])
    return root


def main(arguments):
    build = os.path.abspath(arguments[0])
    options = dict(zip(arguments[1::2], arguments[2::2]))
    sizes = [int(n) for n in options.get("--sizes", "15000,200000").split(",")]
    rounds = int(options.get("--rounds", "5"))
    folder = options.get("--dir", "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ.pop("TAVEX_MODULE", None)
    import tavex

    saved = os.path.join(folder, "tavex-save-bench-%d.xml" % os.getpid())
    plain = os.path.join(folder, "tavex-emit-bench-%d.xml" % os.getpid())
    results = {}
    try:
        for n in sizes:
            model = model_of(tavex, n)
            times = {"save": [], "emit": [], "load": [], "parse": []}
            for r in range(rounds):
                pairs = [("save", lambda: tavex.save(model, saved)),
                         ("emit", lambda: tavex.emit(model, plain))]
                for name, work in pairs if r % 2 == 0 else reversed(pairs):
                    times[name].append(timed(work))
                pairs = [("load", lambda: tavex.load(saved)), ("parse", lambda: tavex.parse(plain))]
                for name, work in pairs if r % 2 == 0 else reversed(pairs):
                    times[name].append(timed(work))
            loaded = tavex.load(saved)
            assert len(loaded.subsystem.bodies) == n
            assert loaded.subsystem.bodies[n - 1].tag == n - 0.5
            del loaded, model
            results[n] = times
    finally:
        for path in (saved, plain):
            if os.path.exists(path):
                os.unlink(path)

    print("tavex.save and tavex.load, %d interleaved rounds (seconds: median, worst round)"
          % rounds)
    smallest = sizes[0]
    for n in sizes:
        t = results[n]
        for name, peer in (("save", "emit"), ("load", "parse")):
            ratios = [a / b for a, b in zip(t[name], t[peer])]
            growth = statistics.median(t[name]) / statistics.median(results[smallest][name])
            print("  %-5s %7d bodies  %7.3f  %7.3f   %-5s %7.3f  %7.3f   ratio %5.2f  worst %5.2f"
                  "   x%.1f for x%.1f bodies"
                  % (name, n, statistics.median(t[name]), max(t[name]), peer,
                     statistics.median(t[peer]), max(t[peer]), statistics.median(ratios),
                     max(ratios), growth, n / smallest))


if __name__ == "__main__":
    main(sys.argv[1:])
