# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""tst_readers: the program's codes handed to every QR reader Debian ships.

check-readers.py ENCODE DECODE WORK: at each of the ten versions, a short
text and the fullest text of each kind (ASCII, Turkish, other scripts) is
made into a code by ENCODE (tekmira_encode) and read back by

- zbar's zbarimg, as text and as raw bytes,
- zxing-cpp (DECODE, tekmira_decode), as text and as raw bytes,
- ZXing for Java (the reader Android's scanners grew from), as text.

Each must give back exactly the typed text (its UTF-8 bytes, read raw).
Debian's OpenCV is built without its QR decoding library, and its other
readers wrap one of these libraries, so these are all there are. The
pictures and what each reader gave are kept in WORK.
"""
import os
import subprocess
import sys

TEXTS = {
    "ascii": "https://example.org/tekmira?q=kod&n=",
    "turkish": "Işık çağrı: İstanbul'da şöyle güzel öğün, ",
    "greek and cyrillic": "Καλημέρα κόσμε, Здравствуй мир, ",
    "japanese and chinese": "こんにちは世界、二维码，",
    "arabic and hebrew": "مرحبا بالعالم שלום עולם ",
    "emoji": "QR 😀 kod 🇹🇷 ",
}
JARS = ["/usr/share/java/core.jar", "/usr/share/java/javase.jar", "/usr/share/java/jcommander.jar"]


def encode(program, version, text, path):
    """True when the program made a code of text at version into path."""
    made = subprocess.run([program, str(version), path], input=text.encode(), capture_output=True, timeout=60)
    if made.returncode not in (0, 1):
        sys.exit(f"{program} failed: {made.stderr.decode()}")
    return made.returncode == 0


def fullest(program, version, pattern, path):
    """The longest text of the pattern repeated that the program makes a code of at version."""
    def text(n):
        return (pattern * (n // len(pattern) + 1))[:n]
    low, high = 1, 300  # the first always fits, the last never does
    if not encode(program, version, text(low), path):
        return None
    while high - low > 1:
        middle = (low + high) // 2
        if encode(program, version, text(middle), path):
            low = middle
        else:
            high = middle
    # The search's last try may have been longer: the picture is this text's.
    encode(program, version, text(low), path)
    return text(low)


def framed(path):
    """The picture with the quiet zone the program's pictures leave out, for zbarimg."""
    out = path[:-4] + "-framed.png"
    subprocess.run(["convert", path, "-bordercolor", "white", "-border", "16", out], check=True, timeout=60)
    return out


def main():
    encoder, decoder, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    cases = []  # (name, version, text, picture)
    for kind, pattern in TEXTS.items():
        for version in range(1, 11):
            picture = os.path.join(work, f"{kind.replace(' ', '-')}-v{version}")
            longest = fullest(encoder, version, pattern, picture + "-full.png")
            if longest is None:
                sys.exit(f"no code of {pattern[:1]!r} at version {version}")
            cases.append((f"{kind}, fullest, v{version}", longest, picture + "-full.png"))
            short = pattern.split(" ")[0] or pattern[:2]
            if encode(encoder, version, short, picture + "-short.png"):
                cases.append((f"{kind}, short, v{version}", short, picture + "-short.png"))

    readers = {
        "zbar text": lambda p: subprocess.run(
            ["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", framed(p)],
            capture_output=True, timeout=60).stdout.removesuffix(b"\n").decode(errors="replace"),
        "zbar bytes": lambda p: subprocess.run(
            ["zbarimg", "--quiet", "--raw", "-Sbinary", "-Sdisable", "-Sqrcode.enable", framed(p)],
            capture_output=True, timeout=60).stdout.removesuffix(b"\n"),
        "zxing-cpp text": lambda p: subprocess.run(
            [decoder, "--text", p], capture_output=True, timeout=60).stdout.decode(errors="replace"),
        "zxing-cpp bytes": lambda p: subprocess.run([decoder, p], capture_output=True, timeout=60).stdout,
    }
    results = {}
    for name, _, picture in cases:
        for reader, read in readers.items():
            results[(name, reader)] = read(picture)

    # ZXing for Java in one run over every framed picture: it writes each
    # text it reads, as UTF-8 with a line end, beside the picture.
    for _, _, picture in cases:
        if os.path.exists(picture[:-4] + "-framed.txt"):
            os.remove(picture[:-4] + "-framed.txt")
    java = subprocess.run(["java", "-cp", ":".join(JARS), "com.google.zxing.client.j2se.CommandLineRunner",
                           "--dump_results", "--pure_barcode", *[os.path.abspath(framed(p)) for _, _, p in cases]],
                          capture_output=True, timeout=600)
    if java.returncode != 0:
        sys.exit(f"ZXing for Java failed: {java.stderr.decode()[-2000:]}")
    for name, _, picture in cases:
        dump = picture[:-4] + "-framed.txt"
        results[(name, "ZXing for Java text")] = (
            open(dump, encoding="utf-8").read().removesuffix("\n") if os.path.exists(dump) else None)

    failed = 0
    for name, text, _ in cases:
        for reader in [*readers, "ZXing for Java text"]:
            got = results[(name, reader)]
            expected = text.encode() if reader.endswith("bytes") else text
            if got != expected:
                failed += 1
                print(f"FAIL {name}: {reader} gives {got!r} where {expected!r} was typed")
    readers_count = len(readers) + 1
    print(f"{len(cases)} codes, each read by {readers_count} readers")
    print(f"{len(cases) * readers_count - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
