#!/usr/bin/python3
"""Types halvorn-cli command lines with TAB into an interactive bash in a pseudo-terminal, with
the completion loaded as the package installs it, and checks the words the command then gets.

    completion_test.py HALVORN_CLI COMPLETION_FILE

The lists come from the real program (with a fresh data folder); any other call of halvorn-cli
prints its arguments, one per line, so that the test sees how the shell split the line.
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

cli, completion = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
if not os.path.exists(BASH_COMPLETION):
    sys.exit(f"{BASH_COMPLETION} is missing (Debian package bash-completion)")

work = tempfile.mkdtemp(prefix="halvorn-completion-")
try:
    bin_dir = os.path.join(work, "bin")
    os.mkdir(bin_dir)
    stub = os.path.join(bin_dir, "halvorn-cli")
    with open(stub, "w") as f:
        f.write(f"""#!/bin/sh
case "$1" in materials|machines) exec '{cli}' "$@" ;; esac
printf 'ARG<%s>\\n' "$@"
""")
    os.chmod(stub, 0o755)
    env = {
        "PATH": bin_dir + ":/usr/bin:/bin",
        "HOME": work,
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "TERM": "dumb",
        "INPUTRC": "/dev/null",
        "PS1": "$ ",
        "QT_QPA_PLATFORM": "offscreen",
    }
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve("/bin/bash", ["bash", "--noprofile", "--norc", "-i"], env)

    def read_until(marker, seconds=20.0):
        text = b""
        end = time.monotonic() + seconds
        while marker.encode() not in text:
            left = end - time.monotonic()
            if left <= 0:
                sys.exit(f"no '{marker}' from the shell; it showed:\n{text.decode(errors='replace')}")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    text += os.read(fd, 65536)
                except OSError:
                    break
        return text.decode(errors="replace")

    def send(text):
        os.write(fd, text.encode())

    send(f"source {BASH_COMPLETION}; source '{completion}'; echo READY-$((1+1))\n")
    read_until("READY-2")

    # (what is typed, TAB where completion is asked for; the words halvorn-cli must get)
    cases = [
        ("halvorn-cli process a.jpg --material Cher\t",
         ["process", "a.jpg", "--material", "Cherry with light vertical grain"]),
        ('halvorn-cli process a.jpg --material "Cherry w\t',
         ["process", "a.jpg", "--material", "Cherry with light vertical grain"]),
        ("halvorn-cli process a.jpg --material Cherry\\ with\\ l\t",
         ["process", "a.jpg", "--material", "Cherry with light vertical grain"]),
        ("halvorn-cli process a.jpg --material-type Wo\t --machine Generic\\ CO\t --model CO2\\ 6\t",
         ["process", "a.jpg", "--material-type", "Wood", "--machine", "Generic CO2 Laser",
          "--model", "CO2 60 W"]),
    ]
    failures = 0
    for number, (typed, expected) in enumerate(cases, start=1):
        for part in typed.split("\t")[:-1]:
            send(part + "\t")
            time.sleep(1.0)  # the completion runs the program for its list
        send(typed.split("\t")[-1] + "\n")
        send(f"echo DONE-$(({number}+1000))\n")
        shown = read_until(f"DONE-{number + 1000}")
        got = [line[4:-1] for line in shown.replace("\r", "").split("\n")
               if line.startswith("ARG<") and line.endswith(">")]
        if got != expected:
            failures += 1
            print(f"case {number}: typed {typed!r}\n  got      {got}\n  expected {expected}")
    send("exit\n")
    os.waitpid(pid, 0)
    print(f"{len(cases) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)
finally:
    shutil.rmtree(work, ignore_errors=True)
