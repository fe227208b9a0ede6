# /usr/bin/python3 readline_tabs.py COMPLETION_SCRIPT TOOL_FOLDER LINE TABS [BIND]
# Types LINE into an interactive bash with the completion loaded, then presses TAB TABS
# times, one at a time as a user does. Prints, after each TAB, what the terminal showed:
# the line as it then stands and any listing of candidates, with the bell as "<bell>".
# BIND, a bash command, runs first (a readline setting of the user's).
import os
import pty
import select
import signal
import sys
import time

script, folder, line, tabs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
setting = sys.argv[5] if len(sys.argv) > 5 else ":"


def read_all(fd, quiet=0.3):
    out = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return out
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return out
        if not chunk:
            return out
        out += chunk


pid, fd = pty.fork()
if pid == 0:
    env = dict(os.environ, PATH=folder + ":" + os.environ.get("PATH", ""), PS1="$ ",
               INPUTRC="/dev/null", TERM="dumb", HISTFILE="/dev/null")
    os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
os.write(fd, ("bind 'set bell-style audible'; " + setting + "; source '" + script + "'\n").encode())
time.sleep(0.3)
read_all(fd)
os.write(fd, line.encode())
read_all(fd)
for tab in range(1, tabs + 1):
    os.write(fd, b"\t")
    shown = read_all(fd, 1.0).decode(errors="replace")
    shown = shown.replace("\a", "<bell>").replace("\r", "")
    print("TAB %d: %s" % (tab, shown))
# The shell's part is done: end it (its own process, started above).
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
