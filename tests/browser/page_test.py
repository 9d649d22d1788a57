#!/usr/bin/env python3
"""The page of `mp3host gui` in a real browser: Debian's headless Chromium driven
through WebDriver (chromium-driver, python3-selenium), as a user works with it."""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request
import wave

from selenium import webdriver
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
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(executable_path=driver), options=options)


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
        if status != 0 or left:
            raise AssertionError("mp3host gui ended with status %d, leaving %s" % (status, left))

    # ---- helpers

    def wait(self, condition, what):
        return WebDriverWait(self.browser, WAIT_SECONDS).until(lambda _: condition(), message=what)

    def control(self, kind, name, within="#settings"):
        return self.browser.find_element(
            By.CSS_SELECTOR, '%s [data-control="%s"][data-param="%s"]' % (within, kind, name))

    def menu_entries(self, name="samplerate", within="#settings"):
        return [option.text for option in Select(self.control("menu", name, within)).options]

    def move_bit_rate_to(self, kilobits):
        slider = self.control("slider", "bitrate")
        slider.send_keys(Keys.HOME)
        for _ in range(STEREO_BIT_RATES.index(kilobits)):
            slider.send_keys(Keys.ARROW_RIGHT)
        self.wait(lambda: self.control("valuebox", "bitrate").get_attribute("value") == kilobits,
                  "the value box shows " + kilobits)

    def type_into(self, field, text):
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)

    def fetch(self, path):
        with urllib.request.urlopen(self.base + path, timeout=WAIT_SECONDS) as response:
            return response.read()

    def pick_file(self, path):
        self.browser.find_element(By.ID, "picker").send_keys(path)

    def finished_row(self, name):
        def result():
            for row in self.browser.find_elements(By.CSS_SELECTOR, "#files tbody tr"):
                cells = row.find_elements(By.TAG_NAME, "td")
                if cells[0].text == name and row.find_elements(By.TAG_NAME, "a"):
                    return row
            failed = self.browser.find_elements(By.CSS_SELECTOR, "#files td.failed")
            self.assertFalse(failed and failed[0].text, "a conversion failed")
            return None
        try:
            return self.wait(result, name + " is converted")
        except Exception:
            print("page message:", self.browser.find_element(By.ID, "message").text, file=sys.stderr)
            print("state:", self.fetch("/api/state?token=" + self.token)[:3000], file=sys.stderr)
            print("events:", self.browser.execute_script("return events.readyState"), file=sys.stderr)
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

    def post(self, path, body, content_type):
        request = urllib.request.Request(self.base + path + "?token=" + self.token, data=body,
                                         headers={"Content-Type": content_type}, method="POST")
        with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as response:
            return json.loads(response.read())

    # ---- tests

    def test_names_from_the_page_never_name_files(self):
        with open(self.tone, "rb") as source:
            sound = source.read()
        name = "../escape.wav"
        boundary = "mp3host-test-boundary"
        body = (("--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
                 "Content-Type: audio/wav\r\n\r\n" % (boundary, name)).encode() + sound +
                ("\r\n--%s--\r\n" % boundary).encode())
        state = self.post("/api/files", body, "multipart/form-data; boundary=" + boundary)
        self.assertEqual([entry["name"] for entry in state["files"]], [name], "the name is only shown")
        folders = [entry for entry in os.listdir(self.work) if entry.startswith("mp3host-gui-")]
        self.assertEqual(len(folders), 1)
        self.assertFalse(os.path.exists(os.path.join(self.work, "escape.wav")))
        kept = os.listdir(os.path.join(self.work, folders[0]))
        self.assertEqual(kept, ["in-%d.wav" % state["files"][0]["id"]], "the upload has a name of the program's")
        self.assertEqual(self.post("/api/clear", b"{}", "application/json")["files"], [])
        self.assertEqual(os.listdir(os.path.join(self.work, folders[0])), [])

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
        server = subprocess.Popen([ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port", str(port)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  env=dict(os.environ, TMPDIR=self.work))
        try:
            self.assertRegex(server.stdout.readline(), r"^http://127\.0\.0\.1:%d/\?token=[0-9a-f]{32}$" % port)
        finally:
            # At once: a signal right after the start ends the program too.
            server.send_signal(signal.SIGTERM)
            self.assertEqual(server.wait(timeout=WAIT_SECONDS), 0)
            server.stdout.close()

    def test_requests_without_the_token_are_refused(self):
        for path in ("/", "/page.js", "/api/state", "/api/download/1", "/?token=" + "0" * 32,
                     "/api/state?token=" + self.token[:-1]):
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as refused:
                    self.fetch(path)
                self.assertEqual(refused.exception.code, 403)
        self.assertIn(b'"files"', self.fetch("/api/state?token=" + self.token))
        host = urllib.parse.urlsplit(self.url).hostname
        self.assertEqual(host, "127.0.0.1", "the page is served on the loopback interface only")

    def test_the_encoding_mode_beside_the_module_view(self):
        browser = self.browser
        browser.get(self.url)
        self.wait(lambda: browser.title == "mp3host", "the page loads")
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

        # A value outside the range is refused with the range; back to the constant rate, its rates come back.
        request = urllib.request.Request(self.base + "/api/encoding?token=" + self.token,
                                         data=json.dumps({"mode": "vbr", "quality": 12}).encode(),
                                         headers={"Content-Type": "application/json"}, method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=WAIT_SECONDS)
        self.assertIn(b"0 (best) to 9.999", refused.exception.read())
        browser.find_element(By.ID, "clear").click()
        self.wait(lambda: not browser.find_elements(By.CSS_SELECTOR, "#files tbody tr"), "the list is empty")
        browser.find_element(By.CSS_SELECTOR, '#encoding input[value="cbr"]').click()
        self.wait(lambda: json.loads(self.fetch("/api/state?token=" + self.token))["encoding"]["mode"] == "cbr",
                  "the constant bit rate again")

    def test_the_settings_view_the_editor_and_the_conversions_in_the_browser(self):
        browser = self.browser
        browser.get(self.url)
        self.wait(lambda: browser.title == "mp3host", "the page loads")
        self.pick_file(self.tone)
        self.wait(lambda: browser.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                  "the settings view appears for the file's format")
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
        self.control("checkbox", "highquality").click()
        self.wait(lambda: not self.control("menu", "samplerate").is_enabled(), "the menu is disabled")
        self.assertEqual(Select(self.control("menu", "samplerate")).first_selected_option.text, "44.100 kHz")
        self.control("checkbox", "addtag").click()
        self.wait(lambda: self.control("checkbox", "addtag").is_selected(), "the tag box is ticked")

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
        self.assertIn("MP3 192 kbit/s 44100 Hz high quality with ID3v1 tag", result)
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
        self.assertIn("WAV s16 2 ch 44100 Hz", row.find_element(By.CSS_SELECTOR, "td.result").text)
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


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--mp3host", required=True)
    parser.add_argument("--module", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
