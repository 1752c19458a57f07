#!/usr/bin/env python3
"""A small client of Nocturo's local request socket (see local-requests.md), standard
library only.

    nctclient.py add NAME [PARAMETER] --in SECONDS     set a task; prints its id
    nctclient.py remove ID                            remove a task by its id
    nctclient.py unlock PASSWORD                      unlock the program

Exit status 0 when the answer means success, 1 otherwise; the answer is printed.
"""

import os
import socket
import stat
import struct
import sys

RECORD_SIZE = 824


def socket_folder():
    own = os.environ.get("NOCTURO_RUNTIME_DIR")
    if own:
        return os.path.normpath(own)
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if os.path.isabs(runtime):
        return os.path.normpath(os.path.join(runtime, "nocturo"))
    user_runtime = "/run/user/%d" % os.getuid()
    try:
        info = os.lstat(user_runtime)
        if stat.S_ISDIR(info.st_mode) and info.st_uid == os.getuid():
            return user_runtime + "/nocturo"
    except OSError:
        pass
    return "/tmp/nocturo-%d" % os.getuid()


def short_string(text):
    """One length byte and up to 255 bytes of Windows-1252 text, in a field of 256."""
    data = text.encode("cp1252", errors="replace")[:255]
    return bytes([len(data)]) + data + bytes(255 - len(data))


def task_record(name, parameter, seconds):
    """A task request record for time setting 2 (after an interval)."""
    hours, rest = divmod(int(seconds), 3600)
    minutes, secs = divmod(rest, 60)
    record = bytearray(RECORD_SIZE)
    record[0:256] = short_string(name)
    record[256:512] = short_string(parameter)
    struct.pack_into("<i", record, 512, 2)                  # time setting 2: after an interval
    struct.pack_into("<iii", record, 544, hours, minutes, secs)
    record[560:816] = short_string("")                      # this computer
    record[816] = 1                                         # active
    return bytes(record)


class Nocturo:
    def __init__(self, folder=None, timeout=40.0):
        folder = folder or socket_folder()
        self._check_folder(folder)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)   # a wrong password is answered after up to 30 s
        self.sock.connect(os.path.join(folder, "TfrmNocturo"))
        self._check_peer()

    @staticmethod
    def _check_folder(folder):
        # Someone else's folder could hold a socket of theirs that collects passwords.
        info = os.lstat(folder)
        if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.getuid() or info.st_mode & 0o077:
            raise PermissionError("%s is not a private folder of this user" % folder)

    def _check_peer(self):
        creds = self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
        _pid, uid, _gid = struct.unpack("3i", creds)
        if uid != os.getuid():
            raise PermissionError("the program on the socket runs as user %d" % uid)

    def request(self, message, code, argument=0, payload=b""):
        frame = struct.pack("<IIIq", 16 + len(payload), message, code, argument) + payload
        self.sock.sendall(frame)
        answer = b""
        while len(answer) < 4:
            chunk = self.sock.recv(4 - len(answer))
            if not chunk:
                raise ConnectionError("the connection was closed without an answer")
            answer += chunk
        return struct.unpack("<i", answer)[0]

    def add_task(self, name, parameter, seconds):
        return self.request(0, 0, 0, task_record(name, parameter, seconds))

    def remove_task(self, task_id):
        return self.request(1, 0, task_id)

    def unlock(self, password):
        return self.request(0, 1, 0, password.encode("cp1252", errors="replace") + b"\0")

    def close(self):
        self.sock.close()


def main(argv):
    args = argv[1:]
    if len(args) >= 4 and args[0] == "add" and args[-2] == "--in":
        name, parameter, seconds = args[1], " ".join(args[2:-2]), int(args[-1])
        action = lambda n: n.add_task(name, parameter, seconds)
        ok = lambda answer: answer >= 1
    elif len(args) == 2 and args[0] == "remove":
        action = lambda n: n.remove_task(int(args[1]))
        ok = lambda answer: answer == 1
    elif len(args) == 2 and args[0] == "unlock":
        action = lambda n: n.unlock(args[1])
        ok = lambda answer: answer == 1
    else:
        sys.stderr.write(__doc__)
        return 2
    try:
        client = Nocturo()
        answer = action(client)
        client.close()
    except (OSError, ValueError) as error:
        sys.stderr.write("nctclient: %s\n" % error)
        return 1
    print(answer)
    return 0 if ok(answer) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
