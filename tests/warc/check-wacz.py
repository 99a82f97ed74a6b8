#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads a WACZ package with Python's own zipfile, apart from the program's code: every member's
# CRC; the archive stored uncompressed and byte for byte the WARC beside the package; every size
# and sha256 datapackage.json lists, and nothing left out; the digest file; every index line
# pointing at a whole gzip member of a WARC record inside the package; and the pages list: its
# header line, then exactly the articles RECORD lists (saved.tsv form), address, numbered title
# and the backup's start in UTC.
#   check-wacz.py WACZ RECORD WARC
import datetime
import gzip
import hashlib
import json
import os
import sys
import zipfile

HEADER = '{"format": "json-pages-1.0", "id": "pages", "title": "All Pages"}'
OWN = {"datapackage.json", "datapackage-digest.json"}
problems = []


def fail(message):
    problems.append(message)


def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and i + 1 < len(field):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}.get(field[i + 1], field[i + 1]))
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def utc(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).astimezone(
        datetime.timezone.utc)


def sha256(data):
    return "sha256:" + hashlib.sha256(data).hexdigest()


wacz_path, record_path, warc_path = sys.argv[1:4]
with zipfile.ZipFile(wacz_path) as wacz:
    bad = wacz.testzip()
    if bad:
        fail(f"{bad}: CRC does not match")
    names = set(wacz.namelist())
    for required in OWN | {"pages/pages.jsonl", "indexes/index.cdxj"}:
        if required not in names:
            fail(f"{required} is missing")
    warcs = [n for n in names if n.startswith("archive/")]
    if warcs != ["archive/" + os.path.basename(warc_path)]:
        fail(f"archive/ holds {warcs}")
    for name in warcs:
        if wacz.getinfo(name).compress_type != zipfile.ZIP_STORED:
            fail(f"{name} is compressed")
        with open(warc_path, "rb") as beside:
            if wacz.read(name) != beside.read():
                fail(f"{name} differs from {warc_path}")

    raw = wacz.read("datapackage.json")
    package = json.loads(raw)
    for key, value in (("profile", "data-package"), ("wacz_version", "1.1.1")):
        if package.get(key) != value:
            fail(f"datapackage.json: {key} is {package.get(key)!r}")
    if not str(package.get("software", "")).startswith("Korvelin "):
        fail(f"datapackage.json: software is {package.get('software')!r}")
    utc(package["created"])
    listed = set()
    for resource in package["resources"]:
        path = resource["path"]
        listed.add(path)
        if resource["name"] != os.path.basename(path):
            fail(f"{path}: named {resource['name']!r}")
        if path not in names:
            fail(f"{path}: listed but not in the package")
            continue
        data = wacz.read(path)
        if resource["bytes"] != len(data):
            fail(f"{path}: {resource['bytes']} bytes listed, {len(data)} there")
        if resource["hash"] != sha256(data):
            fail(f"{path}: hash {resource['hash']} listed, {sha256(data)} there")
    if listed != names - OWN:
        fail(f"datapackage.json lists {sorted(listed)}, the package holds {sorted(names - OWN)}")
    digest = json.loads(wacz.read("datapackage-digest.json"))
    if digest.get("path") != "datapackage.json" or digest.get("hash") != sha256(raw):
        fail(f"datapackage-digest.json: {digest}")

    # Each index line: a gzip member at its offset and length that holds a WARC response.
    lines = wacz.read("indexes/index.cdxj").decode().splitlines()
    if not lines:
        fail("the index is empty")
    for line in lines:
        fields = json.loads(line.split(" ", 2)[2])
        member = "archive/" + fields["filename"]
        if member not in names:
            fail(f"index names {fields['filename']}, not in the package")
            continue
        with wacz.open(member) as stored:
            stored.seek(int(fields["offset"]))
            record = gzip.decompress(stored.read(int(fields["length"])))
        if not record.startswith(b"WARC/1.1\r\nWARC-Type: response\r\n"):
            fail(f"index line for {fields['url']} points at {record[:40]!r}")
        elif f"WARC-Target-URI: {fields['url']}\r\n".encode() not in record:
            fail(f"index line for {fields['url']} points at another record")

    pages = wacz.read("pages/pages.jsonl").decode().split("\n")
    if pages[0] != HEADER:
        fail(f"pages.jsonl begins {pages[0]!r}")
    if pages[-1] != "":
        fail("pages.jsonl does not end with a line end")
    found = []
    for line in pages[1:-1]:
        page = json.loads(line)
        found.append((page["url"], page["title"], utc(page["ts"])))
        if not page["ts"].endswith("Z"):
            fail(f"{page['url']}: ts {page['ts']} is not in UTC")

expected = []
with open(record_path, encoding="utf-8") as record:
    for line in record:
        if line.startswith("#") or not line.strip():
            continue
        at, address, _file, title = [unescape(f) for f in line.rstrip("\n").split("\t")]
        expected.append((address, title, utc(at)))
if sorted(found) != sorted(expected):
    fail(f"pages: {sorted(found)}\nexpected: {sorted(expected)}")

for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"{wacz_path}: {len(names)} members, {len(lines)} index lines, {len(found)} pages")
