#!/usr/bin/python3
"""Writes a model of many four-bar linkages, each a subsystem of the top one with its own
shared frames, to standard output: a document of about the size asked for, with thousands
of shared objects, for comparing what two builds write of a large model.

Usage: scripts/many-linkages.py KILOBYTES [CR]   (CR: CR LF line ends)"""
import re
import sys
from pathlib import Path

kilobytes = int(sys.argv[1])
crlf = len(sys.argv) > 2 and sys.argv[2] == "CR"
text = (Path(__file__).resolve().parent.parent / "examples" / "fourbar.xml").read_text()
lines = text.split("\n")
start = lines.index("    <Subsystem>")
end = lines.index("    </Subsystem>")
linkage = lines[start : end + 1]
shared = max(int(n) for n in re.findall(r'ref = "(\d+)"', text))
copies = max(1, kilobytes * 1024 // len("\n".join(linkage)))

nested = []
for copy in range(copies):
    offset = shared * (copy + 1)
    for line in linkage:
        line = re.sub(r'ref = "(\d+)"', lambda m: 'ref = "%d"' % (int(m.group(1)) + offset), line)
        line = line.replace('<name>"fourbar"</name>', '<name>"fourbar_%d"</name>' % copy)
        nested.append("    " + line)
at = lines.index("      <subsystems></subsystems>")
document = lines[:at] + ["      <subsystems>"] + nested + ["      </subsystems>"] + lines[at + 1 :]
sys.stdout.buffer.write(("\r\n" if crlf else "\n").join(document).encode())
