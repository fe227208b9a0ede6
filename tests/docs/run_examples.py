"""Runs every example of a Markdown page as a reader would, in order, and compares what
each prints with what the page shows.

The page's fenced blocks say by their info string what they are:

  ```sh        commands. Lines starting with "$ " are commands (a line ending in "\\"
               goes on in the next), each followed by the output it prints, standard
               output and standard error as one stream. A block with no "$ " line is a
               script whose every command must succeed.
  ```python    a script run by the Python interpreter with the build's package on its path.
  ```octave    a script run by Octave with the build's front end on its path.
  ```output    what the script block before it prints.
  ```LANG      any other language (text, xml, json, cpp, ...) is shown, not run.

Words after the language: "no-run" marks a block that cannot run here (a build, an
install, another system), which is listed; since the info string does not show on a
rendered page, the block's first line must say so too, to the reader:
"# not run by the documentation test: REASON"; "file=NAME" writes the block's text to NAME
instead of running it, for a later block to use; "needs=PROGRAM,..." skips the block, saying
so, where PROGRAM is not installed ("octave" and "python": where this build lacks that
front end), for a block that uses what it alone gives.

In shown output a line "..." stands for any number of lines, and "[...]" within a line for
any text. A command that fails must show what it prints. A block without a language is an
error, so that nothing meant to run is passed over.

All blocks of a page run in one shell, in a fresh folder holding a copy of examples/ and
a link "build" to the build, with the tool first on PATH: a block may use what an earlier
one made, its folder and exported variables included. Each Python and Octave block runs in
an interpreter of its own, in the shell's folder at that point; a block whose front end
this build lacks is skipped, saying so, with its output block.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SHELL = {"sh", "shell", "bash", "console"}
SCRIPT = {"python", "octave"}
SKIP_STATUS = 77
NOT_RUN_MARK = "# not run by the documentation test"


class Block:
    def __init__(self, line, language, words, text):
        self.line = line  # the line of the opening fence, counted from 1
        self.language = language
        self.words = words
        self.text = text  # the lines between the fences

    def word(self, key):
        for w in self.words:
            if w.startswith(key + "="):
                return w[len(key) + 1:]
        return None


def blocks_of(path):
    """The fenced blocks of a Markdown file, with the lines inside them unindented."""
    found = []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^(\s*)(`{3,}|~{3,})(.*)$", lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3).split()
        start = i + 1
        i += 1
        body = []
        while i < len(lines) and not re.match(r"^\s*" + re.escape(fence) + r"\s*$", lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        i += 1
        found.append(Block(start, info[0] if info else "", info[1:], body))
    return found


def session(block):
    """The commands of a session block with the lines shown after each; None for a script."""
    if not any(l.startswith("$ ") for l in block.text):
        return None
    steps = []
    i = 0
    while i < len(block.text):
        line = block.text[i]
        if not line.startswith("$ "):
            raise ValueError("line %d: output before the block's first command"
                             % (block.line + i + 1))
        at = block.line + i + 1
        command = [line[2:]]
        while command[-1].endswith("\\") and i + 1 < len(block.text):
            i += 1
            command.append(block.text[i])
        i += 1
        shown = []
        while i < len(block.text) and not block.text[i].startswith("$ "):
            shown.append(block.text[i])
            i += 1
        steps.append((at, "\n".join(command), shown))
    return steps


def line_matches(printed, shown):
    if "[...]" not in shown:
        return printed == shown
    pattern = ".*".join(re.escape(part) for part in shown.split("[...]"))
    return re.fullmatch(pattern, printed) is not None


def matches(printed, shown):
    """Whether the printed lines are the shown ones, each "..." line taking any number."""
    # memo[(p, s)]: printed[p:] matches shown[s:]
    memo = {}

    def at(p, s):
        if (p, s) in memo:
            return memo[(p, s)]
        if s == len(shown):
            r = p == len(printed)
        elif shown[s].strip() == "...":
            r = any(at(q, s + 1) for q in range(p, len(printed) + 1))
        else:
            r = p < len(printed) and line_matches(printed[p], shown[s]) and at(p + 1, s + 1)
        memo[(p, s)] = r
        return r

    return at(0, 0)


class Page:
    """The script that runs a page's examples, and what to check when it has run."""

    def __init__(self, name, blocks, args, blocks_dir):
        self.name = name
        self.args = args
        self.nonce = "@@docs-%d@@" % os.getpid()
        self.script = []
        self.checks = []  # (unit number, where, what it ran, lines shown or None, script?)
        self.not_run = []
        self.skipped = []
        self.run_blocks = 0
        self.blocks_dir = blocks_dir
        self.plan(blocks)

    def unit(self, command, where, label, shown, script=False):
        n = len(self.checks)
        if script:
            self.script.append("trap 'printf \"%s failed %%s\\n\" \"$BASH_COMMAND\"' ERR"
                               % self.nonce)
        self.script.append(command)
        if script:
            self.script.append("trap - ERR")
        self.script.append("printf '\\n%s %d %%d\\n' $?" % (self.nonce, n))
        self.checks.append((n, where, label, shown, script))

    def plan(self, blocks):
        pending = None  # a script block whose output block may follow
        skipped = False  # the block before was skipped: so is its output

        for block in blocks:
            where = "%s:%d" % (self.name, block.line)
            if block.language == "":
                raise ValueError("%s: a block without a language (write ```text for one "
                                 "that is only shown)" % where)
            if block.language == "output":
                if skipped:
                    skipped = False
                    continue
                if pending is None:
                    raise ValueError("%s: an output block after no script block that runs"
                                     % where)
                command, at, kind = pending
                self.unit(command, at, "the %s block" % kind, block.text, kind in SHELL)
                pending = None
                continue
            if pending is not None:
                command, at, kind = pending
                self.unit(command, at, "the %s block" % kind, None, kind in SHELL)
                pending = None
            skipped = True
            if "no-run" in block.words:
                first = block.text[0].strip() if block.text else ""
                if not first.startswith(NOT_RUN_MARK):
                    raise ValueError('%s: a no-run block must begin "%s: REASON", which the '
                                     'reader sees' % (where, NOT_RUN_MARK))
                self.not_run.append("%s (%s)" % (where, first[len(NOT_RUN_MARK):].strip(": ")))
                continue
            lacking = self.lacking(block.word("needs"))
            if lacking:
                self.skipped.append("%s (%s)" % (where, lacking))
                continue
            skipped = False
            name = block.word("file")
            if name is not None:
                self.run_blocks += 1
                end = "END_OF_BLOCK_%d" % block.line
                self.unit("cat > '%s' <<'%s'\n%s\n%s" % (name, end, "\n".join(block.text), end),
                          where, "writing " + name, [])
            elif block.language in SHELL:
                self.run_blocks += 1
                steps = session(block)
                if steps is None:
                    pending = ("\n".join(block.text), where, block.language)
                else:
                    for at, command, shown in steps:
                        self.unit(command, "%s:%d" % (self.name, at), "$ " + command, shown)
            elif block.language in SCRIPT:
                command = self.script_command(block, where)
                skipped = command is None
                if command is not None:
                    self.run_blocks += 1
                    pending = (command, where, block.language)
        if pending is not None:
            command, at, kind = pending
            self.unit(command, at, "the %s block" % kind, None, kind in SHELL)

    def lacking(self, needs):
        """What the build or the machine lacks of what a block needs, or None."""
        for name in (needs or "").split(","):
            if name == "octave" and not self.args.octave:
                return "the Octave front end is not built"
            if name == "python" and not self.args.python_path:
                return "the Python front end is not built"
            if name and name not in ("octave", "python") and shutil.which(name) is None:
                return "%s is not installed" % name
        return None

    def script_command(self, block, where):
        path = os.path.join(self.blocks_dir, "block_%d" % block.line)
        if block.language == "python":
            lacking = self.lacking("python")
            if lacking:
                self.skipped.append("%s (%s)" % (where, lacking))
                return None
            path += ".py"
            runner = "'%s'" % self.args.python
        else:
            lacking = self.lacking("octave")
            if lacking:
                self.skipped.append("%s (%s)" % (where, lacking))
                return None
            path += ".m"
            runner = "'%s' --no-history --norc --quiet --path '%s'" % (
                self.args.octave, self.args.octave_path)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(block.text) + "\n")
        return "%s '%s'" % (runner, path)


def run(page, folder, env):
    """Each step's exit status and output, and what the shell printed after the last."""
    script = "\n".join(page.script) + "\n"
    r = subprocess.run(["bash", "--noprofile", "--norc", "-c", script], cwd=folder, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=page.args.timeout)
    text = r.stdout.decode("utf-8", "replace")
    outputs = {}
    start = 0
    for m in re.finditer("\n" + re.escape(page.nonce) + r" (\d+) (\d+)\n", text):
        outputs[int(m.group(1))] = (int(m.group(2)), text[start:m.start()])
        start = m.end()
    return outputs, text[start:]


def check(page, outputs, rest):
    failures = []
    failed_mark = page.nonce + " failed "
    for n, where, label, shown, script in page.checks:
        if n not in outputs:
            failures.append("%s: %s did not finish: the shell stopped before it. It printed:\n%s"
                            % (where, label, rest))
            break
        status, printed = outputs[n]
        lines = printed.split("\n") if printed else []
        if lines and lines[-1] == "":
            lines.pop()
        failed = [l[len(failed_mark):] for l in lines if l.startswith(failed_mark)]
        lines = [l for l in lines if not l.startswith(failed_mark)]
        if failed:
            failures.append("%s: in %s, `%s` failed:\n%s"
                            % (where, label, failed[0], "\n".join(lines)))
        elif shown is None:
            if status != 0:
                failures.append("%s: %s exited with status %d:\n%s"
                                % (where, label, status, "\n".join(lines)))
        elif not matches(lines, shown):
            diff = "\n".join(difflib.unified_diff(shown, lines, "shown", "printed", lineterm=""))
            failures.append("%s: %s prints otherwise than the page shows (exit status %d):\n%s"
                            % (where, label, status, diff))
        elif status != 0 and not shown:
            failures.append("%s: %s exited with status %d and printed nothing"
                            % (where, label, status))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="the source folder")
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--tool-dir", required=True, help="the folder of the built tool")
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--python-path", default="", help="the built Python package's folder")
    parser.add_argument("--python-preload", default="", help="libraries a sanitized build needs")
    parser.add_argument("--octave", default="", help="octave-cli, where the front end is built")
    parser.add_argument("--octave-path", default="", help="the built Octave front end")
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--keep", choices=("failed", "always", "never"), default="failed",
                        help="when to keep the folder a page ran in (default: when it fails)")
    parser.add_argument("pages", nargs="+", help="Markdown files, relative to --source")
    args = parser.parse_args()
    for folder in ("python_path", "octave_path"):
        if getattr(args, folder):
            setattr(args, folder, os.path.abspath(getattr(args, folder)))

    all_failures = []
    total_run = total_commands = 0
    only_skipped = True  # every page ran nothing, and skipped something
    for name in args.pages:
        work = tempfile.mkdtemp(prefix="tavex-docs-")
        folder = os.path.join(work, "here")
        blocks_dir = os.path.join(work, "blocks")
        os.makedirs(os.path.join(folder, "home"))
        os.makedirs(blocks_dir)
        shutil.copytree(os.path.join(args.source, "examples"), os.path.join(folder, "examples"))
        os.symlink(os.path.abspath(args.build), os.path.join(folder, "build"))
        try:
            page = Page(name, blocks_of(os.path.join(args.source, name)), args, blocks_dir)
        except ValueError as e:
            all_failures.append(str(e))
            shutil.rmtree(work)
            continue
        env = dict(os.environ)
        env.update({
            "PATH": os.path.abspath(args.tool_dir) + os.pathsep + env.get("PATH", ""),
            "HOME": os.path.join(folder, "home"),
            "LC_ALL": "C", "TERM": "dumb", "PYTHONDONTWRITEBYTECODE": "1",
            "GIT_CONFIG_NOSYSTEM": "1", "GIT_AUTHOR_NAME": "Ana", "GIT_AUTHOR_EMAIL":
            "ana@example.org", "GIT_COMMITTER_NAME": "Ana",
            "GIT_COMMITTER_EMAIL": "ana@example.org",
            "GIT_CONFIG_COUNT": "1", "GIT_CONFIG_KEY_0": "init.defaultBranch",
            "GIT_CONFIG_VALUE_0": "main",
        })
        env.pop("TAVEX_MODULE", None)
        if args.python_preload:
            # A sanitized build: its runtimes come first in every program a page runs, the
            # interpreter among them, and the memory programs keep until they exit by
            # design is not counted as leaked.
            env["LD_PRELOAD"] = args.python_preload
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        if args.python_path:
            env["PYTHONPATH"] = args.python_path
        else:
            env.pop("PYTHONPATH", None)
        outputs, rest = run(page, folder, env)
        failures = check(page, outputs, rest)
        all_failures += failures
        only_skipped = only_skipped and not page.checks and bool(page.skipped)
        total_run += page.run_blocks
        total_commands += len(page.checks)
        print("%s: %d blocks run (%d steps), %d not run, %d skipped"
              % (name, page.run_blocks, len(page.checks), len(page.not_run), len(page.skipped)))
        for what in page.not_run:
            print("  not run: " + what)
        for what in page.skipped:
            print("  skipped: " + what)
        if args.keep == "always" or (failures and args.keep == "failed"):
            print("  ran in " + folder)
        else:
            shutil.rmtree(work)
    if len(args.pages) > 1:
        print("%d blocks run (%d steps) in %d pages" % (total_run, total_commands,
                                                        len(args.pages)))
    for f in all_failures:
        print("\n" + f, file=sys.stderr)
    if all_failures:
        return 1
    return SKIP_STATUS if only_skipped else 0


if __name__ == "__main__":
    sys.exit(main())
