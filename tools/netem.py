#!/usr/bin/env python3
"""A TCP proxy that makes a bad network between a client and the game server.

Bytes keep their order in each direction; each chunk is held for the
direction's latency plus a random jitter. A schedule file adds events, one a
line, seconds since the proxy started:

    at 10 stall up 2       # nothing goes client -> server for 2 s, then all at once
    at 20 stall down 1.5   # the same server -> client
    at 30 blackhole 8      # both directions dropped for 8 s (the link looks dead)
    at 40 drop             # every open connection closed at once

Frames (a 16-bit big-endian length that counts itself, then a record) are
followed to spot heartbeats: each ping's round trip as the client's socket
sees it (ping in from the client to echo out to it) is printed as
"ping rtt MS at UNIX_SECONDS", the time the echo went out.

Usage: netem.py --listen PORT --target HOST:PORT [--up-ms N] [--up-jitter-ms N]
                [--down-ms N] [--down-jitter-ms N] [--schedule FILE] [--seed N]
"""

import argparse
import asyncio
import random
import sys
import time


def parse_schedule(path):
    events = []
    if not path:
        return events
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            try:
                if line[0] != "at":
                    raise ValueError
                at = float(line[1])
                if line[2] == "stall" and line[3] in ("up", "down", "both"):
                    events.append((at, "stall", line[3], float(line[4])))
                elif line[2] == "blackhole":
                    events.append((at, "blackhole", "both", float(line[3])))
                elif line[2] == "drop" and len(line) == 3:
                    events.append((at, "drop", "both", 0.0))
                else:
                    raise ValueError
            except (ValueError, IndexError):
                sys.exit(f"netem: {path}:{number}: bad line: {raw.strip()}")
    return events


class Link:
    def __init__(self, args, start):
        self.args = args
        self.start = start
        self.events = parse_schedule(args.schedule)
        self.rng = random.Random(args.seed)

    def now(self):
        return time.monotonic() - self.start

    def blocked_until(self, direction, t):
        """End of a stall or blackhole covering time t in this direction, or None."""
        for at, kind, which, length in self.events:
            if kind != "drop" and at <= t < at + length and which in (direction, "both"):
                return at + length, kind
        return None


CMD_PING = 10012


class Frames:
    """Cuts frames out of one direction's bytes; yields each record's command."""

    def __init__(self):
        self.buffer = b""

    def commands(self, data):
        self.buffer += data
        out = []
        while len(self.buffer) >= 2:
            length = int.from_bytes(self.buffer[:2], "big")
            if length < 2:  # not our framing: stop looking
                self.buffer = b""
                break
            if len(self.buffer) < length:
                break
            out.append(record_command(self.buffer[2:length]))
            self.buffer = self.buffer[length:]
        return out


def record_command(record):
    """Field 1 (iCmd, a varint) when the record starts with it, else None."""
    if not record or record[0] != 0x08:
        return None
    value, shift = 0, 0
    for b in record[1:6]:
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value
    return None


async def pump(link, direction, reader, writer, latency_ms, jitter_ms, pings):
    queue = asyncio.Queue()
    frames = Frames()

    async def deliver():
        while True:
            due, data, echoes = await queue.get()
            if data is None:
                break
            wait = due - link.now()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
            if direction == "down":
                for _ in range(echoes):
                    if pings:
                        sent = pings.pop(0)
                        print(f"ping rtt {(time.monotonic() - sent) * 1000:.3f} at {time.time():.3f}", flush=True)
        writer.close()

    sender = asyncio.create_task(deliver())
    last_due = 0.0
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            t = link.now()
            blocked = link.blocked_until(direction, t)
            if blocked and blocked[1] == "blackhole":
                continue  # dropped
            n = sum(1 for c in frames.commands(data) if c == CMD_PING)
            if direction == "up":
                pings.extend([time.monotonic()] * n)
            due = t + (latency_ms + link.rng.uniform(0, jitter_ms)) / 1000.0
            if blocked:
                due = max(due, blocked[0])
            last_due = max(last_due, due)  # order kept
            queue.put_nowait((last_due, data, n))
    except (ConnectionError, OSError):
        pass
    queue.put_nowait((0, None, 0))
    await sender


async def main():
    p = argparse.ArgumentParser(description="TCP proxy with latency, jitter, stalls and blackholes")
    p.add_argument("--listen", type=int, required=True)  # 0 picks a free port, printed
    p.add_argument("--target", required=True)
    p.add_argument("--up-ms", type=float, default=0)
    p.add_argument("--up-jitter-ms", type=float, default=0)
    p.add_argument("--down-ms", type=float, default=0)
    p.add_argument("--down-jitter-ms", type=float, default=0)
    p.add_argument("--schedule")
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()
    host, port = args.target.rsplit(":", 1)
    link = Link(args, time.monotonic())

    open_writers = set()

    async def on_client(creader, cwriter):
        try:
            sreader, swriter = await asyncio.open_connection(host, int(port))
        except OSError:
            cwriter.close()
            return
        pair = (cwriter, swriter)
        open_writers.add(pair)
        pings = []
        try:
            await asyncio.gather(pump(link, "up", creader, swriter, args.up_ms, args.up_jitter_ms, pings),
                                 pump(link, "down", sreader, cwriter, args.down_ms, args.down_jitter_ms, pings))
        finally:
            open_writers.discard(pair)

    async def drops():
        for at in sorted(e[0] for e in link.events if e[1] == "drop"):
            await asyncio.sleep(max(0.0, at - link.now()))
            print(f"drop: closing {len(open_writers)} connections", flush=True)
            for pair in list(open_writers):
                for w in pair:
                    w.transport.abort()

    server = await asyncio.start_server(on_client, "127.0.0.1", args.listen)
    print(f"listening on 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    asyncio.create_task(drops())
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
