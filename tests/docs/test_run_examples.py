"""The documentation test itself: pages whose examples hold, and pages each with one fault,
which must fail naming the page's line and what went wrong.

Usage: test_run_examples.py SOURCE_DIR BUILD_DIR TOOL_DIR PYTHON_PACKAGE_DIR
"""

import os
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_examples.py")

GOOD = '''# A page whose examples hold

```sh
$ tavex get examples/fourbar.xml 'subsystem.bodies[*].mass'
subsystem.bodies["crank"].mass 0.12
...
$ cd examples && export WHERE=here
$ echo "$WHERE" "$(basename "$PWD")" \\
    and on
here examples and on
$ tavex get fourbar.xml 'subsystem.bodies[0].mas'
tavex: [...] did you mean [...]
```

```sh
for f in *.xml; do tavex check -q "$f"; done
cd ..
```

```xml file=note.txt
a note
```

```sh
$ cat note.txt
a note
```

```sh no-run
# not run by the documentation test: it builds
make demo
```

```sh needs=no-such-program-here
no-such-program-here --version
```

```text
not run, not listed
```

```octave
disp(1)
```

```output
1
```
'''

# (page, what the failure must say); the fault is on the page's line 3 or 4.
FAULTS = [
    ("```sh\n$ tavex get examples/fourbar.xml 'subsystem.bodies[0].mass'\n0.13\n```\n",
     "page.md:2: $ tavex get examples/fourbar.xml 'subsystem.bodies[0].mass' prints otherwise"),
    ("```sh\n$ true\n$ tavex get nowhere.xml modelName\n```\n",
     "page.md:3: $ tavex get nowhere.xml modelName prints otherwise"),
    ("```sh\n$ false\n```\n", "page.md:2: $ false exited with status 1 and printed nothing"),
    ("```sh\ntrue\nfalse\ntrue\n```\n", "page.md:1: in the sh block, `false` failed"),
    ("```sh\n$ echo one\none\n```\n\n```python\nraise SystemExit(3)\n```\n",
     "page.md:6: the python block exited with status 3"),
    ("```python\nprint('it prints')\n```\n\n```output\nit printed\n```\n",
     "page.md:1: the python block prints otherwise"),
    ("```sh\n$ exit 4\n$ echo after\nafter\n```\n",
     "page.md:2: $ exit 4 did not finish"),
    ("text\n\n```\nls\n```\n", "page.md:3: a block without a language"),
    ("```output\nx\n```\n", "page.md:1: an output block after no script block"),
    ("```sh no-run\nmake demo\n```\n", "page.md:1: a no-run block must begin"),
]


def run(source, build, tool_dir, python_path, page_text):
    with open(os.path.join(source, "page.md"), "w", encoding="utf-8") as f:
        f.write(page_text)
    r = subprocess.run([sys.executable, RUNNER, "--source", source, "--build", build,
                        "--tool-dir", tool_dir, "--python-path", python_path, "--keep", "never",
                        "page.md"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    return r.returncode, r.stdout


def main():
    source_dir, build, tool_dir, python_path = sys.argv[1:5]
    failures = []
    with tempfile.TemporaryDirectory() as source:
        os.symlink(os.path.join(source_dir, "examples"), os.path.join(source, "examples"))
        status, out = run(source, build, tool_dir, python_path, GOOD)
        if status != 0:
            failures.append("the good page fails:\n" + out)
        for wanted in ("4 blocks run (7 steps)", "not run: page.md:29 (it builds)",
                       "skipped: page.md:34 (no-such-program-here is not installed)",
                       "(the Octave front end is not built)"):
            if wanted not in out:
                failures.append("the good page's report lacks %r:\n%s" % (wanted, out))
        for page, wanted in FAULTS:
            status, out = run(source, build, tool_dir, python_path, page)
            if status != 1 or wanted not in out:
                failures.append("a page with a fault (exit %d) does not say %r:\n%s\n%s"
                                % (status, wanted, page, out))
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
