"""Local certificate authority and server certificate for the test proof server.

Everything is made with the openssl command line into a folder chosen by the caller;
the keys never leave that folder and are never committed.
"""
import fcntl
import os
import subprocess

CA_CERT = "ca.pem"
CA_KEY = "ca.key"
SERVER_CERT = "server.pem"
SERVER_KEY = "server.key"

# A test run starts a server in many processes; with this variable naming a folder they
# share one set of keys there instead of each making two RSA keys of its own.
CACHE_VARIABLE = "LUMIVANE_CERTS_CACHE"


def _run(args, cwd):
    result = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError("openssl failed: %s\n%s" % (" ".join(args),
                                                     result.stderr.decode(errors="replace")))


def _valid_for_a_day(cert, folder):
    """A kept set outlives its certificates (they are made for 30 days): then it is made anew."""
    result = subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in", cert],
                            cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode == 0


def ensure_certificates(folder, host="127.0.0.1"):
    """Makes (once) a CA and a server certificate for host and localhost in folder.

    Returns a dict with the paths of the CA certificate, the server certificate and
    its key. An existing set is reused, so a test run and a demo can share one CA.
    """
    os.makedirs(folder, exist_ok=True)
    # Several servers may start on one folder at once; one makes the set, the others wait.
    with open(os.path.join(folder, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _ensure_locked(folder, host)


def _ensure_locked(folder, host):
    paths = {name: os.path.join(folder, name)
             for name in (CA_CERT, CA_KEY, SERVER_CERT, SERVER_KEY)}
    if all(os.path.exists(p) for p in paths.values()) and _valid_for_a_day(paths[SERVER_CERT], folder):
        return {"ca": paths[CA_CERT], "cert": paths[SERVER_CERT], "key": paths[SERVER_KEY]}

    old_umask = os.umask(0o077)
    try:
        _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
              "-keyout", CA_KEY, "-out", CA_CERT, "-days", "30", "-sha256",
              "-subj", "/CN=Lumivane test proof server CA",
              "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)
        _run(["openssl", "req", "-newkey", "rsa:2048", "-nodes",
              "-keyout", SERVER_KEY, "-out", "server.csr", "-sha256",
              "-subj", "/CN=%s" % host], folder)
        san = "subjectAltName=IP:127.0.0.1,DNS:localhost"
        if host not in ("127.0.0.1", "localhost"):
            san += ",DNS:%s" % host
        with open(os.path.join(folder, "server.ext"), "w") as ext:
            ext.write("basicConstraints=critical,CA:FALSE\n"
                      "keyUsage=critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth\n" + san + "\n")
        _run(["openssl", "x509", "-req", "-in", "server.csr", "-CA", CA_CERT,
              "-CAkey", CA_KEY, "-CAcreateserial", "-out", SERVER_CERT, "-days", "30",
              "-sha256", "-extfile", "server.ext"], folder)
    finally:
        os.umask(old_umask)
    for leftover in ("server.csr", "server.ext", "ca.srl"):
        try:
            os.remove(os.path.join(folder, leftover))
        except OSError:
            pass
    # The CA certificate itself is public; tests hand it to the client explicitly.
    os.chmod(paths[CA_CERT], 0o644)
    os.chmod(paths[SERVER_CERT], 0o644)
    return {"ca": paths[CA_CERT], "cert": paths[SERVER_CERT], "key": paths[SERVER_KEY]}
