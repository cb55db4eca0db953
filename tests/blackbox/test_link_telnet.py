"""One call over a real TCP connection on 127.0.0.1: this script is the BBS (it accepts the
connection and hands the socket to vexlo as fd:N with --telnet) and the caller's telnet client
(it answers the negotiation, sends commands and sub-negotiations, and hangs up)."""
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import linkcall  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, BINARY, TTYPE, NAWS = 1, 3, 0, 24, 31


def strip_telnet(data):
    """The data bytes of a telnet stream (commands and sub-negotiations left out)."""
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if b != IAC:
            out.append(b)
            i += 1
            continue
        if i + 1 < len(data) and data[i + 1] == IAC:
            out.append(IAC)
            i += 2
        elif i + 1 < len(data) and data[i + 1] in (DO, DONT, WILL, WONT):
            i += 3
        elif i + 1 < len(data) and data[i + 1] == SB:
            end = data.find(bytes([IAC, SE]), i)
            i = len(data) if end < 0 else end + 2
        else:
            i += 2
    return bytes(out)


def main():
    checks = linkcall.Checks("test_link_telnet")
    door = linkcall.make_door_dir()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname(), timeout=5)
    accepted, _ = listener.accept()
    listener.close()
    fd = accepted.fileno()
    proc = subprocess.Popen([linkcall.VEXLO, f"--io=fd:{fd}", "--telnet", "DORINFO1.DEF"], cwd=door,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            pass_fds=(fd,))
    accepted.close()

    received = linkcall.read_until(client.fileno(), lambda d: b"\x1b[2J" in d, 5)
    for option, name in ((bytes([IAC, WILL, ECHO]), "WILL ECHO"), (bytes([IAC, WILL, SGA]), "WILL SGA"),
                         (bytes([IAC, DO, SGA]), "DO SGA"), (bytes([IAC, WILL, BINARY]), "WILL BINARY"),
                         (bytes([IAC, DO, BINARY]), "DO BINARY")):
        checks.check(option in received, f"the door offers {name}")

    # The client's side of the negotiation, a terminal-type offer, a window size and a no-op.
    client.sendall(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, BINARY, IAC, WILL, BINARY,
                          IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, IAC, 241]))
    answer = linkcall.read_until(client.fileno(), lambda d: bytes([IAC, DONT, NAWS]) in d, 2)
    received += answer
    checks.check(bytes([IAC, DONT, TTYPE]) in answer, "the door refuses a terminal type it does not use")
    checks.check(bytes([IAC, DONT, NAWS]) in answer, "the door refuses a window size it does not use")
    checks.check(proc.poll() is None, "commands and sub-negotiations are not taken as keys")
    text = strip_telnet(received)
    checks.check(b"\x1b[2J" in text, "the caller receives the door's first screen")

    cpu = linkcall.idle_cpu(proc, 1.0)
    if cpu is not None:
        checks.check(cpu < 0.05, f"idle for a second costs {cpu * 1000:.0f} ms of CPU (< 50 ms)")
        client.close()
        elapsed = linkcall.wait_exit(proc, linkcall.HANGUP_LIMIT)
        checks.check(elapsed < linkcall.HANGUP_LIMIT,
                     f"a closed connection ends the call in {elapsed:.2f} s (< {linkcall.HANGUP_LIMIT} s)")
    else:
        client.close()
        proc.wait(timeout=10)
    checks.check(proc.returncode == 0, f"the call ends with status 0 (got {proc.returncode})")
    checks.check(proc.stdout.read() == b"", "nothing for the caller leaks to stdout")
    checks.finish()


if __name__ == "__main__":
    main()
