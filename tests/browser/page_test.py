#!/usr/bin/env python3
"""The page of `mp3host gui` in a real browser: Debian's headless Chromium driven
through WebDriver (chromium-driver, python3-selenium), as a user works with it."""
import argparse
import base64
import io
import json
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import wave
import zipfile

from mutagen.id3 import ID3
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
WAIT_SECONDS = 30
STEREO_BIT_RATES = ["16", "18", "20", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192",
                    "224", "256", "320"]
SOURCE_FRAMES = 132300  # 3 s at 44100 Hz


def chromium_path():
    found = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        raise RuntimeError("no chromium on PATH (scripts/install-deps.sh installs it)")
    return found


def new_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium_path()
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1200,900"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    options.add_experimental_option("prefs", {"download.default_directory": downloads})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the console, read after each test
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(executable_path=driver), options=options)


def ffprobe_tags(path):
    return ffprobe(path)["format"].get("tags", {})


def start_gui(tmpdir, *extra, env=None):
    """A server of its own, for the cases that end or share one; its address once it serves."""
    server = subprocess.Popen([ARGS.mp3host, "--module", ARGS.module, "gui", "--port", "0", *extra],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=dict(env or os.environ, TMPDIR=tmpdir))
    url = server.stdout.readline().strip()
    if not url:
        server.kill()
        raise RuntimeError("mp3host gui printed no address: " + server.stderr.read())
    return server, url


def stop_gui(server, signal_number=signal.SIGTERM):
    server.send_signal(signal_number)
    status = server.wait(timeout=WAIT_SECONDS)
    server.stdout.close()
    server.stderr.close()
    return status


def id3v2_frames(path):
    """The ID3v2 frames of a file by ID as mutagen reads them; a picture by its type, the version too."""
    tag = ID3(path, load_v1=False)
    frames = {key[:4]: (frame.mime if key.startswith("APIC") else str(frame)) for key, frame in tag.items()}
    frames["version"] = "%d.%d" % tag.version[:2]
    return frames


def gui_folders(tmpdir):
    return sorted(name for name in os.listdir(tmpdir) if name.startswith("mp3host-gui-"))


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mp3host-page-test-")
        cls.tone = os.path.join(cls.work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", cls.tone, "synth", "3", "sine", "440"],
                       check=True)
        cls.flac = os.path.join(cls.work, "02 Ça va.flac")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", cls.flac, "synth", "2", "sine", "330"],
                       check=True)
        subprocess.run(["metaflac", "--remove-all-tags", "--set-tag=TITLE=Ça va", "--set-tag=ARTIST=Flac Artist",
                        cls.flac], check=True)
        # A source with a tag ID3v1 cannot hold: album artist, full date, totals, a front cover.
        cls.cover_jpeg = os.path.join(cls.work, "cover.jpg")
        cls.cover_png = os.path.join(cls.work, "cover.png")
        for path, size in ((cls.cover_jpeg, "64x48"), (cls.cover_png, "32x32")):
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=" + size, "-frames:v", "1",
                            path], check=True)
        cls.tagged = os.path.join(cls.work, "tagged.flac")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", cls.tagged, "synth", "1", "sine", "550"],
                       check=True)
        subprocess.run(["metaflac", "--remove-all-tags", "--set-tag=TITLE=Ça va", "--set-tag=ARTIST=Flac Artist",
                        "--set-tag=ALBUMARTIST=Various", "--set-tag=DATE=2024-05-17", "--set-tag=TRACKNUMBER=2",
                        "--set-tag=TRACKTOTAL=4", "--set-tag=DISCNUMBER=1/2",
                        "--import-picture-from=3||||" + cls.cover_jpeg, cls.tagged], check=True)
        cls.screenshots = os.path.join(os.path.dirname(os.path.abspath(ARGS.mp3host)), "page-screenshots")
        os.makedirs(cls.screenshots, exist_ok=True)
        with open(ARGS.axe, encoding="utf-8") as source:
            cls.axe = source.read()
        cls.server = subprocess.Popen(
            [ARGS.mp3host, "--module", ARGS.module, "--prefs", os.path.join(cls.work, "prefs.json"),
             "gui", "--no-browser", "--port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=dict(os.environ, TMPDIR=cls.work))
        cls.url = cls.server.stdout.readline().strip()
        if not cls.url:
            cls.server.kill()
            raise RuntimeError("mp3host gui printed no address: " + cls.server.stderr.read())
        parts = urllib.parse.urlsplit(cls.url)
        cls.base = "%s://%s" % (parts.scheme, parts.netloc)
        cls.token = urllib.parse.parse_qs(parts.query)["token"][0]
        cls.browser = new_browser(os.path.join(cls.work, "profile"), cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.send_signal(signal.SIGTERM)
        status = cls.server.wait(timeout=WAIT_SECONDS)
        cls.server.stdout.close()
        cls.server.stderr.close()
        left = [name for name in os.listdir(cls.work) if name.startswith("mp3host-gui-")]
        shutil.rmtree(cls.work, ignore_errors=True)
        if status != 128 + signal.SIGTERM or left:
            raise AssertionError("mp3host gui ended with status %d, leaving %s" % (status, left))

    def tearDown(self):
        # Whatever state a test leaves the page in, its console holds no error and no warning.
        noisy = [entry for entry in self.browser.get_log("browser") if entry["level"] in ("WARNING", "SEVERE")]
        self.assertEqual(noisy, [], "the browser's console")

    # ---- helpers

    def wait(self, condition, what):
        # A row removed while a condition looks at it is looked at again.
        return WebDriverWait(self.browser, WAIT_SECONDS, ignored_exceptions=(StaleElementReferenceException,)).until(
            lambda _: condition(), message=what)

    def control(self, kind, name, within="#settings"):
        return self.browser.find_element(
            By.CSS_SELECTOR, '%s [data-control="%s"][data-param="%s"]' % (within, kind, name))

    def menu_entries(self, name="samplerate", within="#settings"):
        return [option.text for option in Select(self.control("menu", name, within)).options]

    def chosen_rate(self):
        return Select(self.control("menu", "samplerate")).first_selected_option.text

    def move_bit_rate_to(self, kilobits):
        slider = self.control("slider", "bitrate")
        slider.send_keys(Keys.HOME)
        for _ in range(STEREO_BIT_RATES.index(kilobits)):
            slider.send_keys(Keys.ARROW_RIGHT)
        self.wait(lambda: self.control("valuebox", "bitrate").get_attribute("value") == kilobits,
                  "the value box shows " + kilobits)

    def tick(self, name, ticked):
        box = self.control("checkbox", name)
        if box.is_selected() != ticked:
            box.click()
        self.wait(lambda: self.control("checkbox", name).is_selected() == ticked, name + " is set")

    def type_into(self, field, text):
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)

    def fetch(self, path):
        with urllib.request.urlopen(self.base + path, timeout=WAIT_SECONDS) as response:
            return response.read()

    def pick_file(self, path):
        self.browser.find_element(By.ID, "picker").send_keys(path)

    def fresh_page(self, width=None):
        """An empty list and the page loaded anew, at a phone's width when one is given."""
        self.post("/api/clear", b"{}", "application/json")
        self.post("/api/options", json.dumps({"channels": 0, "id3v2": 0, "importType": "wav", "importFormat": "s16",
                                              "dither": False, "importTags": True}).encode(), "application/json")
        if width:
            self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                         {"width": width, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        else:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.get(self.url)
        self.wait(lambda: self.browser.execute_script("return shownVersion") >= 0, "the page has the state")

    def add_files(self, *paths):
        for path in paths:
            count = len(self.rows())
            self.pick_file(path)
            self.wait(lambda: len(self.rows()) == count + 1, os.path.basename(path) + " is in the list")
        self.wait(lambda: self.browser.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                  "the settings view is there")

    def rows(self):
        return self.browser.find_elements(By.CSS_SELECTOR, "#files tbody tr")

    def row_of(self, name):
        for row in self.rows():
            if row.find_element(By.CSS_SELECTOR, ".file-name").text == name:
                return row
        raise AssertionError("no row for " + name)

    def finished_row(self, name):
        def result():
            for row in self.rows():
                if row.find_element(By.CSS_SELECTOR, ".file-name").text == name and \
                        row.find_elements(By.TAG_NAME, "a"):
                    return row
            failed = self.browser.find_elements(By.CSS_SELECTOR, "#files td.failed")
            self.assertFalse(failed and failed[0].text, "a conversion failed")
            return None
        try:
            return self.wait(result, name + " is converted")
        except Exception:
            print("notices:", self.browser.find_element(By.ID, "notices").text, file=sys.stderr)
            print("state:", self.fetch("/api/state?token=" + self.token)[:3000], file=sys.stderr)
            print("rows:", self.browser.execute_script("return document.getElementById('files').outerHTML"),
                  file=sys.stderr)
            for entry in self.browser.get_log("browser"):
                print("console:", entry, file=sys.stderr)
            raise

    def download(self, row, name):
        link = row.find_element(By.TAG_NAME, "a")
        self.assertEqual(link.get_attribute("download"), name)
        target = os.path.join(self.work, "downloaded-" + name)
        with open(target, "wb") as out:
            out.write(self.fetch(urllib.parse.urlsplit(link.get_attribute("href")).path + "?token=" + self.token))
        return target

    def post(self, path, body, content_type, headers=None):
        request = urllib.request.Request(self.base + path + ("&" if "?" in path else "?") + "token=" + self.token,
                                         data=body,
                                         headers=dict({"Content-Type": content_type}, **(headers or {})),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as response:
            return json.loads(response.read())

    def raw_request(self, head, body=b""):
        """The server's status line and body for a request written byte by byte."""
        with socket.create_connection(("127.0.0.1", urllib.parse.urlsplit(self.base).port),
                                      timeout=WAIT_SECONDS) as connection:
            connection.sendall(head.encode() + body)
            answer = b""
            while b"\r\n\r\n" not in answer:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                answer += chunk
            head, _, body = answer.partition(b"\r\n\r\n")
            length = [int(line.split(b":")[1]) for line in head.split(b"\r\n") if
                      line.lower().startswith(b"content-length:")]
            while length and len(body) < length[0]:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                body += chunk
            return int(head.split()[1]), body.decode(errors="replace")

    def assert_accessible(self, what):
        """axe-core, run inside the page, finds nothing serious or critical."""
        self.browser.execute_script(self.axe)
        results = self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']}).then((r) => done(r.violations.map(v => ("
            "{id: v.id, impact: v.impact, nodes: v.nodes.map(n => n.html.slice(0, 200))}))),"
            " (e) => done([{id: 'axe failed', impact: 'critical', nodes: [String(e)]}]));")
        found = [result for result in results if result["impact"] in ("serious", "critical")]
        self.assertEqual(found, [], "axe-core on " + what)

    def assert_no_sideways_scrolling(self, what):
        widths = self.browser.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        self.assertLessEqual(widths[0], widths[1], "no horizontal scrolling " + what)

    def screenshot(self, name):
        """The whole page, beyond the window, for people to look at."""
        size = self.browser.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {
            "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
        with open(os.path.join(self.screenshots, name + ".png"), "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    # ---- tests

    def test_names_from_the_page_never_name_files(self):
        with open(self.tone, "rb") as source:
            sound = source.read()
        self.post("/api/clear", b"{}", "application/json")
        name = "../escape.wav"
        state = self.post("/api/files?name=" + urllib.parse.quote(name), sound, "application/octet-stream")
        self.assertEqual([entry["name"] for entry in state["files"]], [name], "the name is only shown")
        folders = gui_folders(self.work)
        self.assertEqual(len(folders), 1)
        self.assertFalse(os.path.exists(os.path.join(self.work, "escape.wav")))
        kept = [entry for entry in os.listdir(os.path.join(self.work, folders[0])) if not entry.startswith(".")]
        self.assertEqual(kept, ["in-%d.wav" % state["files"][0]["id"]], "the upload has a name of the program's")
        self.assertEqual(self.post("/api/clear", b"{}", "application/json")["files"], [])
        self.assertEqual(os.listdir(os.path.join(self.work, folders[0])), [".lock"])

    def test_the_port_asked_for_is_taken_or_refused(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            refused = subprocess.run([ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port",
                                      str(port)], capture_output=True, text=True, timeout=WAIT_SECONDS)
            self.assertEqual(refused.returncode, 1)
            self.assertEqual(refused.stdout, "")
            self.assertIn("cannot listen on 127.0.0.1:%d" % port, refused.stderr)
        # Nor does it share the port of another server (as SO_REUSEPORT would).
        own_port = urllib.parse.urlsplit(self.base).port
        refused = subprocess.run([ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port",
                                  str(own_port)], capture_output=True, text=True, timeout=WAIT_SECONDS,
                                 env=dict(os.environ, TMPDIR=self.work))
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn("cannot listen on 127.0.0.1:%d" % own_port, refused.stderr)
        server = subprocess.Popen([ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port", str(port)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  env=dict(os.environ, TMPDIR=self.work))
        try:
            self.assertRegex(server.stdout.readline(), r"^http://127\.0\.0\.1:%d/\?token=[0-9a-f]{32}$" % port)
        finally:
            # At once: a signal right after the start ends the program too.
            server.send_signal(signal.SIGTERM)
            self.assertEqual(server.wait(timeout=WAIT_SECONDS), 128 + signal.SIGTERM)
            server.stdout.close()

    def test_requests_without_the_token_are_refused(self):
        for path in ("/", "/page.js", "/api/state", "/api/download/1", "/?token=" + "0" * 32,
                     "/api/state?token=" + self.token[:-1]):
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as refused:
                    self.fetch(path)
                self.assertEqual(refused.exception.code, 403)
        self.assertIn(b'"files"', self.fetch("/api/state?token=" + self.token))
        # The icon, which browsers ask for without the token, is all that is answered without it.
        with urllib.request.urlopen(self.base + "/favicon.ico", timeout=WAIT_SECONDS) as icon:
            self.assertEqual(icon.headers["Content-Type"], "image/x-icon")
            self.assertEqual(icon.read()[:4], b"\0\0\1\0")
        host = urllib.parse.urlsplit(self.url).hostname
        self.assertEqual(host, "127.0.0.1", "the page is served on the loopback interface only")

    def test_the_encoding_mode_beside_the_module_view(self):
        browser = self.browser
        self.fresh_page()
        self.pick_file(self.tone)
        self.wait(lambda: browser.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                  "the settings view appears for the file's format")
        encoding = browser.find_element(By.ID, "encoding")
        self.wait(encoding.is_enabled, "the mode can be chosen")
        self.assertNotIn("encoding", browser.find_element(By.ID, "settings").get_attribute("innerHTML"),
                         "the module's view stays as its template makes it")

        # By quality: every rate is offered, the source's kept; the file is a VBR file of the whole length.
        browser.find_element(By.CSS_SELECTOR, '#encoding input[value="vbr"]').click()
        self.type_into(browser.find_element(By.ID, "quality"), "2")
        browser.find_element(By.ID, "quality").send_keys(Keys.TAB)
        every = ["8.000 kHz", "11.025 kHz", "12.000 kHz", "16.000 kHz", "22.050 kHz", "24.000 kHz", "32.000 kHz",
                 "44.100 kHz", "48.000 kHz"]
        self.wait(lambda: self.menu_entries() == every, "every rate is offered")
        self.assertEqual(Select(self.control("menu", "samplerate")).first_selected_option.text, "44.100 kHz")
        self.assertEqual(json.loads(self.fetch("/api/state?token=" + self.token))["encoding"],
                         {"mode": "vbr", "quality": 2, "kbps": 128})
        browser.find_element(By.ID, "export").click()
        row = self.finished_row("tone.wav")
        self.assertIn("MP3 VBR -V 2 (", row.find_element(By.CSS_SELECTOR, "td.result").text)
        info = json.loads(subprocess.run([ARGS.mp3host, "--module", ARGS.module, "info", "--json",
                                          self.download(row, "tone.mp3")],
                                         check=True, capture_output=True, text=True).stdout)
        self.assertEqual(info["attributes"]["MediaFrameCount"], SOURCE_FRAMES)

        # A value outside the range is refused beside the control with the range, and stops the conversions
        # until one is taken; back to the constant rate, its rates come back.
        self.type_into(browser.find_element(By.ID, "quality"), "12")
        browser.find_element(By.ID, "quality").send_keys(Keys.TAB)
        refusal = browser.find_element(By.ID, "encoding-refusal")
        self.wait(refusal.is_displayed, "the refusal shows")
        self.assertIn("0 (best) to 9.999", refusal.text)
        self.assertEqual(browser.find_element(By.ID, "quality").get_attribute("aria-invalid"), "true")
        self.assertFalse(browser.find_element(By.ID, "export").is_enabled())
        self.assertIn("0 (best) to 9.999", browser.find_element(By.ID, "export-why").text)
        self.assertFalse(self.row_of("tone.wav").find_element(By.CSS_SELECTOR, ".convert-one").is_enabled())
        state = self.post("/api/encoding", json.dumps({"mode": "vbr", "quality": 12}).encode(), "application/json")
        self.assertIn("0 (best) to 9.999", state["encodingRefusal"])
        self.assertFalse(state["canExport"])
        browser.find_element(By.ID, "clear").click()
        self.wait(lambda: not browser.find_elements(By.CSS_SELECTOR, "#files tbody tr"), "the list is empty")
        browser.find_element(By.CSS_SELECTOR, '#encoding input[value="cbr"]').click()
        self.wait(lambda: json.loads(self.fetch("/api/state?token=" + self.token))["encoding"]["mode"] == "cbr",
                  "the constant bit rate again")

    def test_the_settings_view_the_editor_and_the_conversions_in_the_browser(self):
        browser = self.browser
        self.fresh_page()
        self.assertEqual(browser.title, "mp3host")
        self.pick_file(self.tone)
        self.wait(lambda: browser.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                  "the settings view appears for the file's format")
        self.tick("highquality", False)
        self.move_bit_rate_to("128")
        self.assertEqual(self.control("slider", "bitrate").get_attribute("max"), str(len(STEREO_BIT_RATES) - 1))
        self.assertEqual(self.control("valuebox", "bitrate").get_attribute("value"), "128")

        # The menu offers what the module offers for each bit rate.
        for kilobits, offered in (("320", ["32.000 kHz", "44.100 kHz", "48.000 kHz"]),
                                  ("96", ["32.000 kHz", "44.100 kHz"]),
                                  ("56", ["22.050 kHz", "24.000 kHz"]),
                                  ("20", ["8.000 kHz", "11.025 kHz", "12.000 kHz"]),
                                  ("192", ["32.000 kHz", "44.100 kHz", "48.000 kHz"])):
            with self.subTest(bit_rate=kilobits):
                self.move_bit_rate_to(kilobits)
                self.wait(lambda: self.menu_entries() == offered, "the rates offered at %s kbit/s" % kilobits)

        # High quality forces the default rate and disables the menu.
        Select(self.control("menu", "samplerate")).select_by_visible_text("32.000 kHz")
        self.wait(lambda: Select(self.control("menu", "samplerate")).first_selected_option.text == "32.000 kHz",
                  "the choice holds")
        self.tick("highquality", True)
        self.wait(lambda: not self.control("menu", "samplerate").is_enabled(), "the menu is disabled")
        self.assertEqual(Select(self.control("menu", "samplerate")).first_selected_option.text, "44.100 kHz")
        self.tick("addtag", True)

        # The editor opens as a dialog; what is typed there goes into the file.
        self.control("button", "id3tag").click()
        dialog = browser.find_element(By.ID, "dialog")
        self.wait(lambda: dialog.get_attribute("open") is not None and
                  browser.find_elements(By.CSS_SELECTOR, '#dialog-view [data-param="genre"] option'),
                  "the editor opens")
        self.assertEqual(browser.find_element(By.ID, "dialog-title").text, "Setup ID3 Tag")
        self.assertEqual(len(self.menu_entries("genre", "#dialog-view")), 148)
        self.type_into(self.control("text", "title", "#dialog-view"), "Browser Title")
        Select(self.control("menu", "genre", "#dialog-view")).select_by_visible_text("Jazz")
        self.type_into(self.control("number", "year", "#dialog-view"), "1999")
        browser.find_element(By.ID, "dialog-close").click()
        self.wait(lambda: dialog.get_attribute("open") is None, "the editor closes")

        browser.find_element(By.ID, "export").click()
        row = self.finished_row("tone.wav")
        self.assertEqual(row.find_element(By.TAG_NAME, "progress").get_attribute("value"), "1")
        result = row.find_element(By.CSS_SELECTOR, "td.result").text
        self.assertIn("MP3 192 kbit/s 44.1 kHz high quality with ID3v1 tag", result)
        self.assertIn("%d frames" % SOURCE_FRAMES, result)

        mp3 = self.download(row, "tone.mp3")
        probe = ffprobe(mp3)
        stream = probe["streams"][0]
        self.assertEqual(stream["codec_name"], "mp3")
        self.assertEqual(stream["sample_rate"], "44100")
        self.assertEqual(stream["channels"], 2)
        self.assertEqual(stream["bit_rate"], "192000")
        tags = probe["format"]["tags"]
        self.assertEqual(tags.get("title"), "Browser Title")
        self.assertEqual(tags.get("genre"), "Jazz")
        self.assertEqual(tags.get("date"), "1999")
        info = json.loads(subprocess.run([ARGS.mp3host, "--module", ARGS.module, "info", "--json", mp3],
                                         check=True, capture_output=True, text=True).stdout)
        self.assertEqual(info["attributes"]["MediaFrameCount"], SOURCE_FRAMES, "the module reads back every frame")

        # The MP3 that came back, imported to WAV the same way.
        self.pick_file(mp3)
        self.wait(lambda: browser.find_element(By.ID, "import").is_enabled(), "an MP3 file can be imported")
        browser.find_element(By.ID, "import").click()
        row = self.finished_row("downloaded-tone.mp3")
        self.assertIn("WAV s16 2 ch 44.1 kHz", row.find_element(By.CSS_SELECTOR, "td.result").text)
        with wave.open(self.download(row, "downloaded-tone.wav")) as decoded:
            self.assertEqual(decoded.getframerate(), 44100)
            self.assertEqual(decoded.getnchannels(), 2)
            self.assertEqual(decoded.getnframes(), SOURCE_FRAMES)

        # A mono file after the list is cleared: the same view, the module's mono bit rates.
        settings_view = browser.find_element(By.CSS_SELECTOR, "#settings .view").get_attribute("data-view")
        browser.find_element(By.ID, "clear").click()
        self.wait(lambda: not browser.find_elements(By.CSS_SELECTOR, "#files tbody tr"), "the list is empty")
        mono = os.path.join(self.work, "mono.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", mono, "synth", "1", "sine", "440"],
                       check=True)
        self.pick_file(mono)
        self.wait(lambda: self.control("slider", "bitrate").get_attribute("max") == "18", "19 mono bit rates")
        self.assertEqual(browser.find_element(By.CSS_SELECTOR, "#settings .view").get_attribute("data-view"),
                         settings_view)

        # Everything the page loaded came from the program.
        origins = browser.execute_script(
            "return performance.getEntriesByType('resource').map(e => new URL(e.name).origin)")
        self.assertTrue(origins)
        self.assertEqual(set(origins), {self.base})


    # ---- the server as a local notebook server keeps itself

    def test_foreign_hosts_other_origins_and_large_bodies_are_refused(self):
        port = urllib.parse.urlsplit(self.base).port
        own = "127.0.0.1:%d" % port
        state = "/api/state?token=" + self.token
        clear = "/api/clear?token=" + self.token
        json_head = "POST %s HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%s\r\n"
        cases = [
            # what, request head, body, status
            ("own host", "GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (state, own), b"", 200),
            ("a foreign host", "GET %s HTTP/1.1\r\nHost: evil.example\r\n\r\n" % state, b"", 403),
            ("a foreign port", "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (state, port + 1), b"", 403),
            ("no host", "GET %s HTTP/1.0\r\n\r\n" % state, b"", 403),
            ("own origin", json_head % (clear, own, 2, "Origin: http://%s\r\n" % own), b"{}", 200),
            ("another origin", json_head % (clear, own, 2, "Origin: http://evil.example\r\n"), b"{}", 403),
            ("a cross-site fetch", json_head % (clear, own, 2, "Sec-Fetch-Site: cross-site\r\n"), b"{}", 403),
            # Answered from the head alone: the 2 MiB are never sent.
            ("a JSON body over 1 MiB", json_head % (clear, own, 2 << 20, ""), b"{", 413),
            ("a body of unstated length",
             "POST %s HTTP/1.1\r\nHost: %s\r\nTransfer-Encoding: chunked\r\n\r\n" % (clear, own), b"1\r\n{", 411),
            ("an upload over the limit",
             "POST /api/files?token=%s&name=big.wav HTTP/1.1\r\nHost: %s\r\nContent-Length: %d\r\n\r\n"
             % (self.token, own, (4 << 30) + 1), b"RIFF", 413),
        ]
        cover = "POST /api/cover/%%d?token=%s HTTP/1.1\r\nHost: %s\r\nContent-Length: %%d\r\n\r\n" % (self.token, own)
        cases += [
            ("a cover over 16 MiB", cover % (1, (16 << 20) + 1), b"\x89PNG", 413),
            ("a cover that is no picture", cover % (1, 4), b"text", 422),
            ("removing a file not listed", json_head % ("/api/remove?token=" + self.token, own, 13, ""),
             b'{"file": 999}', 409),
            ("a tag for a file not listed", json_head % ("/api/tag/save?token=" + self.token, own, 26, ""),
             b'{"file": 999, "tag": {}}  ', 409),
            ("options not offered", json_head % ("/api/options?token=" + self.token, own, 21, ""),
             b'{"importType": "ogg"}', 409),
        ]
        for what, head, body, status in cases:
            with self.subTest(what):
                answer, text = self.raw_request(head, body)
                self.assertEqual(answer, status, text)
                if what == "an upload over the limit":
                    self.assertIn("big.wav: larger than the 4 GiB this page takes for one file", text)
        self.assertEqual(self.raw_request("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (state, own))[0], 200,
                         "the server still answers")

    def test_event_streams_leave_the_pool_to_other_requests(self):
        port = urllib.parse.urlsplit(self.base).port
        head = "GET /api/events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (self.token, port)
        streams, ended = [], 0
        try:
            for _ in range(24):
                connection = socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS)
                connection.sendall(head.encode())
                answer = b""
                while b"\r\n\r\n" not in answer:
                    answer += connection.recv(4096)
                self.assertEqual(int(answer.split()[1]), 200, "no error for the page's console")
                # Beyond the few streams, the state once and a time to ask again; the answer ends.
                if b"Content-Length" in answer.partition(b"\r\n\r\n")[0]:
                    rest = answer.partition(b"\r\n\r\n")[2]
                    while True:
                        chunk = connection.recv(65536)
                        if not chunk:
                            break
                        rest += chunk
                    self.assertTrue(rest.startswith(b"retry: 1000\ndata: {"), rest[:40])
                    ended += 1
                streams.append(connection)
            self.assertGreaterEqual(ended, 20, "a few streams at most")
            for _ in range(20):
                self.assertIn(b'"files"', self.fetch("/api/state?token=" + self.token))
        finally:
            for connection in streams:
                connection.close()

        # Closed streams free their places.
        def streamed():
            with socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS) as connection:
                connection.sendall(head.encode())
                answer = b""
                while b"\r\n\r\n" not in answer:
                    answer += connection.recv(4096)
                return b"chunked" in answer.partition(b"\r\n\r\n")[0]
        self.wait(streamed, "a stream is taken again")

    def test_the_browser_gets_a_private_file_and_no_command_line_the_token(self):
        tmpdir = tempfile.mkdtemp(prefix="open-", dir=self.work)
        tools = os.path.join(tmpdir, "bin")
        os.mkdir(tools)
        record = os.path.join(tmpdir, "xdg-open.txt")
        with open(os.path.join(tools, "xdg-open"), "w") as script:
            # Stays running as a browser does, so that its command line can be seen.
            script.write('#!/bin/sh\nsleep 60 &\nprintf "%%s\\n" "$$ $!" "$@" > "%s.part" && mv "%s.part" "%s"\nwait\n'
                         % (record, record, record))
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        server, url = start_gui(tmpdir, env=dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"]))
        token = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)["token"][0]
        try:
            deadline = time.monotonic() + WAIT_SECONDS
            while not os.path.exists(record) and time.monotonic() < deadline:
                time.sleep(0.05)
            with open(record) as recorded:
                opener_pid, target = recorded.read().split("\n")[:2]
            try:
                # What another user of the machine sees.
                ps = ["ps", "-eo", "args"]
                if os.geteuid() == 0:
                    ps = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + ps
                listing = subprocess.run(ps, check=True, capture_output=True, text=True).stdout
                self.assertTrue(target in listing, "the browser's command line is listed")
                self.assertFalse(token in listing, "no command line shows the token")
            finally:
                for pid in opener_pid.split():
                    os.kill(int(pid), signal.SIGTERM)
            folder = os.path.join(tmpdir, gui_folders(tmpdir)[0])
            self.assertEqual(os.path.dirname(target), folder, "the file is in the private folder")
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
            self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o600)
            with open(target, encoding="utf-8") as page:
                self.assertIn('content="0;url=%s"' % url, page.read())
        finally:
            self.assertEqual(stop_gui(server), 128 + signal.SIGTERM)

    def test_signals_end_it_as_signals_and_a_killed_run_leaves_nothing_for_long(self):
        tmpdir = tempfile.mkdtemp(prefix="stale-", dir=self.work)
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                server, _ = start_gui(tmpdir, "--no-browser")
                self.assertEqual(stop_gui(server, signal_number), 128 + signal_number)
                self.assertEqual(gui_folders(tmpdir), [])

        running, _ = start_gui(tmpdir, "--no-browser")
        killed, killed_url = start_gui(tmpdir, "--no-browser")
        try:
            killed_folder = [name for name in gui_folders(tmpdir) if "-%d-" % killed.pid in name]
            self.assertEqual(len(killed_folder), 1)
            with open(self.tone, "rb") as sound:
                request = urllib.request.Request(killed_url.replace("/?", "/api/files?") + "&name=tone.wav",
                                                 data=sound.read(), method="POST")
            urllib.request.urlopen(request, timeout=WAIT_SECONDS).read()
            self.assertEqual(stop_gui(killed, signal.SIGKILL), -signal.SIGKILL)
            # Folders it cannot tell are another's: one named for no process but without the lock.
            unknown = os.path.join(tmpdir, "mp3host-gui-%d-unknown" % killed.pid)
            os.mkdir(unknown)
            left = gui_folders(tmpdir)
            self.assertIn(killed_folder[0], left, "a killed run leaves its folder")
            later, _ = start_gui(tmpdir, "--no-browser")
            remaining = gui_folders(tmpdir)
            self.assertNotIn(killed_folder[0], remaining, "the next run removes it")
            self.assertIn(os.path.basename(unknown), remaining)
            self.assertEqual(len([name for name in remaining if "-%d-" % running.pid in name]), 1,
                             "a running server's folder stays")
            self.assertEqual(stop_gui(later), 128 + signal.SIGTERM)
        finally:
            self.assertEqual(stop_gui(running), 128 + signal.SIGTERM)

    # ---- the page as a user meets it

    def open_tag_editor(self, name):
        self.row_of(name).find_element(By.CSS_SELECTOR, ".edit-tag").click()
        dialog = self.browser.find_element(By.ID, "tag-dialog")
        self.wait(lambda: dialog.get_attribute("open") is not None, "the page's tag editor opens")
        return dialog

    def tag_field(self, name):
        return self.browser.find_element(By.CSS_SELECTOR, '#tag-form [name="%s"]' % name)

    def summary(self, name):
        return self.row_of(name).find_element(By.CSS_SELECTOR, ".tag-summary").text

    def test_tags_are_per_file_and_nothing_is_invented(self):
        browser = self.browser
        self.fresh_page()
        self.add_files(self.tone)
        self.tick("highquality", False)
        self.tick("addtag", False)
        browser.find_element(By.ID, "clear").click()
        self.wait(lambda: not self.rows(), "the list is empty")
        self.add_files(self.tagged, self.tone)
        self.assertTrue(self.control("checkbox", "addtag").is_selected(), "a file's own tag ticks the box")
        # The row says what the file will get: the source's whole tag, its cover too.
        self.assertEqual(self.summary("tagged.flac"), "Ça va · Flac Artist · album artist Various · 2024-05-17 · "
                                                      "track 2 of 4 · disc 1 of 2 · front cover 64×48")
        self.assertEqual(self.summary("tone.wav"), "No tag")

        # The page's editor shows the file's own fields, and nothing where it has none.
        dialog = self.open_tag_editor("tagged.flac")
        for field, value in (("title", "Ça va"), ("date", "2024-05-17"), ("track", "2"), ("trackTotal", "4"),
                             ("disc", "1"), ("discTotal", "2"), ("albumArtist", "Various"), ("genre", "")):
            with self.subTest(field=field):
                self.assertEqual(self.tag_field(field).get_attribute("value"), value)
        self.assertTrue(browser.find_element(By.ID, "cover-image").is_displayed())
        browser.find_element(By.ID, "tag-cancel").click()
        self.wait(lambda: dialog.get_attribute("open") is None, "the editor closes")
        dialog = self.open_tag_editor("tone.wav")
        for field in ("title", "genre", "track", "date"):
            self.assertEqual(self.tag_field(field).get_attribute("value"), "", field + " is empty")
        self.assertFalse(browser.find_element(By.ID, "cover-image").is_displayed())

        # A field refused is answered beside it, and the editor stays open; a free genre and a cover are taken.
        self.tick_editor_fields({"title": "Typed Title", "genre": "Shoegaze", "date": "2024-13"})
        browser.find_element(By.ID, "tag-save").click()
        self.wait(lambda: browser.find_elements(By.ID, "tag-date-refusal") and
                  browser.find_element(By.ID, "tag-date-refusal").is_displayed(), "the date is refused")
        self.assertIn("2024-05-17", browser.find_element(By.ID, "tag-date-refusal").text)
        self.assertEqual(self.tag_field("date").get_attribute("aria-invalid"), "true")
        self.assertIsNotNone(dialog.get_attribute("open"))
        self.tick_editor_fields({"date": "2023"})
        browser.find_element(By.ID, "cover-picker").send_keys(self.cover_png)
        self.wait(lambda: browser.find_element(By.ID, "cover-image").is_displayed(), "the new cover shows")
        browser.find_element(By.ID, "tag-save").click()
        self.wait(lambda: dialog.get_attribute("open") is None, "the editor closes")
        self.wait(lambda: self.summary("tone.wav") == "Typed Title · 2023 · Shoegaze · front cover 32×32",
                  "the row shows what the file gets")

        # A field typed in the module's editor goes to every file, beside what each has.
        self.control("button", "id3tag").click()
        module_editor = browser.find_element(By.ID, "dialog")
        self.wait(lambda: module_editor.get_attribute("open") is not None and
                  browser.find_elements(By.CSS_SELECTOR, '#dialog-view [data-param="album"]'), "the editor opens")
        self.type_into(self.control("text", "album", "#dialog-view"), "Both")
        browser.find_element(By.ID, "dialog-close").click()
        self.wait(lambda: module_editor.get_attribute("open") is None, "the module's editor closes")
        self.wait(lambda: "Both" in self.summary("tone.wav") and "Both" in self.summary("tagged.flac"),
                  "every file gets the album")

        browser.find_element(By.ID, "export").click()
        flac_mp3 = self.download(self.finished_row("tagged.flac"), "tagged.mp3")
        tone_mp3 = self.download(self.finished_row("tone.wav"), "tone.mp3")
        flac_tag, tone_tag = id3v2_frames(flac_mp3), id3v2_frames(tone_mp3)
        for frame, value in (("TIT2", "Ça va"), ("TPE1", "Flac Artist"), ("TALB", "Both"), ("TPE2", "Various"),
                             ("TDRC", "2024-05-17"), ("TRCK", "2/4"), ("TPOS", "1/2")):
            self.assertEqual(flac_tag.get(frame), value, frame)
        self.assertEqual(flac_tag.get("APIC"), "image/jpeg")
        for frame, value in (("TIT2", "Typed Title"), ("TCON", "Shoegaze"), ("TDRC", "2023"), ("TALB", "Both"),
                             ("APIC", "image/png")):
            self.assertEqual(tone_tag.get(frame), value, frame)
        self.assertNotIn("TRCK", tone_tag, "no track unless given")

        # An MP3 row shows the tag the file has.
        self.add_files(tone_mp3)
        self.assertEqual(self.summary("downloaded-tone.mp3"), "Typed Title · Both · 2023 · Shoegaze · front cover 32×32")

        # After the list is cleared nothing of those files comes back.
        browser.find_element(By.ID, "clear").click()
        self.wait(lambda: not self.rows(), "the list is empty")
        self.add_files(self.tone)
        self.assertEqual(self.summary("tone.wav"), "No tag")
        self.open_tag_editor("tone.wav")
        self.assertEqual(self.tag_field("title").get_attribute("value"), "")
        browser.find_element(By.ID, "tag-cancel").click()
        browser.find_element(By.ID, "export").click()
        self.assertNotIn("title", ffprobe_tags(self.download(self.finished_row("tone.wav"), "tone.mp3")))

    def tick_editor_fields(self, fields):
        for name, value in fields.items():
            self.type_into(self.tag_field(name), value)

    def test_the_sample_rate_returns_and_a_bit_rate_not_offered_is_answered(self):
        browser = self.browser
        self.fresh_page()
        self.add_files(self.tone)
        self.tick("highquality", False)
        self.move_bit_rate_to("192")
        self.wait(lambda: self.chosen_rate() == "44.100 kHz", "the source's rate")
        self.move_bit_rate_to("16")
        self.wait(lambda: self.chosen_rate() != "44.100 kHz", "a rate the low bit rate offers")
        self.move_bit_rate_to("192")
        self.wait(lambda: self.chosen_rate() == "44.100 kHz", "the rate returns to the source's")

        box = self.control("valuebox", "bitrate")
        for typed, answer in (("100", "bit rate 100 kbit/s is not offered for stereo "
                                      "(nearest offered: 96 and 112 kbit/s)"),
                              ("1000", "bit rate 1000 kbit/s is not offered for stereo (nearest offered: 320 kbit/s)"),
                              ("-5", "bit rate -5 kbit/s is not offered for stereo (nearest offered: 16 kbit/s)")):
            with self.subTest(typed=typed):
                self.type_into(box, typed)
                box.send_keys(Keys.ENTER)
                self.wait(lambda: browser.find_element(By.ID, "bitrate-refusal").text == answer, "the answer")
                note = browser.find_element(By.ID, "bitrate-refusal")
                self.assertTrue(note.is_displayed())
                self.assertIn("bitrate-refusal", box.get_attribute("aria-describedby"))
                self.assertEqual(self.control("slider", "bitrate").get_attribute("value"),
                                 str(STEREO_BIT_RATES.index("192")), "the bit rate stays")
                self.assertEqual(self.menu_entries(), ["32.000 kHz", "44.100 kHz", "48.000 kHz"])
                # Nothing converts while the refusal stands, and the page says why.
                self.assertFalse(browser.find_element(By.ID, "export").is_enabled())
                self.assertIn(answer, browser.find_element(By.ID, "export-why").text)
        self.type_into(box, "224")
        box.send_keys(Keys.ENTER)
        self.wait(lambda: not browser.find_element(By.ID, "bitrate-refusal").is_displayed(), "the answer goes")
        self.wait(lambda: self.control("slider", "bitrate").get_attribute("value") == str(
            STEREO_BIT_RATES.index("224")), "an offered bit rate is taken")
        # What the page showed travels with the request: a conversion with anything else is refused.
        shown = browser.execute_script("return shownExport()")
        self.assertEqual(shown["bitRateKbps"], 224)
        for what, changed in (("bit rate", {"bitRateKbps": 192}), ("sample rate", {"rateHz": 32000}),
                              ("High Quality Mode", {"highQuality": not shown["highQuality"]}),
                              ("encoding mode", {"mode": "vbr"}), ("channel choice", {"channels": 1 - shown["channels"]}),
                              ("sample rate", {"files": {}}), ("tag", {"tags": {}}), (None, None)):
            with self.subTest(differs=what):
                body = {"shown": dict(shown, **changed)} if changed else {}
                with self.assertRaises(urllib.error.HTTPError) as refused:
                    self.post("/api/export", json.dumps(body).encode(), "application/json")
                self.assertEqual(refused.exception.code, 409)
                self.assertIn("the page showed another " + what if what else "did not say what the page shows",
                              refused.exception.read().decode())
        self.assertEqual(self.row_of("tone.wav").find_element(By.CSS_SELECTOR, ".progress-text").text, "",
                         "nothing was converted")
        browser.find_element(By.ID, "export").click()
        result = self.finished_row("tone.wav").find_element(By.CSS_SELECTOR, "td.result").text
        self.assertIn("MP3 224 kbit/s 44.1 kHz", result)
        self.assertRegex(result, r"(?s)\d+ %|realtime|frames")

    def test_each_file_its_rate_its_own_conversion_and_only_what_changed(self):
        browser = self.browser
        self.fresh_page()
        self.add_files(self.tagged, self.tone)
        self.tick("highquality", False)
        self.move_bit_rate_to("128")
        ids = {name: self.row_of(name).get_attribute("data-file") for name in ("tagged.flac", "tone.wav")}
        work = os.path.join(self.work, gui_folders(self.work)[0])
        made_path = lambda name: os.path.join(work, "out-%s.mp3" % ids[name])
        made = lambda name: os.stat(made_path(name))
        output = lambda name: self.row_of(name).find_element(By.CSS_SELECTOR, ".file-output").text
        result = lambda name: self.row_of(name).find_element(By.CSS_SELECTOR, ".result-text").text
        export = browser.find_element(By.ID, "export")

        def export_and_probe(*names):
            export.click()
            self.wait(lambda: not export.is_enabled() and all(
                self.finished_row(name) and "changed since" not in result(name) for name in names), "exported")
            return {name: ffprobe(os.path.join(work, "out-%s.mp3" % ids[name]))["streams"][0] for name in names}

        # Each file keeps its own rate, and its row says so.
        rate = Select(browser.find_element(By.ID, "rate"))
        self.assertEqual(rate.options[0].text, "Each file's own rate")
        self.wait(lambda: output("tagged.flac") == "MP3: 48 kHz, kept" and output("tone.wav") == "MP3: 44.1 kHz, kept",
                  "each file keeps its rate")
        streams = export_and_probe("tagged.flac", "tone.wav")
        self.assertEqual([streams[name]["sample_rate"] for name in ("tagged.flac", "tone.wav")], ["48000", "44100"])
        self.assertEqual(browser.find_element(By.ID, "export-why").text,
                         "Every sound file is converted with these settings.")

        # One rate for every file: each row says what it gets.
        rate.select_by_visible_text("32 kHz")
        self.wait(lambda: output("tagged.flac") == "MP3: 32 kHz, from 48 kHz" and
                  output("tone.wav") == "MP3: 32 kHz, from 44.1 kHz", "every file gets 32 kHz")
        self.assertIn("changed since", result("tone.wav"))
        streams = export_and_probe("tagged.flac", "tone.wav")
        self.assertEqual({stream["sample_rate"] for stream in streams.values()}, {"32000"})

        # Export converts again only what changed; a row's own Export converts that file in any case.
        untouched = made("tone.wav")
        self.open_tag_editor("tagged.flac")
        self.tick_editor_fields({"title": "Changed"})
        browser.find_element(By.ID, "tag-save").click()
        self.wait(lambda: "changed since" in result("tagged.flac"), "the row tells the result is out of date")
        self.assertNotIn("changed since", result("tone.wav"))
        export_and_probe("tagged.flac")
        self.assertEqual(id3v2_frames(os.path.join(work, "out-%s.mp3" % ids["tagged.flac"]))["TIT2"], "Changed")
        self.assertEqual((made("tone.wav").st_ino, made("tone.wav").st_mtime_ns),
                         (untouched.st_ino, untouched.st_mtime_ns), "the file that did not change is not converted")
        self.row_of("tone.wav").find_element(By.CSS_SELECTOR, ".convert-one").click()
        self.wait(lambda: self.finished_row("tone.wav") and "changed since" not in result("tone.wav") and
                  os.path.exists(made_path("tone.wav")) and
                  made("tone.wav").st_mtime_ns != untouched.st_mtime_ns,
                  "the one file is converted again")

        # Mono and an ID3v2.3 tag, as export --channels 1 --id3v2-version 3 make them.
        Select(browser.find_element(By.ID, "channels")).select_by_value("1")
        Select(browser.find_element(By.ID, "id3v2")).select_by_value("3")
        streams = export_and_probe("tagged.flac", "tone.wav")
        self.assertEqual({stream["channels"] for stream in streams.values()}, {1})
        self.assertEqual(id3v2_frames(os.path.join(work, "out-%s.mp3" % ids["tagged.flac"]))["version"], "2.3")
        self.assertNotIn("ID3v2", result("tone.wav"), "a file without fields gets no ID3v2 tag, and says none")

        # Imports to FLAC with 24-bit samples and dither; float takes no dither.
        self.add_files(self.download(self.row_of("tagged.flac"), "tagged.mp3"))
        Select(browser.find_element(By.ID, "import-type")).select_by_value("flac")
        format_menu = Select(browser.find_element(By.ID, "import-format"))
        format_menu.select_by_value("float")
        self.wait(lambda: not browser.find_element(By.ID, "dither").is_enabled(), "no dither for float")
        format_menu.select_by_value("s24")
        self.wait(lambda: browser.find_element(By.ID, "dither").is_enabled(), "dither for integers")
        browser.find_element(By.ID, "dither").click()
        self.wait(lambda: json.loads(self.fetch("/api/state?token=" + self.token))["options"]["dither"], "dither on")
        browser.find_element(By.ID, "import").click()
        row = self.finished_row("downloaded-tagged.mp3")
        self.assertIn("FLAC s24 dithered 1 ch 32 kHz", row.find_element(By.CSS_SELECTOR, "td.result").text)
        probe = ffprobe(self.download(row, "downloaded-tagged.flac"))
        stream = probe["streams"][0]
        self.assertEqual((stream["codec_name"], stream["bits_per_raw_sample"]), ("flac", "24"))
        tags = {key.lower(): value for key, value in probe["format"].get("tags", {}).items()}
        self.assertEqual(tags.get("title"), "Changed", "the MP3's tags are carried as import carries them")

        # A file removed is gone with its upload and its result; the focus goes on to the next file.
        self.row_of("tone.wav").find_element(By.CSS_SELECTOR, ".remove").click()
        self.wait(lambda: "tone.wav" not in [row.find_element(By.CSS_SELECTOR, ".file-name").text
                                             for row in self.rows()], "the file is out of the list")
        self.wait(lambda: browser.switch_to.active_element.get_attribute("class") == "remove", "focus moves on")
        self.assertFalse([name for name in os.listdir(work) if name.startswith(("in-%s." % ids["tone.wav"],
                                                                                "out-%s." % ids["tone.wav"]))])

    def test_errors_stay_until_dismissed(self):
        browser = self.browser
        self.fresh_page()
        notes = os.path.join(self.work, "notes.txt")
        with open(notes, "w") as text:
            text.write("not a sound\n")
        self.pick_file(notes)
        self.wait(lambda: browser.find_elements(By.CSS_SELECTOR, "#notices .notice"), "the error shows")
        self.assertIn("notes.txt", browser.find_element(By.CSS_SELECTOR, "#notices .notice").text)
        # States come and go (another file, the stream's heartbeats); the error stays.
        self.add_files(self.tone)
        time.sleep(2.5)
        self.assertEqual(len(browser.find_elements(By.CSS_SELECTOR, "#notices .notice")), 1)
        browser.find_element(By.CSS_SELECTOR, "#notices .notice button").click()
        self.wait(lambda: not browser.find_elements(By.CSS_SELECTOR, "#notices .notice"), "dismissed")

        # An upload over the limit is answered in the page without being sent.
        big = os.path.join(self.work, "big.wav")
        with open(big, "wb") as sparse:
            sparse.truncate((4 << 30) + 1)
        self.pick_file(big)
        self.wait(lambda: browser.find_elements(By.CSS_SELECTOR, "#notices .notice"), "the limit shows")
        self.assertIn("big.wav: larger than the 4 GiB this page takes for one file",
                      browser.find_element(By.CSS_SELECTOR, "#notices .notice").text)
        os.remove(big)
        self.assertEqual([row.find_element(By.CSS_SELECTOR, ".file-name").text for row in self.rows()], ["tone.wav"])

    def test_names_in_utf8_and_every_result_in_one_zip(self):
        browser = self.browser
        self.fresh_page()
        self.add_files(self.flac, self.tone)
        self.tick("highquality", False)
        browser.find_element(By.ID, "export").click()
        row = self.finished_row("02 Ça va.flac")
        self.finished_row("tone.wav")
        # The server's own answer names the file in UTF-8, with a plain fallback.
        href = urllib.parse.urlsplit(row.find_element(By.TAG_NAME, "a").get_attribute("href"))
        with urllib.request.urlopen(self.base + href.path + "?" + href.query, timeout=WAIT_SECONDS) as answer:
            disposition = answer.headers["Content-Disposition"]
            single = answer.read()
        self.assertEqual(disposition,
                         "attachment; filename=\"02 __a va.mp3\"; filename*=UTF-8''02%20%C3%87a%20va.mp3")
        # The browser saves it under that name.
        downloads = tempfile.mkdtemp(prefix="downloads-", dir=self.work)
        browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        row.find_element(By.TAG_NAME, "a").click()
        saved = os.path.join(downloads, "02 Ça va.mp3")
        self.wait(lambda: os.path.exists(saved), "the browser saves 02 Ça va.mp3")
        self.wait(lambda: os.path.getsize(saved) == len(single), "the whole file")

        browser.find_element(By.ID, "download-all").click()
        self.wait(lambda: os.path.exists(os.path.join(downloads, "mp3host.zip")), "the browser saves the zip")
        with zipfile.ZipFile(io.BytesIO(self.fetch("/api/download/all?token=" + self.token))) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), sorted(["02 Ça va.mp3", "tone.mp3"]))
            self.assertEqual(archive.read("02 Ça va.mp3"), single)
            self.assertEqual(archive.getinfo("02 Ça va.mp3").flag_bits & 0x800, 0x800, "the name is marked UTF-8")
            for name in archive.namelist():
                path = os.path.join(self.work, "zipped-" + name)
                with open(path, "wb") as out:
                    out.write(archive.read(name))
                self.assertEqual(ffprobe(path)["streams"][0]["codec_name"], "mp3")
        folder = os.path.join(self.work, [name for name in gui_folders(self.work)][0])
        self.assertFalse([name for name in os.listdir(folder) if name.endswith(".zip")], "the archive is gone")

    def test_by_keyboard_alone(self):
        browser = self.browser
        self.fresh_page()
        active = lambda: browser.switch_to.active_element
        describe = lambda element: (element.get_attribute("id") or element.get_attribute("data-param") or
                                    element.get_attribute("class") or element.tag_name)
        # The empty page: Tab reaches the file chooser, a real button with a visible focus.
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.TAB)
        self.assertEqual(active().get_attribute("id"), "choose")
        self.assertEqual(active().tag_name, "button")
        outline = browser.execute_script("return getComputedStyle(document.activeElement).outlineStyle")
        self.assertNotEqual(outline, "none", "focus is visible")
        self.add_files(self.tone)
        self.tick("highquality", False)

        # Tab goes through every control once, in the page's order.
        browser.execute_script("document.getElementById('choose').focus()")
        seen = []
        for _ in range(30):
            active().send_keys(Keys.TAB)
            seen.append(describe(active()))
            if seen[-1] == "export":
                break
        for wanted in ("link edit-tag", "convert-one", "remove", "clear", "bitrate", "samplerate", "highquality",
                       "addtag", "id3tag", "quality", "rate", "channels", "id3v2", "export"):
            self.assertIn(wanted, seen)

        # Settings by keys: the slider by arrows, the box by typing and Enter.
        slider = self.control("slider", "bitrate")
        slider.send_keys(Keys.HOME)
        self.wait(lambda: self.control("valuebox", "bitrate").get_attribute("value") == "16", "Home goes to 16")
        box = self.control("valuebox", "bitrate")
        self.type_into(box, "160")
        box.send_keys(Keys.ENTER)
        self.wait(lambda: self.control("slider", "bitrate").get_attribute("value") == str(
            STEREO_BIT_RATES.index("160")), "typed 160 is taken")

        # The editor: opened by Enter, Tab stays inside, Enter in a field saves, Escape leaves it unsaved, and
        # focus comes back to the button each time.
        edit = self.row_of("tone.wav").find_element(By.CSS_SELECTOR, ".edit-tag")
        dialog = browser.find_element(By.ID, "tag-dialog")
        for key, typed, kept in ((Keys.ENTER, "Keyboard Title", "Keyboard Title"),
                                 (Keys.ESCAPE, "Not Saved", "Keyboard Title")):
            with self.subTest(closed_by=typed):
                browser.execute_script("arguments[0].focus()", edit)
                active().send_keys(Keys.ENTER)
                self.wait(lambda: dialog.get_attribute("open") is not None and
                          active().get_attribute("name") == "title", "the editor opens with the focus on its title")
                self.type_into(active(), typed)
                for _ in range(20):
                    active().send_keys(Keys.TAB)
                    self.assertTrue(browser.execute_script(
                        "return document.getElementById('tag-dialog').contains(document.activeElement)"),
                        "focus stays inside")
                browser.execute_script("document.getElementById('tag-title-field').focus()")
                active().send_keys(key)
                self.wait(lambda: dialog.get_attribute("open") is None, "the editor closes")
                self.wait(lambda: active().get_attribute("class") == "link edit-tag", "focus returns to its button")
                self.wait(lambda: self.summary("tone.wav") == kept, "the tag as saved")

        browser.execute_script("document.getElementById('export').focus()")
        active().send_keys(Keys.ENTER)
        self.assertIn("MP3 160 kbit/s", self.finished_row("tone.wav").find_element(By.CSS_SELECTOR, "td.result").text)

    def assert_reachable_by_tab(self, what, within=None):
        """Tab reaches every control that can be used, within a dialog when one is open."""
        browser = self.browser
        wanted = browser.execute_script(
            "const root = arguments[0] ? document.querySelector(arguments[0]) : document;"
            "return [...root.querySelectorAll('button, input, select, textarea, a[href]')].filter((e) =>"
            " !e.disabled && !e.closest('[hidden]') && e.getClientRects().length &&"
            " (e.type !== 'radio' || e.checked));", within)
        self.assertTrue(wanted, what)
        browser.execute_script("arguments[0].focus()", wanted[0])
        seen = [browser.switch_to.active_element]
        for _ in range(2 * len(wanted) + 5):
            browser.switch_to.active_element.send_keys(Keys.TAB)
            seen.append(browser.switch_to.active_element)
        missed = [element.get_attribute("outerHTML")[:120] for element in wanted if element not in seen]
        self.assertEqual(missed, [], "Tab reaches every control of " + what)

    def test_every_state_by_keyboard_with_axe_in_light_dark_and_on_a_phone(self):
        browser = self.browser
        looks = {
            "desktop": ({}, "light"),
            "dark": ({}, "dark"),
            "phone": ({"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True}, "light"),
            "phone-dark": ({"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True}, "dark"),
            "narrow": ({"width": 360, "height": 844, "deviceScaleFactor": 1, "mobile": True}, "light"),
        }

        def look(name):
            metrics, scheme = looks[name]
            if metrics:
                browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            else:
                browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            browser.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
            self.assertEqual(browser.execute_script("return matchMedia('(prefers-color-scheme: dark)').matches"),
                             scheme == "dark")

        def converted():
            self.add_files(self.tagged, self.tone)
            browser.find_element(By.ID, "export").click()
            self.finished_row("tone.wav")
            self.finished_row("tagged.flac")
            self.wait(lambda: not browser.find_element(By.ID, "export").is_enabled(), "nothing left to convert")

        def refused():
            box = self.control("valuebox", "bitrate")
            self.type_into(box, "100")
            box.send_keys(Keys.ENTER)
            self.wait(lambda: browser.find_element(By.ID, "bitrate-refusal").is_displayed(), "the refusal shows")

        def module_editor():
            self.type_into(self.control("valuebox", "bitrate"), "128")
            self.control("valuebox", "bitrate").send_keys(Keys.ENTER)
            self.control("button", "id3tag").click()
            self.wait(lambda: browser.find_element(By.ID, "dialog").get_attribute("open") is not None and
                      browser.find_elements(By.CSS_SELECTOR, '#dialog-view [data-param="genre"] option'),
                      "the module's editor opens")

        def tag_editor():
            browser.find_element(By.ID, "dialog-close").click()
            self.wait(lambda: browser.find_element(By.ID, "dialog").get_attribute("open") is None, "it closes")
            self.open_tag_editor("tagged.flac")
            self.type_into(self.tag_field("track"), "two")
            browser.find_element(By.ID, "tag-save").click()
            self.wait(lambda: browser.find_elements(By.ID, "tag-track-refusal"), "the track is refused")

        # What each state is reached by from the one before, the dialog it has open, where it is looked at.
        states = (
            ("empty", lambda: None, None, ("desktop", "dark", "phone")),
            ("converted", converted, None, ("desktop", "dark", "phone", "phone-dark", "narrow")),
            ("refused", refused, None, ("desktop", "dark", "phone")),
            ("module-editor", module_editor, "#dialog", ("desktop", "dark", "phone")),
            ("tag-editor", tag_editor, "#tag-dialog", ("desktop", "dark", "phone")),
        )
        self.fresh_page()
        try:
            for state, reach, dialog, where in states:
                look("desktop")
                reach()
                with self.subTest(state=state):
                    self.assert_reachable_by_tab(state, dialog)
                for name in where:
                    with self.subTest(state=state, look=name):
                        look(name)
                        self.assert_accessible("%s (%s)" % (state, name))
                        self.assert_no_sideways_scrolling("%s (%s)" % (state, name))
                        if state == "converted" and looks[name][0]:
                            # The list is cards: a file's result and its download are on screen, not beside it.
                            link = self.row_of("tone.wav").find_element(By.TAG_NAME, "a")
                            self.assertLessEqual(link.rect["x"] + link.rect["width"], looks[name][0]["width"])
                        if name != "narrow":
                            self.screenshot("%s-%s" % (state, name))
        finally:
            browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--mp3host", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--axe", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build",
                                                      "npm", "node_modules", "axe-core", "axe.min.js"),
                        help="axe-core's script (scripts/install-deps.sh installs it)")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
