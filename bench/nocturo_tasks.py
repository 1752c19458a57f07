#!/usr/bin/env python3
"""Writes a "Nocturo.cfg" task list of N tasks for the benchmarks.

    nocturo_tasks.py PATH N

N records of 368 bytes: one-shot dates, daily, weekly and month-day tasks of the kind
"Beep", each at a time of day at least two hours from now, so that none fires while a
benchmark measures. N = 0 writes an empty file.
"""
import datetime
import struct
import sys

path, n = sys.argv[1], int(sys.argv[2])
now = datetime.datetime.now()
epoch = datetime.date(1899, 12, 30)
today = (now.date() - epoch).days
second_of_day = now.hour * 3600 + now.minute * 60 + now.second


def short_string(text, capacity):
    data = text.encode("cp1252")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


with open(path, "wb") as f:
    for i in range(n):
        # Spread over the 20 hours that start two hours from now.
        t = (second_of_day + 7200 + (i * 72000) // max(n, 1)) % 86400
        time_value = t / 86400.0
        kind = i % 4
        if kind == 0:     # once, 2 to 41 days ahead
            day_code, mask = float(today + 2 + i % 40), 0
        elif kind == 1:   # every day
            day_code, mask = 0.0, 127
        elif kind == 2:   # weekly, Monday to Sunday
            day_code, mask = float(1 + i % 7), 0
        else:             # the 1st and the 15th of each month
            day_code, mask = -50.0, (1 << 0) | (1 << 14)
        record = (short_string("Beep", 80) + short_string("bench %d" % i, 255) + bytes(7)
                  + struct.pack("<ddiB3x", day_code, time_value, mask, 1))
        assert len(record) == 368
        f.write(record)
