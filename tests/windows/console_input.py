#!/usr/bin/env python3
"""The program on a console, as a user typing into it: Wine gives a program whose standard input is a
terminal a Windows console, so the console's waiting test runs. A line being typed (keys pressed, no Enter
yet) must not stop the search, which goes on printing its reports; the line counts once Enter comes.
Every wait has a deadline.
Usage: console_input.py RUN_SH PROGRAM.exe"""
import os
import pty
import re
import select
import sys
import time

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


class Console:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(argv[0], argv)
        self.seen = b""

    def type(self, text):
        os.write(self.fd, text.encode())

    def read_for(self, seconds):
        """Everything the console shows within the time, escape sequences removed."""
        got = b""
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, end - time.time()))
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        return ESCAPES.sub(b"", got)

    def wait_for(self, word, seconds):
        end = time.time() + seconds
        while time.time() < end:
            self.seen += self.read_for(min(0.2, end - time.time()))
            at = self.seen.find(word)
            if at >= 0:
                self.seen = self.seen[at + len(word):]
                return True
        return False

    def exit_status(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            self.read_for(0.1)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, 9)
        return None


def main():
    console = Console(sys.argv[1:3])
    faults = []

    def expect(word, seconds, what):
        if not console.wait_for(word, seconds):
            faults.append(what)

    # Keys typed before the console is set up are lost: wait for the banner first.
    expect(b"Zephalin", 30, "no banner")
    console.read_for(1)
    console.type("uci\r")
    expect(b"uciok", 10, "no uciok")
    console.type("go infinite\r")
    expect(b"depth", 10, "no search report")  # the console draws some spaces as cursor moves
    console.type("isr")  # a line still being typed
    console.seen = b""
    # The once-a-second time report goes on: the search did not stop in a read.
    expect(b"nodes", 5, "the search stopped while a line was being typed")
    console.type("eady\r")
    expect(b"readyok", 5, "no readyok once Enter was pressed")
    console.type("stop\r")
    expect(b"bestmove", 5, "no bestmove after stop")
    console.type("quit\r")
    status = console.exit_status(10)
    if status != 0:
        faults.append(f"exit status {status} after quit")
    name = os.path.basename(sys.argv[2])
    if faults:
        print(f"{name} on a console: " + "; ".join(faults), file=sys.stderr)
        return 1
    print(f"{name} on a console: a half-typed line leaves the search running; Enter, stop and quit act")
    return 0


if __name__ == "__main__":
    sys.exit(main())
