#!/usr/bin/env python3
"""Runs a command as a terminal's foreground job and signals it as a user would.

Usage: terminal_job.py READY ACTION OUTPUT -- COMMAND [ARG...]

A new pseudo-terminal is the controlling terminal of a new session, whose
leader stands for the login shell: it starts COMMAND as a job (a process
group of its own, the terminal's foreground group), waits for it, and, like
bash, passes a hang-up on to it. Once the file READY is there (the command
says it is under way), ACTION:
  ctrl-c    the terminal's interrupt character: the kernel sends SIGINT to the
            foreground group
  hang-up   the terminal closes: the kernel sends SIGHUP to the foreground group
            and the session leader, which sends SIGHUP to its job
  term      SIGTERM to the command alone (its process, not its group)
The terminal's output goes to OUTPUT. Exits with the command's status (128+N
for signal N), 124 where READY does not come or the job does not end within
the hang guard.
"""
import os
import pty
import select
import signal
import sys
import time

HANG_GUARD_S = 60


def leader(slave, argv):
    """The session leader: a login shell that runs one job."""
    os.setsid()
    import fcntl
    import termios

    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        # Taking the terminal from a background group needs SIGTTOU held off.
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(slave, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.closerange(3, 256)
        os.execvp(argv[0], argv)
    try:
        os.setpgid(job, job)
    except OSError:
        pass  # the job made its group itself already
    # bash on a hang-up: the jobs get it too.
    signal.signal(signal.SIGHUP, lambda *_: os.killpg(job, signal.SIGHUP))
    while True:
        try:
            _, status = os.waitpid(job, 0)
            break
        except InterruptedError:
            continue
    if os.WIFSIGNALED(status):
        os._exit(128 + os.WTERMSIG(status))
    os._exit(os.WEXITSTATUS(status))


def main():
    if len(sys.argv) < 6 or sys.argv[4] != "--":
        sys.exit(__doc__)
    ready, action, output, argv = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[5:]
    if action not in ("ctrl-c", "hang-up", "term"):
        sys.exit(f"terminal_job: no such action: {action}")
    master, slave = pty.openpty()
    shell = os.fork()
    if shell == 0:
        os.close(master)
        leader(slave, argv)
    os.close(slave)
    deadline = time.monotonic() + HANG_GUARD_S
    acted = False
    job = None
    with open(output, "wb") as out:
        while True:
            done, status = os.waitpid(shell, os.WNOHANG)
            if done:
                break
            if time.monotonic() > deadline:
                out.write(b"\nterminal_job: hang guard ran out\n")
                for group in (job, shell):
                    try:
                        os.killpg(group, signal.SIGKILL)
                    except (OSError, TypeError):
                        pass
                os.waitpid(shell, 0)
                return 124
            if not acted and os.path.exists(ready):
                acted = True
                job = os.tcgetpgrp(master)
                if action == "ctrl-c":
                    os.write(master, b"\x03")
                elif action == "term":
                    os.kill(job, signal.SIGTERM)  # the job's first process: the command
                else:
                    os.close(master)
                    master = -1
            if master >= 0:
                r, _, _ = select.select([master], [], [], 0.05)
                if r:
                    try:
                        out.write(os.read(master, 4096))
                    except OSError:  # the job's side closed
                        os.close(master)
                        master = -1
            else:
                time.sleep(0.05)
    if not acted:
        return 124
    return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main())
