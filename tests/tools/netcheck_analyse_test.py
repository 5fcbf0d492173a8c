#!/usr/bin/env python3
"""The netcheck analyser against a made-up run whose figures are known: a
viewer that shows the other tank 200 ms late, a ping label 15 ms above the
proxy's round trip, and server and client logs with corrections of known
causes."""

import datetime
import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import netcheck_analyse as na  # noqa: E402

# Engine time 0 of each client, as seconds of the day.
START = {"a": 1000.0, "b": 1000.5}
DT = 0.02


def clock(day_seconds):
    h, rest = divmod(day_seconds, 3600)
    m, s = divmod(rest, 60)
    return f"{int(h):02d}:{int(m):02d}:{s:06.3f}"


def unix(day_seconds):
    midnight = datetime.datetime.combine(datetime.date.today(), datetime.time())
    return time.mktime(midnight.timetuple()) + day_seconds


def alpha_x(t):
    """Alpha's own path: along x at 4 units a second, through Bravo's spot at t = 5."""
    return -20.0 + 4.0 * t


def tank(name, local, x, z, queue=None):
    t = {"handle": 1 if name == "Alpha" else 2, "local": local, "active": True, "pos": [x, 0.0, z],
         "ammo": [8, 8], "name": name}
    if queue is not None:
        t["move_queue"] = queue
    return t


class AnalyserTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = os.path.join(self.tmp.name, "drive-x")
        os.mkdir(self.dir)
        sc = {"name": "drive-x", "rtt_ms": 0, "jitter_ms": 0, "bots": 0, "seconds": 60, "run_seconds": 20,
              "short": 0, "schedule": "-", "restart_at": "-", "clients": ["a", "b"]}
        self.sc = sc
        frames = int(20 / DT)
        with open(self.path("a.jsonl"), "w") as a, open(self.path("b.jsonl"), "w") as b:
            for i in range(1, frames):
                t = i * DT
                line = {"frame": i, "time": t, "dt": DT, "login_state": 10}
                a.write(json.dumps(dict(line, tanks=[tank("Alpha", True, alpha_x(t), 0.0, 2),
                                                     tank("Bravo", False, 0.0, 1.0)])) + "\n")
                # Bravo shows Alpha where Alpha was 200 ms of real time before.
                seen = t + START["b"] - START["a"] - 0.2
                b.write(json.dumps(dict(line, tanks=[tank("Bravo", True, 0.0, 1.0, 2),
                                                     tank("Alpha", False, alpha_x(seen), 0.0)])) + "\n")
        for c, name in (("a", "Alpha"), ("b", "Bravo")):
            log = [f"{clock(START[c] + 0.5)} I [login] join as {name} (stored user id)"]
            netem = []
            for k in range(1, 9):
                e = 2.0 * k
                log.append(f"{clock(START[c] + e)} D [login] ping echo after 0.020 s at {e:.3f}")
                netem.append(f"ping rtt 5.000 at {unix(START[c] + e - 0.004):.3f}")
            if c == "a":
                log.append(f"{clock(START[c] + 5.0)} D [movement] server corrected move 4.9; replaying 3")
                log.append(f"{clock(START[c] + 15.0)} D [movement] server corrected move 14.9; replaying 3")
            with open(self.path(c + ".log"), "w") as f:
                f.write("\n".join(sorted(log, key=lambda l: l[:12])) + "\n")
            with open(self.path("netem-" + c + ".log"), "w") as f:
                f.write("\n".join(netem) + "\n")
        with open(self.path("server.log"), "w") as f:
            f.write("00:16:45.000 D [match] match 1: move 4.9 of tank 1 corrected, 0.31 off\n"
                    "00:16:55.000 D [match] match 1: move 14.9 of tank 1 corrected, 0.2 off\n"
                    "00:16:56.000 D [match] match 1: move of tank 1 rejected: moves faster than real time\n"
                    "00:16:57.000 W [lobby] client 3: move before join\n")

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def figures(self):
        row = na.analyse(self.dir, self.sc)
        return {label: (value, met) for label, value, _, met in row.figures}, row.notes

    def test_figures_of_a_known_run(self):
        f, notes = self.figures()
        self.assertEqual(f["corr/min"], ("2.0", False))
        self.assertEqual(f["refused"], ("2", False))
        self.assertEqual(f["before-join"], ("1", False))
        # 200 ms at 4 units a second, then nothing once the delay is found.
        self.assertEqual(f["replay p95"][0], "0.80")
        self.assertEqual(f["shifted p95"], ("0.00@200ms", True))
        self.assertEqual(f["ping-rtt p95"], ("15.0", True))
        self.assertIn("corrections: server 2 (0.20 off in the median, 0.31 at most); client contact 1, other 1", notes)
        self.assertIn("rejected: moves faster than real time 1", notes)

    def test_a_missing_trace_fails_the_scenario(self):
        os.remove(self.path("b.jsonl"))
        f, notes = self.figures()
        self.assertEqual(f["trace b"], ("missing", False))
        self.assertFalse(f["shifted p95"][1])

    def test_a_crashed_client_or_clients_taken_for_one_fail_the_scenario(self):
        with open(self.path("server.log"), "a") as f:
            f.write("00:16:58.000 W [net] client 7 dropped: replaced by a new connection\n")
        with open(self.path("b.rc"), "w") as f:
            f.write("134\n")
        with open(self.path("b.out"), "w") as f:
            f.write("==1==ERROR: AddressSanitizer: heap-use-after-free\n")
        f, _ = self.figures()
        self.assertEqual(f["exit b"], ("134", False))
        self.assertEqual(f["sanitizer"], ("b.out", False))
        self.assertEqual(f["replaced"], ("1", False))

    def test_the_replay_s_hitches_are_counted_while_the_other_tank_drives(self):
        f, _ = self.figures()
        self.assertEqual(f["jerks/min"][0], "0.0")
        self.assertEqual(f["stall frames"][0], "0.0%")
        # Bravo's view stands still for three frames, then catches up.
        with open(self.path("b.jsonl")) as b:
            frozen = [json.loads(l) for l in b.read().splitlines()]
        for i in range(300, 303):
            frozen[i]["tanks"][1]["pos"] = frozen[299]["tanks"][1]["pos"]
        with open(self.path("b.jsonl"), "w") as b:
            b.write("\n".join(json.dumps(l) for l in frozen) + "\n")
        f, _ = self.figures()
        # One run of hitches (the three frames and the leap after them) in
        # the 19 s Bravo sees Alpha drive steadily: three frames of 950.
        self.assertEqual(f["jerks/min"][0], "3.1")
        self.assertEqual(f["stall frames"][0], "0.3%")

    def test_a_cut_off_last_line_is_skipped(self):
        with open(self.path("a.jsonl"), "a") as a:
            a.write('{"frame": 99999, "time": 30')
        f, _ = self.figures()
        self.assertEqual(f["shifted p95"], ("0.00@200ms", True))


class DuelTest(unittest.TestCase):
    """Alpha at (0, 0) fires three shells along x at Bravo, who stands at
    (10, 0): one straight at him (it stops where it meets his hull and the
    server lets it hit), one half a unit aside (it passes through him on
    Alpha's screen, and the server says no), one three units aside (no one
    sees it near him, and the server says it hit)."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = os.path.join(self.tmp.name, "duel-150ms")
        os.mkdir(self.dir)
        self.sc = {"name": "duel-150ms", "rtt_ms": 150, "jitter_ms": 45, "bots": 0, "seconds": 60, "run_seconds": 20,
                   "short": 0, "schedule": "-", "restart_at": "-", "clients": ["a", "b"], "duels": [["a", "b"]]}
        shells = {1: (0.0, 101), 2: (0.5, 102), 3: (3.0, 103)}  # shot: (z, handle)
        with open(self.path("a.jsonl"), "w") as a, open(self.path("b.jsonl"), "w") as b:
            for i in range(1, 200):
                t = i * DT
                line = {"frame": i, "time": t, "dt": DT, "login_state": 10}
                mine, seen = [], []
                for shot, (z, handle) in shells.items():
                    fired = 1.0 * shot
                    if t < fired:
                        continue
                    flown = 1.0 + 15.0 * (t - fired)
                    x = min(flown, 9.05 if z == 0 else 30.0)
                    if x >= 30.0 or (z == 0 and t > fired + 0.8):
                        continue
                    announced = t >= fired + 0.1
                    mine.append({"handle": handle if announced else 0, "pos": [x, 0.5, z], "active": True, "shot": shot})
                    if t >= fired + 0.1:
                        # Bravo sees it a little behind, to where the server ended it.
                        seen.append({"handle": handle, "pos": [min(flown - 1.0, 9.2 if z == 0 else 30.0), 0.5, z],
                                     "active": True})
                a.write(json.dumps(dict(line, tanks=[tank("Alpha", True, 0.0, 0.0), tank("Bravo", False, 10.0, 0.0)],
                                        bullets=mine)) + "\n")
                b.write(json.dumps(dict(line, tanks=[tank("Bravo", True, 10.0, 0.0), tank("Alpha", False, 0.0, 0.0)],
                                        bullets=seen)) + "\n")
        for c, name in (("a", "Alpha"), ("b", "Bravo")):
            with open(self.path(c + ".log"), "w") as f:
                f.write(f"{clock(START[c] + 0.5)} I [login] join as {name} (stored user id)\n")
        with open(self.path("server.log"), "w") as f:
            f.write("00:16:40.000 I [match] match 1: Alpha joined as tank 1\n"
                    "00:16:40.500 I [match] match 1: Bravo joined as tank 2\n"
                    "00:16:42.000 D [match] match 1: shell 101 of tank 1 hit tank 2\n"
                    "00:16:44.000 D [match] match 1: shell 103 of tank 1 hit tank 2\n")

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_shells_are_judged_as_both_players_saw_them(self):
        row = na.analyse(self.dir, self.sc)
        f = {label: (value, met) for label, value, _, met in row.figures}
        self.assertEqual(f["through, missed"], ("50.0% (1/2)", False))
        self.assertEqual(f["hits unseen"], ("50.0% (1/2)", False))
        self.assertEqual(f["hits target unseen"], ("50.0% (1/2)", False))
        self.assertNotIn("own shell p50/p95", f)  # the ammunition row never changed: no tap to time from


if __name__ == "__main__":
    unittest.main()
