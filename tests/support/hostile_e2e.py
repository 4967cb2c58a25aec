#!/usr/bin/env python3
"""A hostile client against the shipped dedicated server over real WebSocket, on loopback
with a random free port: bundle floods, parallel guesses, address limits with a front
proxy's ?ip=, a double login, silent sockets from one address, descriptor exhaustion and a
full disk; and, each on its own when named (hostile_e2e.py SERVER BOT CASE...), slow
handshakes and silent sockets from hundreds of loopback addresses and a flood under a low
descriptor limit beside a control server. Every loop is bounded; the server's log is
printed on a failure."""
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SERVER = sys.argv[1]
BOT = sys.argv[2] if len(sys.argv) > 2 else None
CASES = sys.argv[3:]
WORK = tempfile.mkdtemp(prefix="velmora_hostile_")
SALT = "00112233445566778899aabbccddeeff"
NM = "NetworkManager"
procs = []


def fail(why, log=None):
    print("ÉCHEC : " + why)
    if log and os.path.exists(log):
        print("--- journal du serveur")
        print(open(log, encoding="utf-8", errors="replace").read()[-20000:])
    sys.exit(1)


# --- MessagePack, the few shapes the login road uses ----------------------------------------
def pack(value):
    if isinstance(value, bool):
        return b"\xc3" if value else b"\xc2"
    if isinstance(value, int):
        return struct.pack(">Bq", 0xD3, value)
    if isinstance(value, str):
        raw = value.encode()
        if len(raw) < 32:
            return bytes([0xA0 | len(raw)]) + raw
        return b"\xdb" + struct.pack(">I", len(raw)) + raw
    if isinstance(value, list):
        return b"\xdd" + struct.pack(">I", len(value)) + b"".join(pack(v) for v in value)
    raise TypeError(value)


def frame(method, *args):
    return b"\x93" + pack(NM) + pack(method) + pack(list(args))


def length(n):
    # 7 bits a byte, the lowest first, the high bit on every byte but the last.
    out = bytearray()
    while n >= 0x80:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    out.append(n)
    return bytes(out)


def bundle(packets):
    return b"\xc1" + b"".join(length(len(p)) + p for p in packets)


# --- a WebSocket client on a plain socket -----------------------------------------------------
class Client:
    def __init__(self, port, target="/ws", source="127.0.0.1", timeout=10.0):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.bind((source, 0))
        self.sock.connect(("127.0.0.1", port))
        self.buf = b""
        self.heard = b""

    def upgrade(self, target="/ws"):
        req = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" % target)
        self.sock.sendall(req.encode())
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("fermé pendant la poignée de main")
            self.buf += chunk
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("pas de 101")
        return self

    def send(self, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack(">BB", 0x82, 0x80 | n)
        elif n < 65536:
            head = struct.pack(">BBH", 0x82, 0xFE, n)
        else:
            head = struct.pack(">BBQ", 0x82, 0xFF, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload)) if n < 65536 else \
            (int.from_bytes(payload, "big") ^ int.from_bytes((mask * (n // 4 + 1))[:n], "big")).to_bytes(n, "big")
        self.sock.sendall(head + mask + masked)

    def _need(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("fermé")
            self.buf += chunk

    def recv(self):
        """One message's payload; a close frame raises."""
        self._need(2)
        b0, b1 = self.buf[0], self.buf[1]
        n, off = b1 & 0x7F, 2
        if n == 126:
            self._need(4)
            n, off = struct.unpack(">H", self.buf[2:4])[0], 4
        elif n == 127:
            self._need(10)
            n, off = struct.unpack(">Q", self.buf[2:10])[0], 10
        self._need(off + n)
        payload, self.buf = self.buf[off:off + n], self.buf[off + n:]
        if b0 & 0x0F == 0x8:
            raise ConnectionError("close %d" % (struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0))
        self.heard += payload
        return payload

    def wait_for(self, text, seconds=10.0):
        """Reads until `text` was heard; False on a timeout or a close."""
        want = text.encode() if isinstance(text, str) else text
        end = time.time() + seconds
        while want not in self.heard:
            left = end - time.time()
            if left <= 0:
                return False
            self.sock.settimeout(left)
            try:
                self.recv()
            except (ConnectionError, socket.timeout, OSError):
                return want in self.heard
        return True

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def version_checked(port, target="/ws", source="127.0.0.1"):
    c = Client(port, source=source).upgrade(target)
    c.send(frame("_do_request_version_check", "1.7.0"))
    if not c.wait_for(frame("_version_check_result", True, "")[:0] + pack("_version_check_result")):
        raise ConnectionError("pas de réponse de version")
    return c


# --- the server ------------------------------------------------------------------------------
class Server:
    def __init__(self, name, accounts=None, ulimit=None, saves=0, extra=()):
        self.dir = os.path.join(WORK, name)
        os.makedirs(self.dir)
        self.log = os.path.join(self.dir, "server.log")
        if saves:
            folder = os.path.join(self.dir, "hosted_saves")
            os.makedirs(folder)
            for i in range(saves):
                with open(os.path.join(folder, "brask_%d.json" % (1700000000 + i)), "w") as f:
                    f.write('{"owner":"Autre%d","character_name":"Perso%d","class_id":"brask","level":1,"xp":0}' % (i, i))
        if accounts:
            with open(os.path.join(self.dir, "accounts.json"), "w") as f:
                f.write("{" + ",".join('"%s":{"salt":"%s","hash":"%s"}' % (
                    n, SALT, hashlib.sha256((p + SALT).encode()).hexdigest()) for n, p in accounts.items()) + "}")
        for _ in range(5):
            self.port = random.randint(20000, 60000)
            cmd = [SERVER, "--headless", "--user-dir=" + self.dir, "--port=%d" % self.port] + list(extra)
            pre = (lambda: __import__("resource").setrlimit(__import__("resource").RLIMIT_NOFILE, (ulimit, ulimit))) \
                if ulimit else None
            self.proc = subprocess.Popen(cmd, stdout=open(self.log, "w"), stderr=subprocess.STDOUT, preexec_fn=pre)
            procs.append(self.proc)
            for _ in range(300):
                if "en écoute sur le port %d" % self.port in self.text():
                    return
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
            self.stop()
        fail("le serveur n'a pas démarré", self.log)

    def text(self):
        return open(self.log, encoding="utf-8", errors="replace").read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()

    def check(self, ok, why):
        if not ok:
            fail(why, self.log)

    def descriptors(self):
        return len(os.listdir("/proc/%d/fd" % self.proc.pid))


def probe_round_trip(s, probe):
    start = time.time()
    probe.heard = b""
    probe.send(frame("_do_request_version_check", "1.7.0"))
    s.check(probe.wait_for(pack("_version_check_result"), 5), "la sonde n'a pas de réponse pendant le flot")
    return time.time() - start


def case_flood_and_probe():
    # 2,000 saves on disk: a request that scanned the folder would cost the whole world a frame.
    s = Server("flood", {"Alice": "secret1"}, saves=2000)
    flooders = [version_checked(s.port) for _ in range(3)]
    costly = version_checked(s.port, source="127.0.0.3")
    costly.send(frame("_do_request_login", "Alice", "secret1"))
    s.check(costly.wait_for(pack("_login_result") + b"\x92\xc3", 10), "pas de connexion pour les appels coûteux")
    probe = version_checked(s.port, source="127.0.0.2")
    junk = bundle([frame("_do_request_version_check", "1.7.0")] * 16000)
    deletes = bundle([frame("_delete_hosted_character", "brask_99999%05d" % i) for i in range(1000)] +
                     [frame("_request_hosted_characters")] * 1000)
    # Two attacks, one after the other: floods of cheap calls from three connections, then
    # bundles of the calls that cost the most from a logged-in one; the probe goes on through both.
    worst = 0.0
    for round_ in range(10):
        for f in (flooders if round_ < 5 else [costly]):
            try:
                f.send(junk if round_ < 5 else deletes)
            except OSError:
                pass
        trip = probe_round_trip(s, probe)
        print("flot : tour %d, aller-retour %.1f ms" % (round_, trip * 1000))
        worst = max(worst, trip)
    s.check(worst < 0.1, "aller-retour de la sonde trop long pendant le flot : %.0f ms" % (worst * 1000))
    s.check("appels en attente" in s.text(), "aucun flooder coupé")
    s.check(len(os.listdir(os.path.join(s.dir, "hosted_saves"))) == 2000, "des sauvegardes ont disparu")
    print("flot : aller-retour le plus long de la sonde %.1f ms" % (worst * 1000))
    s.check(s.stop() == 0, "arrêt")


def case_guesses_and_logins():
    s = Server("guesses", {"Alice": "secret1", "Bob": "secret2", "Carol": "secret3", "Dave": "secret4",
                           "Erin": "secret5"})
    # Parallel guesses from many connections: at most five are checked before the lock.
    guessers = [version_checked(s.port, source="127.0.0.%d" % (10 + i // 6)) for i in range(24)]
    for g in guessers:
        g.send(frame("_do_request_login", "Alice", "wrong"))
    wrong = 0
    for g in guessers:
        g.wait_for(pack("_login_result"), 10)
        wrong += b"Mot de passe incorrect" in g.heard
    s.check(wrong <= 5, "%d essais évalués pour un seul blocage" % wrong)
    # Twelve wrong passwords from one address behind the loopback proxy, each on a fresh
    # connection and spread over three accounts so that no account locks: the eleventh is
    # refused for the address, which only a believed ?ip= can make it.
    replies = []
    for i in range(12):
        c = version_checked(s.port, "/ws?ip=198.51.100.20")
        c.send(frame("_do_request_login", ("Carol", "Dave", "Erin")[i % 3], "nope%d" % i))
        c.wait_for(pack("_login_result"), 10)
        replies.append(c.heard)
        c.close()
        time.sleep(0.05)
    s.check(all(b"Mot de passe incorrect" in r for r in replies[:10]), "les dix premiers essais ne sont pas évalués")
    s.check(b"Trop de mots de passe faux depuis ton adresse" in replies[10],
            "le onzième essai de l'adresse relayée n'est pas refusé (?ip= cru ?)")
    # A double login on one connection: one account, the second refused.
    c = version_checked(s.port, "/ws?ip=203.0.113.5")
    c.send(bundle([frame("_do_request_login", "Bob", "secret2"), frame("_do_request_login", "Bob", "secret2")]))
    s.check(c.wait_for("Tu es déjà connecté à un compte.", 10), "double connexion non refusée")
    s.check(c.wait_for(pack("_login_result") + b"\x92\xc3", 10), "pas de connexion")
    s.check(s.stop() == 0, "arrêt")


def case_silent_sockets():
    s = Server("silent")
    silent = []
    for i in range(60):
        try:
            c = Client(s.port, timeout=2)
            if i % 2 == 0:  # a slowloris: half a request, never finished
                c.sock.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")
            silent.append(c)  # the others never say a word
        except OSError:
            pass
    upgraded = []
    for _ in range(55):
        try:
            upgraded.append(Client(s.port, timeout=2).upgrade())  # upgrades, never speaks
        except (OSError, ConnectionError):
            pass
    start = time.time()
    other = Client(s.port, source="127.0.0.2", timeout=5).upgrade()
    s.check(other.wait_for(pack("_queue_status") + b"\x91\x00", 2), "la seconde adresse n'est pas admise en 2 s")
    print("adresses : seconde adresse admise en %.0f ms" % ((time.time() - start) * 1000))
    for c in silent + upgraded:
        c.close()
    s.check(s.stop() == 0, "arrêt")


def case_descriptors():
    s = Server("emfile", ulimit=256)
    admitted = version_checked(s.port, source="127.0.0.2")
    hogs = []
    # Spread over addresses so that no per-address share closes them: they hold descriptors.
    for i in range(400):
        try:
            hogs.append(Client(s.port, source="127.0.1.%d" % (1 + i // 20), timeout=1))
        except OSError:
            break
    time.sleep(1.5)
    admitted.heard = b""
    admitted.send(frame("_do_request_version_check", "1.7.0"))
    s.check(admitted.wait_for(pack("_version_check_result"), 5), "plus de réponse sans descripteurs libres")
    s.check("faute de ressources" in s.text(), "pas de ligne sur les descripteurs épuisés")
    for h in hogs:
        h.close()
    # The hogs gone, their descriptors come back (the stop's own writes need some).
    for _ in range(100):
        if s.descriptors() < 64:
            break
        time.sleep(0.1)
    s.check(s.descriptors() < 64, "descripteurs gardés après le départ des connexions : %d" % s.descriptors())
    s.check(s.stop() == 0, "arrêt")


def case_full_disk():
    mail_log = os.path.join(WORK, "mail.log")
    stub = os.path.join(WORK, "stub_mail.py")
    with open(stub, "w") as f:
        f.write("import sys\nwith open(%r, 'a') as f:\n    f.write(' '.join(sys.argv[1:]) + '\\n')\n" % mail_log)
    s = Server("disk", {"Alice": "secret1"}, extra=["--mail-script=" + stub])
    # A folder where the accounts' temporary file goes: every write of the table fails.
    os.makedirs(os.path.join(s.dir, "accounts.json.tmp", "x"))
    refusal = "Impossible d'enregistrer le compte pour le moment."
    c = version_checked(s.port)
    c.send(frame("_do_request_account_code", "Bob", "secret2", "bob@mail.com"))
    s.check(c.wait_for("code", 10), "pas de réponse à la demande de code")
    code = None
    for _ in range(100):
        if os.path.exists(mail_log):
            words = open(mail_log).read().split()
            if len(words) >= 2:
                code = words[1]
                break
        time.sleep(0.1)
    s.check(code is not None, "pas de code envoyé")
    c.send(frame("_do_request_confirm_account", code))
    s.check(c.wait_for(refusal, 10), "inscription acceptée sur disque plein")
    s.check(not c.wait_for(pack("_login_result") + b"\x92\xc3", 1), "inscrit connecté malgré l'échec")
    g = version_checked(s.port, source="127.0.0.2")
    g.send(frame("_do_request_guest_login", "", ""))
    s.check(g.wait_for(refusal, 10), "invité sur disque plein")
    status = s.stop()
    s.check(status != 0, "arrêt avec une sauvegarde de fin ratée mais un code 0")
    with open(os.path.join(s.dir, "accounts.json")) as f:
        table = f.read()
    s.check('"Alice"' in table and '"Bob"' not in table, "comptes perdus ou inventés")


# --- many addresses ---------------------------------------------------------------------------
def loopback(block, i):
    """The i-th source address of a /16 of 127.0.0.0/8, every one of them local."""
    return "127.%d.%d.%d" % (block, i // 250, 1 + i % 250)


def admitted_in(port, source):
    """Seconds from the TCP connect to the admission (`_queue_status` 0); None when refused."""
    start = time.time()
    try:
        c = Client(port, source=source, timeout=10).upgrade()
    except (OSError, ConnectionError):
        return None
    ok = c.wait_for(pack("_queue_status") + b"\x91\x00", 10)
    c.close()
    return time.time() - start if ok else None


class SlowCrowd:
    """`per` connections from each source address, each sending one byte of its request a
    second, opened again whenever the server closes one: the handshake pool stays as full as
    these addresses can keep it."""
    REQUEST = (b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               b"X-Slow: " + b"s" * 400)

    def __init__(self, port, sources, per):
        self.port = port
        self.slots = [[src, None, 0, 0.0] for src in sources for _ in range(per)]
        self.running = True
        self.reopened = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def open(self, slot):
        if slot[1] is not None:
            slot[1].close()
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setblocking(False)
        sock.bind((slot[0], 0))
        sock.connect_ex(("127.0.0.1", self.port))
        slot[1], slot[2], slot[3] = sock, 0, time.time()

    def run(self):
        for slot in self.slots:
            self.open(slot)
        while self.running:
            now = time.time()
            for slot in self.slots:
                sock = slot[1]
                closed = False
                try:
                    closed = sock.recv(1) == b""
                except BlockingIOError:
                    pass
                except OSError as e:
                    closed = e.errno != 107  # ENOTCONN: still connecting
                if not closed and now - slot[3] >= 1.0 and slot[2] < len(self.REQUEST):
                    try:
                        slot[2] += sock.send(self.REQUEST[slot[2]:slot[2] + 1])
                        slot[3] = now
                    except BlockingIOError:
                        pass
                    except OSError:
                        closed = True
                if closed:
                    self.reopened += 1
                    self.open(slot)
            time.sleep(0.05)
        for slot in self.slots:
            slot[1].close()

    def stop(self):
        self.running = False
        self.thread.join()


def slow_addresses(addresses, per):
    s = Server("slow_%d" % addresses)
    crowd = SlowCrowd(s.port, [loopback(10, i) for i in range(addresses)], per)
    time.sleep(7)  # past the handshake deadline: the crowd's handshakes turn over as fresh ones come
    times = [admitted_in(s.port, loopback(20, i)) for i in range(39)]
    crowd.stop()
    admitted = [t for t in times if t is not None]
    s.check(len(admitted) == len(times), "%d clients sur %d admis" % (len(admitted), len(times)))
    worst = max(admitted)
    print("lents : %d adresses x %d, %d réouvertures ; 39 clients admis, le plus lent en %.0f ms, médiane %.0f ms" % (
        addresses, per, crowd.reopened, worst * 1000, sorted(admitted)[len(admitted) // 2] * 1000))
    s.check(worst < 1.0, "un client admis en %.0f ms seulement" % (worst * 1000))
    s.check(s.stop() == 0, "arrêt")


def case_slow_17_addresses():
    slow_addresses(17, 32)


def case_slow_260_addresses():
    slow_addresses(260, 4)


def bot(server, name, *args):
    """The real client, headless, with its own user folder; its output lines as they come."""
    env = dict(os.environ)
    env.setdefault("VELMORA_DATA_DIR", os.path.join(os.path.dirname(SERVER), "data"))
    env.setdefault("VELMORA_GENERATED_DATA_DIR", os.path.join(os.path.dirname(SERVER), "data-gen"))
    cmd = [BOT, "--server=ws://127.0.0.1:%d" % server.port, "--user-dir=" + os.path.join(server.dir, "bot_" + name),
           "--timeout=90"] + list(args)
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    procs.append(proc)
    return proc


def wait_line(proc, prefix, seconds, seen=None):
    """Reads the bot's lines until one starts with `prefix`; the line, or None."""
    end = time.time() + seconds
    while time.time() < end:
        line = proc.stdout.readline()
        if not line:
            return None
        if seen is not None:
            seen.append(line)
        if line.startswith(prefix):
            return line
    return None


def case_silent_addresses():
    s = Server("silent_250")
    sources = [loopback(30, i) for i in range(250)]
    silent = {}

    def open_silent(src):
        try:
            return src, Client(s.port, source=src, timeout=5).upgrade()  # upgrades, never speaks
        except (OSError, ConnectionError):
            return src, None

    # Opened side by side: one after the other they can take longer than the 5 s a silent
    # connection may wait in the line, and the first would be let go before the line fills.
    with concurrent.futures.ThreadPoolExecutor(max_workers=25) as pool:
        for src, c in pool.map(open_silent, sources):
            if c is not None:
                silent[src] = c
    for _ in range(100):
        if "(position 200)" in s.text():
            break
        time.sleep(0.1)
    s.check("(position 200)" in s.text(), "la file d'attente n'est pas pleine")
    running = [True]

    def keep_up():
        # Every silent socket the server lets go comes straight back, as a script would do it.
        while running[0]:
            for src, c in list(silent.items()):
                try:
                    gone = c.sock.recv(65536, socket.MSG_DONTWAIT) == b""
                except BlockingIOError:
                    gone = False
                except OSError:
                    gone = True
                if gone:
                    c.close()
                    try:
                        silent[src] = Client(s.port, source=src, timeout=2).upgrade()
                    except (OSError, ConnectionError):
                        pass
            time.sleep(0.2)

    keeper = threading.Thread(target=keep_up, daemon=True)
    keeper.start()
    start = time.time()
    player = bot(s, "fresh", "--guest", "--create=Fraiche:brask:female", "--play=1")
    seen = []
    line = wait_line(player, "apparu : ", 60, seen)
    took = time.time() - start
    running[0] = False
    keeper.join()
    if line is None:
        print("".join(seen))
    s.check(line is not None, "le nouveau joueur n'est pas entré en jeu")
    print("muets : 250 adresses ; nouveau joueur en jeu en %.1f s" % took)
    s.check(took < 20, "nouveau joueur en jeu en %.1f s seulement" % took)
    s.check(player.wait(60) == 0, "le bot n'a pas fini")
    for c in silent.values():
        c.close()
    s.check(s.stop() == 0, "arrêt")


def case_non_reader():
    """A client that stops reading while 30 others play is dropped, and only it."""
    s = Server("non_reader")
    players = []
    for i in range(30):
        name = "Joueur" + "abcdefghijklmnopqrstuvwxyz"[i // 26] + "abcdefghijklmnopqrstuvwxyz"[i % 26]
        players.append(bot(s, name, "--guest", "--create=%s:brask:%s" % (name, "male" if i % 2 else "female"),
                           "--play=150", "--roam=160", "--timeout=200", "--source=" + loopback(40, i)))
    for p in players:
        s.check(wait_line(p, "apparu : ", 120) is not None, "un joueur n'est pas entré en jeu")
    stuck = bot(s, "stuck", "--guest", "--create=Figee:brask:female", "--play=400", "--roam=160",
                "--stop-reading-after=2", "--timeout=400", "--source=" + loopback(40, 200))
    s.check(wait_line(stuck, "lecture arrêtée", 60) is not None, "le client muet n'a jamais cessé de lire")
    stopped = time.time()
    dropped = None
    while time.time() - stopped < 140 and dropped is None:
        if "ne lit plus ses messages" in s.text():
            dropped = time.time() - stopped
        time.sleep(0.5)
    s.check(dropped is not None, "le client qui ne lit plus n'a pas été coupé")
    print("lecteur muet : coupé %.0f s après avoir cessé de lire, 30 autres joueurs en jeu" % dropped)
    stuck.kill()
    for p in players:
        s.check(p.wait(200) == 0, "un joueur qui lisait n'a pas fini")
    cut = [line for line in s.text().splitlines() if "ne lit plus ses messages" in line]
    s.check(len(cut) == 1, "un joueur qui lisait a été coupé : " + " | ".join(cut))
    s.check(s.stop() == 0, "arrêt")


def zone_monsters(server, zone):
    try:
        with open(os.path.join(server.dir, "server_status.json")) as f:
            status = json.load(f)
    except (OSError, ValueError):
        return None
    totals = [entry.get("monsters_total", 0) for entry in status.get("zones", [])
              if str(entry.get("name", "")).split("/")[-1].split(".")[0] == zone]
    return sum(totals) if totals else None


def case_descriptor_reserve():
    """300 connections under `ulimit -n 256` beside a control server with no flood: saves
    and the status export go on during the flood, and the zone fills as the control's does."""
    flooded = Server("reserve", ulimit=256)
    control = Server("control")
    players = {}
    for name, server in (("flooded", flooded), ("control", control)):
        players[name] = bot(server, name, "--guest", "--create=Gardien:brask:male", "--play=30")
    zone = {}
    for name, server in (("flooded", flooded), ("control", control)):
        line = wait_line(players[name], "apparu : ", 60)
        server.check(line is not None, "le joueur de %s n'est pas entré en jeu" % name)
        zone[name] = line.split(":", 1)[1].strip().rsplit("/", 1)[-1].split(".")[0]
    status_file = os.path.join(flooded.dir, "server_status.json")
    before = os.path.getmtime(status_file)
    flood_start = time.time()
    hogs = []

    def hog(i):
        try:
            hogs.append(Client(flooded.port, source=loopback(40, i // 20), timeout=1))
        except OSError:
            pass

    for i in range(300):
        hog(i)
    # The unfinished handshakes are let go after five seconds; they come straight back, and the
    # flood lasts until the status export was written again (every 30 s) and the character
    # saved on leaving its play.
    end = time.time() + 45
    i = 300
    while time.time() < end and (os.path.getmtime(status_file) == before or players["flooded"].poll() is None):
        for h in list(hogs):
            try:
                gone = h.sock.recv(1, socket.MSG_DONTWAIT) == b""
            except BlockingIOError:
                gone = False
            except OSError:
                gone = True
            if gone:
                h.close()
                hogs.remove(h)
        while len(hogs) < 300 and time.time() < end:
            hog(i)
            i += 1
            if len(hogs) < 300 and i % 50 == 0:
                break
        time.sleep(0.2)
    log = flooded.text()
    flooded.check("faute de ressources (réserve de" in log, "l'écoute n'a pas gardé sa réserve de descripteurs")
    flooded.check(os.path.getmtime(status_file) != before, "server_status.json non écrit pendant le flot")
    flooded.check(players["flooded"].wait(60) == 0, "le joueur n'a pas quitté son personnage")
    flooded.check("Sauvegarde impossible" not in log and "Écriture impossible" not in log and
                  "Sauvegarde incomplète" not in log, "une écriture a échoué pendant le flot")
    saves = os.path.join(flooded.dir, "hosted_saves")
    written = max([os.path.getmtime(os.path.join(saves, f)) for f in os.listdir(saves)] or [0])
    flooded.check(written > flood_start, "pas de sauvegarde du personnage pendant le flot")
    for h in hogs:
        h.close()
    control.check(players["control"].wait(60) == 0, "le joueur témoin n'a pas fini")
    # After the flood the zone holds what the control's holds once both have been played alike.
    counts = {}
    for name, server in (("flooded", flooded), ("control", control)):
        again = bot(server, name + "_again", "--guest", "--create=Revenant:brask:male", "--play=40")
        players[name] = again
    for name, server in (("flooded", flooded), ("control", control)):
        server.check(wait_line(players[name], "apparu : ", 60) is not None, "pas de retour en jeu (%s)" % name)
    for name, server in (("flooded", flooded), ("control", control)):
        server.check(players[name].wait(90) == 0, "le second joueur n'a pas fini (%s)" % name)
    # The last status export, written as each server stops, counts the zone's monsters.
    flooded.check(flooded.stop() == 0, "arrêt")
    control.check(control.stop() == 0, "arrêt du témoin")
    for name, server in (("flooded", flooded), ("control", control)):
        counts[name] = zone_monsters(server, zone[name])
    print("descripteurs : monstres de la zone %s après le flot %s, témoin %s" % (zone["flooded"], counts["flooded"],
                                                                              counts["control"]))
    flooded.check("Ressource introuvable" not in flooded.text() and "Ressource invalide" not in flooded.text(),
                  "une ressource est restée manquante après le flot")
    # Both zones fill to their spawners' caps while played alike: the flooded one holds as
    # many as the control's (four monster scenes missing after the flood left it all but empty).
    flooded.check(counts["flooded"] and counts["flooded"] == counts["control"],
                  "monstres après le flot : %s, témoin : %s" % (counts["flooded"], counts["control"]))

try:
    chosen = [globals()["case_" + name] for name in CASES] if CASES else [
        case_flood_and_probe, case_guesses_and_logins, case_silent_sockets, case_descriptors, case_full_disk]
    for case in chosen:
        case()
        print("ok :", case.__name__)
finally:
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(WORK, ignore_errors=True)
print("ok")
