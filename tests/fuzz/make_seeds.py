#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into corpus/<target>/ (run once; the
files are kept in the repository). Each seed is a small well-formed input that leads the
fuzzer into the reader's main paths."""
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCH = datetime.datetime(1899, 12, 30)


def value(at):
    """A date-time value: days since 30 December 1899, the fraction the time of day."""
    return (at - EPOCH).total_seconds() / 86400.0


def short_string(text, capacity=255):
    data = text.encode('cp1252')[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


def task_request(name, parameter='', kind=1, time=0.0, date=0.0, week_day=1, day_of_month=50,
                 hours=0, minutes=0, seconds=600, mask=0, target='', active=1):
    r = short_string(name) + short_string(parameter)
    r += struct.pack('<i', kind) + bytes(4) + struct.pack('<dd', time, date)
    r += struct.pack('<iiiiii', week_day, day_of_month, hours, minutes, seconds, mask)
    r += short_string(target) + struct.pack('<i', active) + bytes(4)
    assert len(r) == 824, len(r)
    return r


def frame(message, code, argument=0, payload=b''):
    body = struct.pack('<IIq', message, code, argument) + payload
    return struct.pack('<I', len(body)) + body


def task_record(name, parameter, day_code, time, mask, active=True):
    r = short_string(name, 80) + short_string(parameter, 255)
    r += bytes(344 - len(r)) + struct.pack('<ddi', day_code, time, mask) + bytes([1 if active else 0]) + bytes(3)
    assert len(r) == 368, len(r)
    return r


when = datetime.datetime(2026, 12, 20, 10, 0, 0)

# The request socket: a task in 10 minutes, a daily one, task control, unlock, idle and
# custom tasks, several frames in one input.
add = frame(0, 0, payload=task_request('Beep', 'x', kind=1, seconds=600))
write('fuzz_request_frames', 'add_in', add)
write('fuzz_request_frames', 'add_daily', frame(0, 0, payload=task_request(
    'Show Message', 'hello', kind=5, time=value(when) % 1, week_day=127)))
write('fuzz_request_frames', 'add_once', frame(0, 0, payload=task_request(
    'Beep', '', kind=0, time=value(when) % 1, date=float(int(value(when))))))
write('fuzz_request_frames', 'add_then_remove', add + frame(1, 1, 1) + frame(1, 2, 1) + frame(1, 0, 1))
write('fuzz_request_frames', 'unlock_lock', frame(0, 1, payload=b'secret\0') + frame(1, 3))
idle = short_string('Beep') + short_string('') + struct.pack('<ii', 5, 1)
write('fuzz_request_frames', 'idle', frame(0, 2, payload=idle))
custom = short_string('My Task') + short_string('/tmp/lib.so') + short_string('run')
write('fuzz_request_frames', 'custom', frame(0, 3, payload=custom + bytes(768 - len(custom)))
      + frame(0, 4, payload=b'My Task\0'))
write('fuzz_request_frames', 'restore', frame(2, 0))

# "Nocturo.cfg": a dated task, a daily one, an hourly one, a month-day one.
write('fuzz_tasklist_file', 'tasks',
      task_record('Beep', 'a', float(int(value(when))), value(when) % 1, 0)
      + task_record('Show Message', 'b', 0.0, value(when) % 1, 127)
      + task_record('Beep', 'c', 10.0, 5 / 1440, 0)
      + task_record('Beep', 'd', -50.0, value(when) % 1, 5, active=False))
write('fuzz_tasklist_file', 'cut', task_record('Beep', '', 0.0, 0.5, 31)[:200])

# ".ncte" export files.
write('fuzz_task_export', 'export',
      '[Header]\r\nLanguage=English.lng\r\n\r\n[1]\r\nTask=Beep\r\nParam=x\r\nDate=12/20/2026\r\n'
      'Time=10:00:00\r\nPeriod=0\r\nActive=1\r\n\r\n[2]\r\nTask=Show Message\r\nParam=hi\r\nDate=0\r\n'
      'Time=08:30:00\r\nPeriod=127\r\nActive=0\r\n\r\n[3]\r\nEvent=Beep\r\nDate=10\r\nTime=0:05:00\r\n'
      '\r\n[4]\r\nTask=Beep\r\nDate=-50\r\nTime=7:00\r\nPeriod=5\r\n\r\n[5]\r\nTask=Beep\r\nDate=3\r\n'
      'Time=7:00\r\n\r\n[6]\r\nTask=Beep\r\nDate=8\r\nTime=7:00\r\n')

# The ".reg" store.
write('fuzz_regstore', 'settings',
      'Windows Registry Editor Version 5.00\r\n\r\n'
      '[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\r\n'
      '"Language"="English.lng"\r\n"Weekend"=dword:00000060\r\n@="default"\r\n'
      '"Quote"="a \\"b\\" c\\\\d"\r\n"Multi"=hex(7):41,00,00,00,\\\r\n  00,00\r\n'
      '"Lines"=hex(1):61,00,0a,00,62,00,00,00\r\n"Four"=hex(4):01,02,03,04\r\n\r\n'
      '[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings\\Startup]\r\n'
      '"1"="prog"\r\n')
write('fuzz_regstore', 'old_header', 'REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n"x"=dword:1\n[-HKEY_CURRENT_USER\\B]\n')
write('fuzz_regstore', 'utf16', b'\xff\xfe' + 'Windows Registry Editor Version 5.00\r\n\r\n'
      '[HKEY_CURRENT_USER\\A\\B\\C]\r\n"v"="w"\r\n'.encode('utf-16-le'))

# INI files.
write('fuzz_inifile', 'list', '[Header]\r\nLanguage=English.lng\r\n\r\n[Server 1]\r\nIP=192.168.1.2\r\n'
      'Name=Box\r\nActive=1\r\nNumber=0x10\r\n; comment\r\n[server 1]\r\nip=dup\r\nNew=$FF\r\n')
write('fuzz_inifile', 'cp1252', b'[T\xe4sk]\nKey=\xe9t\xe9\n[broken\nA=1\n[]\n=empty\n')

# Language files: the shipped English file.
with open(os.path.join(HERE, '..', '..', 'Language', 'English.lng'), 'rb') as f:
    write('fuzz_language', 'english', f.read())
write('fuzz_language', 'short', b'Turn Off\r\nTurn On\rNo end')

# nctcmd's arguments.
for i, line in enumerate(['--task Turn Off --in 600', '--task Beep --param a b --at 12/20/2026 10:00',
                          '--task Show Message --param hi --daily 08:30:15 --target 192.168.1.2',
                          '--task Beep --idle 5 --password pw', '--TASK beep --at 7:00 --in 5', '']):
    write('fuzz_nctcmd_commandline', 'line%d' % i, line)

# Fixed texts: a date-time value, then a text.
for i, (v, text) in enumerate([(value(when), '12/20/2026'), (0.0, '1/2/26'), (-1.25, '23:59:59'),
                               (2958465.99999, '7:05'), (float('nan'), '02/29/2024')]):
    write('fuzz_fixed_format', 'value%d' % i, struct.pack('<d', v) + text.encode())

# IP address texts: two of them, split at a zero byte.
for i, pair in enumerate([b'192.168.1.20\x00192.168.1.3', b' 010.0.0.1 \x0010.0.0.1', b'1.2.3\x00a.b.c.d.e',
                          b'0.0.0.0\x00255.255.255.255']):
    write('fuzz_iptext', 'pair%d' % i, pair)

# Datagrams from other computers: the first byte chooses the format (bit 0: the record),
# asking the person (bit 1) and the sender (bits 2-3: server, client, stranger, us).
def remote_message(tag, text='', request=None, language='English.lng', ids=('12345', '67890')):
    m = short_string(tag) + short_string(language)
    m += (request or task_request('', kind=0, week_day=0, seconds=0))[:817]
    m += short_string(text) + short_string(ids[0]) + short_string(ids[1]) + bytes(7)
    assert len(m) == 2104, len(m)
    return m


SEP = b'\xf7\xf7\xf7'
write('fuzz_remote_datagrams', 'record_cmd', bytes([1]) + remote_message(
    'sdncmd', request=task_request('Beep', kind=2, hours=1, seconds=0)))
write('fuzz_remote_datagrams', 'record_cmd_german', bytes([1 | 8]) + remote_message(
    'sdncmd', request=task_request('Herunterfahren', kind=2, hours=1, seconds=0), language='German.lng'))
write('fuzz_remote_datagrams', 'record_req_prompt', bytes([1 | 2 | 8]) + remote_message('sdnreq'))
write('fuzz_remote_datagrams', 'record_mes', bytes([1 | 4]) + remote_message('sdnmes', 'hello'))
write('fuzz_remote_datagrams', 'record_pwr', bytes([1]) + remote_message('sdnpwr'))
write('fuzz_remote_datagrams', 'record_pwa', bytes([1 | 4]) + remote_message('sdnpwa', ids=('HOST', '52-54-00-12-34-56')))
write('fuzz_remote_datagrams', 'text_cmd', bytes([0]) + b'sdncmdBeep' + SEP + SEP + b'60000' + SEP + b'English.lng' + SEP)
write('fuzz_remote_datagrams', 'text_req', bytes([2 | 8]) + b'sdnreq')
write('fuzz_remote_datagrams', 'text_mes', bytes([4]) + b'sdnmeshello')

# The version file, a zero byte, then the "UpdateURL" text.
for name, file, address in [('newer', b'5.30\r\n', b'https://example.org/nocturo/'),
                            ('same', b'5.20', b'http://127.0.0.1:8080'),
                            ('beta', b'5.3beta\n', b'file:///etc/passwd'),
                            ('twodots', b'5.3.1', b'HTTP://user:pw@Example.org:8443/a//?q=1#f'),
                            ('empty', b'', None)]:
    write('fuzz_version_file', name, file if address is None else file + b'\0' + address)
