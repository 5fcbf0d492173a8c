#!/usr/bin/env python3
"""Reads what scripts/netcheck leaves and prints one table, each figure beside
its goal. Exits 1 when a goal is missed, 2 when the folder holds no run.

Usage: netcheck_analyse.py DIR

DIR holds a folder a scenario: scenario.json (written by the runner), the
server's log (server.log, and server2.log after a restart), each client's
log, trace (NAME.log, NAME.jsonl) and proxy output (netem-NAME.log).
"""

import bisect
import json
import math
import os
import re
import sys
import time

TANK_CONTACT = 1.6       # two hulls of radius 0.75 touch at 1.5
CONTACT_NEAR = 2.0       # a correction this close to another tank is put down to contact
FRAME_MS = 17.0          # one frame at 60 a second
SERVER_TICK = 0.04       # the server replicates once a tick
DRIVE_SPEED = 4.0        # units a second
JERKS_PER_MIN = 3.0      # remote replay, while the other tank drives steadily
STALL_SHARE = 0.03
CONTACT = 0.97           # a shell meets a tank at 0.95 (hull and shell), a little more for the trace's rounding
PASS_REACH = 0.75        # a shell whose centre passed this near a tank's (its hull) passed through it
SEEN_NEAR = 1.3          # a hit whose shell never came this near the tank on a screen was not seen there
# Duels: shells through the target on the shooter's screen that missed, hits
# the shooter never saw near the target, hits the target never saw near itself.
DUEL_GOALS = {"duel-150ms": (0.03, 0.03, 0.15), "duel-300ms": (0.05, 0.05, 0.34)}
DISPLAY_150_MS = 293     # the display delay at 150 ms before the replay drained only lasting lag, + 20

CLOCK = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) ")


def day_seconds(line):
    m = CLOCK.match(line)
    return int(m[1]) * 3600 + int(m[2]) * 60 + float(m[3]) if m else None


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def read_trace(path):
    lines = []
    for raw in read_lines(path):
        try:
            j = json.loads(raw)
        except ValueError:
            continue  # a run killed mid-line
        if isinstance(j, dict):
            lines.append(j)
    return lines


def percentile(values, q):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, max(0, math.ceil(q / 100 * len(v)) - 1))]


def median(values):
    return percentile(values, 50)


class Client:
    """One headless client's log and trace."""

    def __init__(self, folder, name):
        self.name = name
        self.log = read_lines(os.path.join(folder, name + ".log"))
        self.trace = read_trace(os.path.join(folder, name + ".jsonl"))
        self.netem = read_lines(os.path.join(folder, "netem-" + name + ".log"))
        # Engine time to time of day: each echo line carries both.
        self.echoes = []  # (engine time, shown seconds, time of day)
        offsets = []
        for line in self.log:
            m = re.search(r"ping echo after ([0-9.]+) s at ([0-9.]+)", line)
            w = day_seconds(line)
            if m and w is not None:
                self.echoes.append((float(m[2]), float(m[1]), w))
                offsets.append(w - float(m[2]))
        self.offset = median(offsets)
        self.nickname = None
        for line in self.log:
            m = re.search(r"join as (\S+)", line)
            if m:
                self.nickname = m[1]
        self.joins = sum(1 for line in self.log if "join as " in line)

    def local(self, line):
        for t in line.get("tanks") or []:
            if t.get("local"):
                return t
        return None

    def path(self):
        """The local tank's (time, x, z) while it is in the world."""
        out = []
        for line in self.trace:
            me = self.local(line)
            if me and me.get("active"):
                out.append((line["time"], me["pos"][0], me["pos"][2]))
        return out


def at_time(path, times, t):
    """The path's (x, z) at t, linearly between samples; None outside it."""
    i = bisect.bisect_left(times, t)
    if i == 0 or i >= len(times):
        return None
    (t0, x0, z0), (t1, x1, z1) = path[i - 1], path[i]
    if t1 - t0 > 0.25 or math.hypot(x1 - x0, z1 - z0) > 2.0:
        return None  # a gap or a jump (revive, reconnect)
    f = (t - t0) / (t1 - t0) if t1 > t0 else 0.0
    return x0 + f * (x1 - x0), z0 + f * (z1 - z0)


def replay_error(viewer, driver):
    """How far the viewer shows the driver's tank from where the driver had it:
    p95 at the same time, and the least p95 over display delays 0..600 ms."""
    if viewer.offset is None or driver.offset is None or not driver.nickname:
        return None
    path = driver.path()
    times = [p[0] for p in path]
    shown = []  # (time of day, x, z)
    for line in viewer.trace:
        for t in line.get("tanks") or []:
            if not t.get("local") and t.get("active") and t.get("name") == driver.nickname:
                shown.append((line["time"] + viewer.offset, t["pos"][0], t["pos"][2]))
    if len(shown) < 50 or len(path) < 50:
        return None

    def p95(shift):
        errors = []
        for w, x, z in shown:
            p = at_time(path, times, w - shift - driver.offset)
            if p:
                errors.append(math.hypot(x - p[0], z - p[1]))
        return percentile(errors, 95) if len(errors) > 0.5 * len(shown) else None

    same = p95(0.0)
    best, best_shift = None, 0.0
    for ms in range(0, 601, 5):
        e = p95(ms / 1000.0)
        if e is not None and (best is None or e < best):
            best, best_shift = e, ms / 1000.0
    return same, best, best_shift


def speed_at(path, times, t, half=0.05):
    """The path's ground speed over [t - half, t + half]; None outside it or across a jump."""
    a, b = at_time(path, times, t - half), at_time(path, times, t + half)
    if a is None or b is None:
        return None
    return math.hypot(b[0] - a[0], b[1] - a[1]) / (2 * half)


def replay_smoothness(viewer, driver, shift):
    """How steadily the viewer shows the driver's tank while it drives, over
    the frames in which the driver, `shift` seconds before, drove steadily
    (no start, stop or push within 0.15 s): jerks a minute (runs of frames
    in which the shown tank moved at under half or over one and a half times
    its driving speed: a hitch, a leap, a hurry) and the share of frames in
    which the shown tank stood still (under a quarter of its speed)."""
    if viewer.offset is None or driver.offset is None or not driver.nickname:
        return None
    path = driver.path()
    times = [p[0] for p in path]
    shown = []  # (engine time, x, z)
    for line in viewer.trace:
        for t in line.get("tanks") or []:
            if not t.get("local") and t.get("active") and t.get("name") == driver.nickname:
                shown.append((line["time"], t["pos"][0], t["pos"][2]))
                break
    jerks = stalls = frames = 0
    seconds = 0.0
    in_jerk = False
    for (t0, x0, z0), (t1, x1, z1) in zip(shown, shown[1:]):
        dt = t1 - t0
        w = t1 + viewer.offset - shift - driver.offset
        if not 0.0 < dt < 0.1 or any(s is None or abs(s - DRIVE_SPEED) > 0.5
                                     for s in (speed_at(path, times, w + k * 0.05) for k in range(-3, 4))):
            in_jerk = False
            continue
        frames += 1
        seconds += dt
        v = math.hypot(x1 - x0, z1 - z0) / dt
        if v < 0.25 * DRIVE_SPEED:
            stalls += 1
        off = abs(v - DRIVE_SPEED) > 0.5 * DRIVE_SPEED
        if off and not in_jerk:
            jerks += 1
        in_jerk = off
    if frames < 100:
        return None
    return jerks / (seconds / 60.0), stalls / frames, seconds


def contact_seconds(client):
    total = 0.0
    for line in client.trace:
        me = client.local(line)
        if not me or not me.get("active"):
            continue
        for t in line.get("tanks") or []:
            if t is me or t.get("local") or not t.get("active"):
                continue
            if math.hypot(t["pos"][0] - me["pos"][0], t["pos"][2] - me["pos"][2]) <= TANK_CONTACT:
                total += line.get("dt", 0.0)
                break
    return total


def correction_reasons(client, stall_windows):
    """Each of the client's "server corrected" lines, put down to a cause by
    what the trace shows at that moment."""
    reasons = {}
    times = [line["time"] for line in client.trace]
    for line in client.log:
        if "server corrected move" not in line or client.offset is None:
            continue
        w = day_seconds(line)
        t = w - client.offset
        i = min(bisect.bisect_left(times, t), len(times) - 1) if times else -1
        why = "other"
        if any(a <= t <= b for a, b in stall_windows):
            why = "stall"
        elif i >= 0:
            me = client.local(client.trace[i])
            for o in (client.trace[i].get("tanks") or []) if me else []:
                if o is not me and not o.get("local") and o.get("active") and \
                        math.hypot(o["pos"][0] - me["pos"][0], o["pos"][2] - me["pos"][2]) <= CONTACT_NEAR:
                    why = "contact"
                    break
            else:
                if me and not me.get("active"):
                    why = "dead"
        reasons[why] = reasons.get(why, 0) + 1
    return reasons


def ping_error(client):
    """Ping shown minus the socket's round trip, ms, each echo against the
    proxy's echo that went out just before it reached the client."""
    sent = []  # time of day the proxy sent each echo, round trip ms
    for line in client.netem:
        m = re.match(r"ping rtt ([0-9.]+) at ([0-9.]+)", line)
        if m:
            lt = time.localtime(float(m[2]))
            frac = float(m[2]) % 1.0
            sent.append((lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + frac, float(m[1])))
    sent.sort()
    at = [s[0] for s in sent]
    diffs = []
    for _, shown, w in client.echoes:
        # The echo line is written after the bytes came in: the proxy's send
        # is at most a frame or two before it.
        i = bisect.bisect_right(at, w + 0.002) - 1
        if i >= 0 and w - at[i] < 0.1:
            diffs.append(shown * 1000.0 - sent[i][1])
    return diffs


def stall_recovery(client, stall_at):
    """The move queue's peak after a stall (moves, and seconds of moves) and
    the seconds from the peak until it is back to its usual length."""
    series = []
    for line in client.trace:
        me = client.local(line)
        if me and "move_queue" in me:
            series.append((line["time"], me["move_queue"], line.get("dt", 0.02)))
    before = [q for t, q, _ in series if t < stall_at - 0.5]
    if not before:
        return None
    usual = median(before)
    after = [(t, q, dt) for t, q, dt in series if t >= stall_at]
    if not after:
        return None
    peak_t, peak_q, _ = max(after, key=lambda s: s[1])
    frame = median([dt for _, _, dt in series]) or 0.02
    back = next((t for t, q, _ in after if t > peak_t and q <= usual + 2), None)
    return peak_q, peak_q * frame, (back - peak_t) if back is not None else None


def remote_lag(viewer, driver, stall_at):
    """The driver's moves the viewer had queued for replay: the peak after
    the stall (seconds) and the seconds from the peak until the queue is back
    within a server tick of its usual length (None: it never was)."""
    series = []
    for line in viewer.trace:
        for t in line.get("tanks") or []:
            if not t.get("local") and t.get("name") == driver.nickname and "replay_queued" in t:
                series.append((line["time"], t["replay_queued"]))
    usual = median([q for t, q in series if stall_at - 5.0 < t < stall_at - 0.5])
    after = [(t, q) for t, q in series if t >= stall_at]
    if usual is None or not after:
        return None
    peak_t, peak = max(after, key=lambda s: s[1])
    back = next((t for t, q in after if t > peak_t and q <= usual + SERVER_TICK), None)
    return peak, (back - peak_t) if back is not None else None


def own_shells(client):
    """Each own shot this client showed, from the trace: {shot: [(line index,
    time, x, z, handle)]}; the handle is 0 until the server's bullet takes
    the shell over."""
    shots = {}
    for i, line in enumerate(client.trace):
        for b in line.get("bullets") or []:
            if "shot" in b:
                shots.setdefault(b["shot"], []).append((i, line["time"], b["pos"][0], b["pos"][2], b["handle"]))
    # A shell the server announced and ended within one frame has its handle
    # only in the log.
    for line in client.log:
        m = re.search(r"own shot (\d+) is bullet (\d+)", line)
        if m and int(m[1]) in shots:
            track = shots[int(m[1])]
            if all(s[4] == 0 for s in track):
                i, t, x, z, _ = track[-1]
                track.append((i, t, x, z, int(m[2])))
    return shots


def own_shell_delays(client):
    """Milliseconds from a shell spent on screen to the player's own shell
    shown beside the tank, and from there to the server's bullet taking it
    over."""
    shots = own_shells(client)
    first = sorted((v[0][0], k) for k, v in shots.items())  # (line index, shot) of each shell's first frame
    shown, handover = [], []
    pending = []
    last_ammo = None
    nxt = 0
    for i, line in enumerate(client.trace):
        t = line["time"]
        me = client.local(line)
        ammo = me["ammo"][0] if me and me.get("ammo") else None
        if me and me.get("active") and last_ammo is not None and ammo is not None and ammo < last_ammo:
            pending.append(t)
        last_ammo = ammo
        while nxt < len(first) and first[nxt][0] <= i:
            track = shots[first[nxt][1]]
            nxt += 1
            _, t0, x, z, _ = track[0]
            if pending and me and math.hypot(x - me["pos"][0], z - me["pos"][2]) < 3.0:
                shown.append((t0 - pending.pop(0)) * 1000.0)
            announced = next((s[1] for s in track if s[4] != 0), None)
            if announced is not None:
                handover.append((announced - t0) * 1000.0)
        pending = [p for p in pending if t - p < 2.0]  # a shell spent that never showed
    return shown, handover


def segment_miss(r0, r1):
    """The least distance from the origin to the segment r0..r1 (2-D)."""
    dx, dz = r1[0] - r0[0], r1[1] - r0[1]
    length2 = dx * dx + dz * dz
    f = 0.0 if length2 <= 0 else max(0.0, min(1.0, -(r0[0] * dx + r0[1] * dz) / length2))
    return math.hypot(r0[0] + f * dx, r0[1] + f * dz)


def closest_approach(shell, other):
    """The least distance between a shell's track and a tank's, both {line
    index: (x, z)}, moving straight between the frames both are shown in."""
    best = None
    frames = sorted(set(shell) & set(other))
    for a, b in zip(frames, frames[1:] + frames[-1:]):
        if b - a > 2:
            b = a
        r0 = (shell[a][0] - other[a][0], shell[a][1] - other[a][1])
        r1 = (shell[b][0] - other[b][0], shell[b][1] - other[b][1])
        d = segment_miss(r0, r1)
        best = d if best is None else min(best, d)
    return best


def through_distance(shell, other):
    """How near a tank's centre a shell passed on screen. A shell the
    shooter sees meet the tank stops there (and waits for the server): how
    near the centre the straight line it came along, relative to the tank,
    would have taken it."""
    frames = sorted(set(shell) & set(other))
    prev = None
    for i in frames:
        r = (shell[i][0] - other[i][0], shell[i][1] - other[i][1])
        if math.hypot(*r) <= CONTACT:
            if prev is not None and prev[0] == i - 1:
                u = (r[0] - prev[1][0], r[1] - prev[1][1])
                length = math.hypot(*u)
                if length > 1e-6:
                    return abs(r[0] * u[1] - r[1] * u[0]) / length
            return math.hypot(*r)
        prev = (i, r)
    return closest_approach(shell, other)


def tank_track(client, nickname=None):
    """{line index: (x, z)} of the tank shown with `nickname`, or of the local
    tank without one, while it is in the world."""
    out = {}
    for i, line in enumerate(client.trace):
        for t in line.get("tanks") or []:
            if not t.get("active"):
                continue
            if (nickname is None and t.get("local")) or (nickname is not None and not t.get("local") and t.get("name") == nickname):
                out[i] = (t["pos"][0], t["pos"][2])
                break
    return out


def server_tanks(folder):
    """Tank handle to nickname, from the server's join lines."""
    names = {}
    for log in ("server.log", "server2.log"):
        for line in read_lines(os.path.join(folder, log)):
            m = re.search(r"match \d+: (.*) (?:joined as|is back on) tank (\d+)$", line)
            if m:
                names[int(m[2])] = m[1]
    return names


def server_hits(folder):
    """(shell, shooter, target) handles of every shell that hit a tank."""
    hits = []
    for log in ("server.log", "server2.log"):
        for line in read_lines(os.path.join(folder, log)):
            m = re.search(r"shell (\d+) of tank (\d+) hit tank (\d+)", line)
            if m:
                hits.append((int(m[1]), int(m[2]), int(m[3])))
    return hits


def duel_figures(folder, shooter, target):
    """A shooter's shells at its target, as both saw them: how many passed
    through the target on the shooter's screen, how many of those missed,
    the hits, and how many the shooter, and the target, never saw within
    SEEN_NEAR units of the target."""
    names = server_tanks(folder)
    hits = {s for s, o, t in server_hits(folder) if names.get(o) == shooter.nickname and names.get(t) == target.nickname}
    drawn = tank_track(shooter, target.nickname)
    passed = missed = 0
    seen = {}  # handle: closest approach on the shooter's screen
    for track in own_shells(shooter).values():
        shell = {i: (x, z) for i, _, x, z, _ in track}
        handle = next((h for *_, h in track if h != 0), 0)
        d = closest_approach(shell, drawn)
        if d is None:
            continue
        if handle:
            seen[handle] = d
        if through_distance(shell, drawn) <= PASS_REACH:
            passed += 1
            missed += handle not in hits
    unseen = sum(1 for h in hits if seen.get(h) is None or seen[h] > SEEN_NEAR)
    me = tank_track(target)
    remote = {}
    for i, line in enumerate(target.trace):
        for b in line.get("bullets") or []:
            if b["handle"] in hits:
                remote.setdefault(b["handle"], {})[i] = (b["pos"][0], b["pos"][2])
    target_unseen = 0
    for h in hits:
        d = closest_approach(remote.get(h, {}), me) if h in remote else None
        target_unseen += d is None or d > SEEN_NEAR
    return {"passed": passed, "missed": missed, "hits": len(hits), "unseen": unseen, "target_unseen": target_unseen}


def add_duels(row, name, short, folder, duels, clients):
    by_name = {c.name: c for c in clients}
    total = {"passed": 0, "missed": 0, "hits": 0, "unseen": 0, "target_unseen": 0}
    for s, t in duels:
        if s in by_name and t in by_name and by_name[s].nickname and by_name[t].nickname:
            for k, v in duel_figures(folder, by_name[s], by_name[t]).items():
                total[k] += v
    goals = None if short else DUEL_GOALS.get(name)

    def share(part, whole, label, limit):
        value = part / whole if whole else None
        text = "-" if value is None else f"{value * 100:.1f}% ({part}/{whole})"
        if limit is None:
            row.add(label, text)
        else:
            row.add(label, text, f"<={limit * 100:g}%", value is not None and value <= limit)

    share(total["missed"], total["passed"], "through, missed", goals and goals[0])
    share(total["unseen"], total["hits"], "hits unseen", goals and goals[1])
    share(total["target_unseen"], total["hits"], "hits target unseen", goals and goals[2])
    if total["passed"] < (5 if short else 20) or total["hits"] < (3 if short else 15):
        row.notes.append(f"few shells to judge by: {total['passed']} through the target, {total['hits']} hits")


def relogin_seconds(client):
    opened = next((line["time"] for line in client.trace if (line.get("hud") or {}).get("relogin")), None)
    if opened is None:
        return None
    last = [e for e, _, _ in client.echoes if e <= opened]
    return opened - last[-1] if last else None


def server_counts(folder):
    counts = {"corrected": 0, "off": [], "rejected": {}, "before_join": 0, "replaced": 0}
    for name in ("server.log", "server2.log"):
        for line in read_lines(os.path.join(folder, name)):
            m = re.search(r" corrected, ([0-9.eE+-]+|nan|inf) off", line)
            if m:
                counts["corrected"] += 1
                counts["off"].append(float(m[1]))
            m = re.search(r"rejected: (.*)$", line)
            if m:
                counts["rejected"][m[1]] = counts["rejected"].get(m[1], 0) + 1
            if "move before join" in line:
                counts["before_join"] += 1
            if "replaced by a new connection" in line:
                counts["replaced"] += 1
    return counts


def fmt(v, spec=".1f"):
    return "-" if v is None else format(v, spec)


class Row:
    def __init__(self, name):
        self.name = name
        self.figures = []  # (label, value text, goal text, met or None)
        self.notes = []

    def add(self, label, value, goal=None, met=None):
        self.figures.append((label, value, goal or "", met))


def add_smoothness(row, name, short, pairs):
    """Jerks a minute and stall frames of the remote replay, each viewer
    showing each driver at that pair's display delay."""
    seen = [s for v, d, shift in pairs for s in [replay_smoothness(v, d, shift)] if s]
    if not seen:
        return
    seconds = sum(s[2] for s in seen)
    jerks = sum(s[0] * s[2] for s in seen) / seconds
    stalled = sum(s[1] * s[2] for s in seen) / seconds
    # Pushing tanks (contact) are anything but steady: their figures are for reading.
    # A short duel (a weaving target, a few seconds, often under a sanitizer)
    # has too few turns to judge by: its figures are for reading too.
    kinds = ("drive-",) if short else ("drive-", "duel-")
    goals = name.startswith(kinds) and name.endswith(("-0ms", "-150ms"))
    jl, sl = (JERKS_PER_MIN, STALL_SHARE) if not short else (30.0, 0.2)
    row.add("jerks/min", f"{jerks:.1f}", f"<={jl:g}" if goals else "", (jerks <= jl) if goals else None)
    row.add("stall frames", f"{stalled * 100:.1f}%", f"<={sl * 100:g}%" if goals else "",
            (stalled <= sl) if goals else None)


def analyse(folder, sc):
    short = bool(sc.get("short"))
    name = sc["name"]
    seconds = float(sc["seconds"])
    clients = [Client(folder, c) for c in sc["clients"]]
    row = Row(name)
    srv = server_counts(folder)
    minutes = seconds / 60.0
    per_min = srv["corrected"] / minutes
    contact = name.startswith("contact") or name.startswith("bots")
    stall_windows = []
    stall_at = None
    if sc.get("schedule") == "stall":
        for line in read_lines(os.path.join(os.path.dirname(folder), "stall.txt")):
            m = re.match(r"at (\S+) stall \S+ (\S+)", line)
            if m:
                stall_at = float(m[1])
                # Proxy time runs a little ahead of the client's engine time.
                stall_windows.append((stall_at - 1.0, stall_at + float(m[2]) + 2.0))

    # Corrections a minute, all players together.
    if name.startswith("stall"):
        goal, limit = ("0", 0.0) if not short else ("<=10", 10.0)
    elif contact:
        goal, limit = ("<=1", 1.0) if not short else ("-", None)
    else:
        goal, limit = ("<=1", 1.0) if not short else ("<=10", 10.0)
    row.add("corr/min", fmt(per_min), goal, None if limit is None else per_min <= limit)
    reasons = {}
    for c in clients:
        for k, v in correction_reasons(c, stall_windows).items():
            reasons[k] = reasons.get(k, 0) + v
    if srv["corrected"] or reasons:
        off = ""
        if srv["off"]:
            off = f" ({median(srv['off']):.2f} off in the median, {max(srv['off']):.2f} at most)"
        row.notes.append("corrections: server " + str(srv["corrected"]) + off + "; client " +
                         (", ".join(f"{k} {v}" for k, v in sorted(reasons.items())) or "none"))

    refused = sum(srv["rejected"].values()) + srv["before_join"]
    row.add("refused", str(refused), "0", refused == 0)
    row.add("before-join", str(srv["before_join"]), "0", srv["before_join"] == 0)
    if srv["rejected"]:
        row.notes.append("rejected: " + ", ".join(f"{k} {v}" for k, v in sorted(srv["rejected"].items())))

    if contact:
        secs = sum(contact_seconds(c) for c in clients) / max(1, len(clients))
        # Contact must really happen, or the figure above says nothing. Bots
        # drive on, so brushing them is rarer than pushing a player.
        if name.startswith("contact"):
            need = 1.0 if short else seconds / 4
        else:
            need = None if short else seconds / 20
        row.add("contact s", fmt(secs), "-" if need is None else f">={need:.0f}", None if need is None else secs >= need)

    # Remote replay against the other player's own path.
    if len(clients) == 2 and stall_at is None:
        pairs = [(clients[0], clients[1]), (clients[1], clients[0])]
        errs = [(v, d, e) for v, d in pairs for e in [replay_error(v, d)] if e]
        if errs:
            same = max(e[0] for _, _, e in errs if e[0] is not None) if any(e[0] is not None for _, _, e in errs) else None
            best = max(e[1] for _, _, e in errs)
            shift = max(e[2] for _, _, e in errs)
            limit = 0.15 if not short else 0.5
            row.add("replay p95", fmt(same, ".2f"), "")
            row.add("shifted p95", f"{best:.2f}@{shift * 1000:.0f}ms", f"<={limit}", best <= limit)
            if name == "drive-150ms" and not short:
                row.add("display ms", f"{shift * 1000:.0f}", f"<={DISPLAY_150_MS}", shift * 1000 <= DISPLAY_150_MS)
            add_smoothness(row, name, short, [(v, d, e[2]) for v, d, e in errs])
        else:
            row.add("shifted p95", "-", "<=0.15", False)
            row.notes.append("no replay error: the players never saw each other long enough")

    if sc.get("duels"):
        by_name = {c.name: c for c in clients}
        pairs = [(by_name[a], by_name[b]) for s, t in sc["duels"] for a, b in ((s, t), (t, s))
                 if a in by_name and b in by_name]
        errs = [(v, d, e) for v, d in pairs for e in [replay_error(v, d)] if e]
        add_smoothness(row, name, short, [(v, d, e[2]) for v, d, e in errs])

    shown = [e[1] * 1000.0 for c in clients for e in c.echoes]
    row.add("ping p50 ms", f"{median(shown):.0f} (rtt {sc['rtt_ms']})" if shown else "-")
    diffs = [d for c in clients for d in ping_error(c)]
    if diffs:
        p95 = percentile(diffs, 95)
        limit = FRAME_MS if not short else 100.0
        row.add("ping-rtt p95", f"{p95:.1f}", f"<={limit:.0f}", p95 <= limit)
    else:
        row.add("ping-rtt p95", "-", "", None)

    delays = [own_shell_delays(c) for c in clients]
    shown = [d for s, _ in delays for d in s]
    handover = [d for _, h in delays for d in h]
    if shown:
        p95 = percentile(shown, 95)
        row.add("own shell p50/p95", f"{median(shown):.0f}/{p95:.0f}ms", f"<={FRAME_MS:.0f}", p95 <= FRAME_MS)
    if handover:
        row.add("handover p50", f"{median(handover):.0f}ms")
    if sc.get("duels"):
        add_duels(row, name, short, folder, sc["duels"], clients)

    if stall_at is not None:
        r = stall_recovery(clients[0], stall_at)
        if r:
            row.add("stall peak", f"{r[0]} ({r[1]:.2f}s)")
            row.add("catch-up", fmt(r[2], ".2f") + "s")
        if len(clients) == 2 and clients[0].nickname:
            lag = remote_lag(clients[1], clients[0], stall_at)
            if lag:
                row.add("remote lag", f"{lag[0]:.2f}s")
                row.add("drained", "never" if lag[1] is None else f"{lag[1]:.2f}s", "drains", lag[1] is not None)
            else:
                row.add("drained", "-", "drains", False)
                row.notes.append("no remote lag: the watcher never showed the stalled player")

    if name == "blackhole":
        r = relogin_seconds(clients[0])
        low, high = (4.0, 6.0) if not short else (3.5, 8.0)
        row.add("relogin s", fmt(r, ".2f"), f"{low:g}-{high:g}", r is not None and low <= r <= high)

    # Two clients that the server takes for one player keep replacing each
    # other: every figure of such a run is wrong.
    if srv["replaced"] and name not in ("restart", "dropped"):
        row.add("replaced", str(srv["replaced"]), "0", False)
        row.notes.append("connections replaced one another: clients sharing a user id?")

    if name in ("restart", "dropped"):
        c = clients[0]
        last = c.trace[-1] if c.trace else {}
        back = c.joins >= 2 and last.get("login_state") == 10 and c.local(last) is not None
        row.add("joined again", "yes" if back else "no", "yes", back)

    for c in clients:
        if not c.trace:
            row.add("trace " + c.name, "missing", "present", False)
        rc = read_lines(os.path.join(folder, c.name + ".rc"))
        if rc and rc[0].strip() != "0":
            row.add("exit " + c.name, rc[0].strip(), "0", False)
    # A sanitizer's report anywhere fails the scenario.
    for entry in sorted(os.listdir(folder)):
        if entry.endswith((".out", ".log")) and any(
                "ERROR: AddressSanitizer" in l or "runtime error:" in l or "ERROR: LeakSanitizer" in l
                for l in read_lines(os.path.join(folder, entry))):
            row.add("sanitizer", entry, "clean", False)
    return row


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    rows = []
    for entry in sorted(os.listdir(root)) if os.path.isdir(root) else []:
        folder = os.path.join(root, entry)
        path = os.path.join(folder, "scenario.json")
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                rows.append(analyse(folder, json.load(f)))
    if not rows:
        print(f"netcheck: no scenarios in {root}", file=sys.stderr)
        return 2
    failed = False
    print(f"{'scenario':<14} {'figure':<22} {'value':>16} {'goal':>8}  met")
    for row in rows:
        first = True
        for label, value, goal, met in row.figures:
            mark = "" if met is None else ("yes" if met else "NO")
            failed |= met is False
            print(f"{row.name if first else '':<14} {label:<22} {value:>16} {goal:>8}  {mark}")
            first = False
        for note in row.notes:
            print(f"{'':<14} {note}")
    print("all goals met" if not failed else "some goals missed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
