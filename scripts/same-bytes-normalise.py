# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns what scripts/same-bytes.sh captured into files that compare byte for byte across runs.

    python3 same-bytes-normalise.py RAW WORK OUT

RAW holds each step's stdout, stderr and exit code; WORK the folders the steps wrote. Clock
values are masked, log lines and WARC records sorted, and list pages past a blog's end (fetched
ahead, as many as timing allows) left out.
"""
import gzip
import os
import re
import sys

raw, work, out = sys.argv[1:4]

# Dates and times as the program writes them: ISO forms, HTTP dates, compact stamps in names,
# and the index page's start time.
CLOCK = [
    (re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:?\d\d)?"), b"<time>"),
    (re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d(:\d\d)?"), b"<time>"),
    (re.compile(rb"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT"), b"<time>"),
    (re.compile(rb"\d{4}\xe5\xb9\xb4\d{1,2}\xe6\x9c\x88\d{1,2}\xe6\x97\xa5[^<\r\n]*"), b"<time>"),
    (re.compile(rb"\b\d{4}-\d\d-\d\d\b"), b"<date>"),
    (re.compile(rb"\d\d? \w{3} \d{4} \d\d:\d\d:\d\d"), b"<time>"),
    (re.compile(rb"\b\d{14,17}\b"), b"<stamp>"),
    (re.compile(rb"\d{8}T\d{6}Z"), b"<stamp>"),
    (re.compile(rb"urn:uuid:[0-9a-fA-F-]{36}"), b"<uuid>"),
    (re.compile(rb"sha1:[A-Z2-7]{32}"), b"<digest>"),
    (re.compile(rb"sha256:[0-9a-f]{64}"), b"<digest>"),
    # Seconds a run took, rates and sizes measured on the way.
    (re.compile(rb"\d+(\.\d+)? ?(s|ms|\xe7\xa7\x92)\b"), b"<seconds>"),
]


WORK = os.path.realpath(work).encode()


def mask(data: bytes) -> bytes:
    data = data.replace(WORK, b"<work>")
    for pattern, by in CLOCK:
        data = pattern.sub(by, data)
    return data


# Stamps in file names (the web archive's, one a run) become their place in time: runs of the
# same user keep apart.
NAME_STAMPS = {root: sorted({m for f in files for m in re.findall(r"\d{8}T\d{6}Z", f)})
               for root, _, files in os.walk(work)}


def mask_name(rel: str) -> str:
    stamps = NAME_STAMPS.get(os.path.dirname(os.path.join(work, rel)), [])
    return re.sub(r"\d{8}T\d{6}Z",
                  lambda m: "<run %d>" % stamps.index(m.group(0)) if m.group(0) in stamps
                  else "<stamp>", rel)


def warc_records(data: bytes):
    at = 0
    while at < len(data):
        end = data.index(b"\r\n\r\n", at)
        head = data[at:end]
        length = int(re.search(rb"Content-Length: (\d+)", head, re.I).group(1))
        body = data[end + 4:end + 4 + length]
        yield head, body
        at = end + 4 + length + 4  # the two CRLF after the block


def normalise_warc(path: str) -> bytes:
    with gzip.open(path, "rb") as f:
        data = f.read()
    kept = []
    for head, body in warc_records(data):
        target = re.search(rb"WARC-Target-URI: (\S+)", head)
        if target and is_past_end(target.group(1).decode()):
            continue
        head = re.sub(rb"(WARC-Record-ID|WARC-Concurrent-To|WARC-Refers-To|WARC-Date|"
                      rb"WARC-Block-Digest|WARC-Payload-Digest): [^\r\n]*", rb"\1: <masked>",
                      head)
        # A block that carries a date (the service's Date header) changes its length with nothing.
        body = mask(body)
        kept.append(mask(head) + b"\r\n\r\n" + body)
    kept.sort()
    return b"\r\n----\r\n".join(kept)


# List pages past a blog's or an album's end, by address: they show no item.
PAST_END = set()
LIST_PAGE = re.compile(r"/index/\d+$")


def is_past_end(uri: str) -> bool:
    return uri in PAST_END


def note_empty_list_pages(path: str):
    with gzip.open(path, "rb") as f:
        data = f.read()
    for head, body in warc_records(data):
        if b"WARC-Type: response" not in head:
            continue
        target = re.search(rb"WARC-Target-URI: (\S+)", head).group(1).decode()
        if LIST_PAGE.search(target) and not re.search(rb"/(blog|pic)/item", body):
            PAST_END.add(target)


def normalise_cdxj(path: str) -> bytes:
    """Index lines of the records kept, sorted; where a record lies in the file and its
    compressed length follow the order the answers came in and the clock in its headers."""
    kept = []
    with open(path, "rb") as f:
        for line in f:
            url = re.search(rb'"url": "([^"]+)"', line)
            if url and url.group(1).decode() in PAST_END:
                continue
            line = re.sub(rb'"(offset|length)": "\d+"', rb'"\1": "<n>"', line)
            kept.append(mask(line))
    return b"".join(sorted(kept))


def write(rel: str, data: bytes):
    dest = os.path.join(out, rel)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, "wb") as f:
        f.write(data)


for name in sorted(os.listdir(raw)):
    if name == "service.log":
        continue
    with open(os.path.join(raw, name), "rb") as f:
        data = mask(f.read())
    lines = sorted(data.split(b"\n"))
    write(os.path.join("output", name), b"\n".join(lines))

for root, _, files in os.walk(work):
    for name in files:
        if name.endswith(".warc.gz"):
            note_empty_list_pages(os.path.join(root, name))
for root, _, files in os.walk(work):
    for name in sorted(files):
        path = os.path.join(root, name)
        rel = mask_name(os.path.relpath(path, work))
        if os.path.islink(path):
            write(rel + ".link", os.readlink(path).encode())
        elif name.endswith(".lock"):
            write(rel, b"<process id>")  # who held it
        elif name.endswith(".cdxj"):
            write(rel, normalise_cdxj(path))
        elif name.endswith(".warc.gz"):
            write(rel[:-3], normalise_warc(path))
        elif name == "config.ini":
            # One section a blog, in the order the blogs finished.
            with open(path, "rb") as f:
                sections = re.split(rb"(?m)^(?=\[)", mask(f.read()))
            write(rel, b"".join(sorted(sections)))
        elif name == "contents page.html":
            # Listed newest first by the minute saved: whether a repair's minute is the backup's
            # depends on the clock.
            with open(path, "rb") as f:
                lines = mask(f.read()).split(b"\n")
            articles = sorted(line for line in lines if line.startswith(b"<li>"))
            rest = [line for line in lines if not line.startswith(b"<li>")]
            write(rel, b"\n".join(rest + articles))
        else:
            with open(path, "rb") as f:
                write(rel, mask(f.read()))
