#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens a contents page in headless Chromium through chromedriver (WebDriver over plain HTTP),
types into its search box and prints what a person would see, as JSON:
  {"total": rows, "visible": rows left visible, "shown": the page's own count,
   "titles": the titles of the visible rows as they read,
   "requests": resources the page fetched,
   "scriptRan": whether injected script ran (it sets window.__injected or window.injected)}
Usage: contents_check.py PAGE SEARCH_TEXT"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as r:
        return json.loads(r.read())["value"]


def main():
    page, text = os.path.abspath(sys.argv[1]), sys.argv[2]
    port = free_port()
    driver = subprocess.Popen(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    profile = tempfile.mkdtemp(prefix="korvelin-chromium-")
    try:
        for _ in range(100):
            try:
                call(port, "GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome", "goog:chromeOptions": {
            "binary": "/usr/bin/chromium",
            "args": ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}"]}}}}
        session = call(port, "POST", "/session", caps)["sessionId"]
        base = f"/session/{session}"
        try:
            call(port, "POST", base + "/url", {"url": "file://" + page})
            box = call(port, "POST", base + "/element",
                       {"using": "css selector", "value": "#search"})
            element = next(iter(box.values()))
            call(port, "POST", f"{base}/element/{element}/value", {"text": text})
            script = """return {
                total: document.querySelectorAll('#articles > li').length,
                visible: Array.from(document.querySelectorAll('#articles > li'))
                    .filter(li => li.offsetParent !== null).length,
                shown: document.getElementById('shown').textContent,
                titles: Array.from(document.querySelectorAll('#articles > li'))
                    .filter(li => li.offsetParent !== null)
                    .map(li => li.querySelector('a.title').innerText),
                requests: performance.getEntriesByType('resource').map(e => e.name),
                scriptRan: window.__injected === true || window.injected === true
            };"""
            result = call(port, "POST", base + "/execute/sync", {"script": script, "args": []})
            print(json.dumps(result, ensure_ascii=False))
        finally:
            call(port, "DELETE", base)
    finally:
        driver.terminate()
        driver.wait()


if __name__ == "__main__":
    main()
