#!/usr/bin/env python3
"""The page server of `mp3host gui` without a browser: against another account of the machine (connections that
never finish their request, or too many of them, leave the page's own requests answered), and where no browser
can be opened."""
import argparse
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

ARGS = None
NEIGHBOUR = "mp3host-neighbour"
WAIT_SECONDS = 30
HEADER_DEADLINE_SECONDS = 5  # the server's
MOST_PER_PEER = 32  # the server's

# Run as the neighbour: opens connections to the port, sends each the start of a request, then one byte every
# `interval` seconds; prints "ready" with how many were taken, and at the end, for each connection, after how
# many seconds the server closed it (null: still open).
NEIGHBOUR_CLIENT = r"""
import json, socket, sys, time
port, count, interval, duration = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
start = time.monotonic()
connections = []
for _ in range(count):
    c = socket.create_connection(("127.0.0.1", port))
    c.sendall(b"GET / HTTP/1.1\r\n")
    c.setblocking(False)
    connections.append(c)
closed = [None] * count
def poll():
    for i, c in enumerate(connections):
        if closed[i] is None:
            try:
                while closed[i] is None:
                    if c.recv(4096) == b"":
                        closed[i] = time.monotonic() - start
            except BlockingIOError:
                pass
            except OSError:
                closed[i] = time.monotonic() - start
time.sleep(0.3)
poll()
print("ready", sum(1 for t in closed if t is None), flush=True)
next_byte = time.monotonic() + interval
while time.monotonic() - start < duration:
    time.sleep(0.05)
    poll()
    if time.monotonic() >= next_byte:
        next_byte += interval
        for i, c in enumerate(connections):
            if closed[i] is None:
                try:
                    c.send(b"X")
                except OSError:
                    closed[i] = time.monotonic() - start
print(json.dumps(closed), flush=True)
"""


def neighbour_python():
    # The neighbour cannot read root's own Python installations.
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


class NeighbourTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not hasattr(os, "geteuid") or os.geteuid() != 0:
            raise unittest.SkipTest("another account is needed: run as root to make one")
        try:
            pwd.getpwnam(NEIGHBOUR)
        except KeyError:
            made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                   NEIGHBOUR], capture_output=True, text=True)
            if made.returncode != 0:
                raise unittest.SkipTest("no account for the neighbour: " + made.stderr.strip())
        cls.neighbour = pwd.getpwnam(NEIGHBOUR)
        cls.work = tempfile.mkdtemp(prefix="mp3host-server-test-")
        cls.server = subprocess.Popen([ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port", "0"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                      env=dict(os.environ, TMPDIR=cls.work))
        cls.url = cls.server.stdout.readline().strip()
        if not cls.url:
            cls.server.kill()
            raise RuntimeError("mp3host gui printed no address: " + cls.server.stderr.read())
        parts = urllib.parse.urlsplit(cls.url)
        cls.port = parts.port
        cls.state = "http://127.0.0.1:%d/api/state?%s" % (cls.port, parts.query)

    @classmethod
    def tearDownClass(cls):
        cls.server.send_signal(signal.SIGTERM)
        status = cls.server.wait(timeout=WAIT_SECONDS)
        cls.server.stdout.close()
        cls.server.stderr.close()
        shutil.rmtree(cls.work, ignore_errors=True)
        if status != 128 + signal.SIGTERM:
            raise AssertionError("mp3host gui ended with status %d" % status)

    def start_neighbour(self, count, interval, duration):
        """The neighbour's connections, held once this returns, and how many the server took."""
        client = subprocess.Popen(
            ["setpriv", "--reuid=%d" % self.neighbour.pw_uid, "--regid=%d" % self.neighbour.pw_gid,
             "--clear-groups", neighbour_python(), "-c", NEIGHBOUR_CLIENT, str(self.port), str(count),
             str(interval), str(duration)],
            stdout=subprocess.PIPE, text=True, cwd="/")
        ready = client.stdout.readline().split()
        self.assertEqual(ready[:1], ["ready"], "the neighbour's connections are open")
        return client, int(ready[1])

    def neighbours_report(self, client):
        closed = json.loads(client.stdout.readline())
        self.assertEqual(client.wait(timeout=WAIT_SECONDS), 0)
        client.stdout.close()
        return closed

    def assert_page_answered(self, what):
        # The bound is generous: a held worker pool made the page wait 18 s.
        for _ in range(5):
            started = time.monotonic()
            with urllib.request.urlopen(self.state, timeout=WAIT_SECONDS) as answer:
                self.assertIn(b'"files"', answer.read())
            self.assertLess(time.monotonic() - started, 1.0, "the page is answered within a second " + what)

    def test_requests_that_never_end_hold_no_worker_and_are_closed_at_the_header_deadline(self):
        # One byte every 2 s: a deadline for each read alone never ends such a request.
        client, taken = self.start_neighbour(20, 2.0, HEADER_DEADLINE_SECONDS + 5)
        self.assertEqual(taken, 20)
        self.assert_page_answered("while 20 slow connections are held")
        closed = self.neighbours_report(client)
        self.assertNotIn(None, closed, "every slow connection is closed")
        self.assertLess(max(closed), HEADER_DEADLINE_SECONDS + 2, "closed at the header's deadline")

    def test_a_peer_holds_a_share_of_the_connections_and_the_page_still_gets_in(self):
        client, taken = self.start_neighbour(4 * MOST_PER_PEER, 1.0, 3)
        self.assertEqual(taken, MOST_PER_PEER, "the rest are closed at once")
        self.assert_page_answered("while another account holds all it may")
        self.neighbours_report(client)


class NoBrowserTest(unittest.TestCase):
    def test_a_browser_that_cannot_be_opened_is_told_with_the_address(self):
        cases = [
            ("no xdg-open", None, "cannot start xdg-open: No such file or directory"),
            ("xdg-open finds no browser", "#!/bin/sh\nexit 3\n",
             "xdg-open found no browser to open (it ended with status 3)"),
        ]
        for what, opener, reason in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as work:
                tools = os.path.join(work, "bin")
                os.mkdir(tools)
                if opener:
                    with open(os.path.join(tools, "xdg-open"), "w") as script:
                        script.write(opener)
                    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
                server = subprocess.Popen([ARGS.mp3host, "--module", ARGS.module, "gui", "--port", "0"],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                          env=dict(os.environ, TMPDIR=work, PATH=tools))
                try:
                    url = server.stdout.readline().strip()
                    self.assertTrue(url.startswith("http://127.0.0.1:"), url)
                    self.assertIn("serving the page", server.stderr.readline())
                    self.assertEqual(server.stderr.readline(),
                                     "mp3host: %s; open this address in a browser: %s\n" % (reason, url))
                    # It goes on serving.
                    with urllib.request.urlopen(url.replace("/?", "/api/state?"), timeout=WAIT_SECONDS) as answer:
                        self.assertIn(b'"files"', answer.read())
                finally:
                    server.send_signal(signal.SIGTERM)
                    self.assertEqual(server.wait(timeout=WAIT_SECONDS), 128 + signal.SIGTERM)
                    server.stdout.close()
                    server.stderr.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--mp3host", required=True)
    parser.add_argument("--module", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
