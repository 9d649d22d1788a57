#!/usr/bin/env python3
"""mp3host.exe gui under Wine, its page loaded by headless Chromium on the Linux side: the server over Winsock
answers the page, takes a file and gives its MP3 back; the console stays quiet. Again with a temporary folder
whose name is not ASCII: uploads, products, their removal and the work folder's are named through the wide API."""
import argparse
import json
import ntpath
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
WAIT_SECONDS = 120  # Wine starts slowly on a loaded machine


class PageUnderWineTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="mp3host-wine-page-")
        self.wine = os.environ.get("WINE") or ("/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64")
                                               else shutil.which("wine"))
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not self.wine or not chromium:
            self.skipTest("needs Wine and Chromium")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--user-data-dir=" + os.path.join(self.work, "profile")):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        self.browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)

    def serve(self, temp=None):
        """Starts mp3host.exe gui, with `temp` (a Linux folder) for its temporary folder if given."""
        env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8")
        command = [self.wine, ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser", "--port", "0"]
        if temp:
            # Wine gives a program TMP and TEMP from its registry, whatever the environment says; cmd sets them.
            # Wine would quote a quoted name again for cmd: the build's names go unquoted.
            command = [self.wine, "cmd", "/c", f"set TMP={windows_path(temp)}&& set TEMP={windows_path(temp)}&& " +
                       " ".join(windows_path(word) if os.path.isabs(word) else word for word in command[1:])]
        # A group of its own, which tells mp3host.exe's process under cmd and ends it with cmd.
        self.server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                                       cwd=self.work, start_new_session=True)
        self.url = self.server.stdout.readline().strip()
        if not self.url:
            self.fail("mp3host.exe gui printed no address: " + self.server.stderr.read())

    def tearDown(self):
        if hasattr(self, "browser"):
            self.browser.quit()
        if hasattr(self, "server"):
            try:
                os.killpg(self.server.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.server.wait(timeout=WAIT_SECONDS)
            self.server.stdout.close()
            self.server.stderr.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def export_a_tone(self, temp=None):
        """The MP3 the page exports of a tone it was given."""
        self.serve(temp)
        self.assertRegex(self.url, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$")
        tone = os.path.join(self.work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440"],
                       check=True)
        self.wait = WebDriverWait(self.browser, WAIT_SECONDS)
        self.browser.get(self.url)
        self.wait.until(lambda b: b.execute_script("return shownVersion") >= 0, "the page has the state")
        self.browser.find_element(By.ID, "picker").send_keys(tone)
        self.wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                        "the module's settings view")
        self.browser.find_element(By.ID, "export").click()
        link = self.wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#files tbody tr a"), "the result")[0]
        with urllib.request.urlopen(link.get_attribute("href"), timeout=WAIT_SECONDS) as answer:
            mp3 = answer.read()
        # An MP3: a tag or a frame's sync first.
        self.assertTrue(mp3[:3] == b"ID3" or (mp3[0] == 0xFF and mp3[1] & 0xE0 == 0xE0), mp3[:4])
        return mp3

    def test_the_page_converts_a_file_through_the_windows_server(self):
        self.export_a_tone()
        with urllib.request.urlopen(self.url.split("/?")[0] + "/favicon.ico", timeout=WAIT_SECONDS) as icon:
            self.assertEqual(icon.read()[:4], b"\0\0\1\0")
        noisy = [entry for entry in self.browser.get_log("browser") if entry["level"] in ("WARNING", "SEVERE")]
        self.assertEqual(noisy, [], "the browser's console")

    def test_a_temporary_folder_not_ascii(self):
        temp = os.path.join(self.work, "Temp \u00c7 \u65e5\u672c")
        os.mkdir(temp)
        mp3 = self.export_a_tone(temp)
        [folder] = [os.path.join(temp, name) for name in os.listdir(temp)]
        # The MP3 back in and imported: the WAV's size is read in the work folder.
        again = os.path.join(self.work, "again.mp3")
        with open(again, "wb") as file:
            file.write(mp3)
        self.browser.find_element(By.ID, "picker").send_keys(again)
        self.wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#files tbody tr")) == 2, "the MP3 listed")
        self.browser.find_elements(By.CSS_SELECTOR, "#files tbody tr .convert-one")[1].click()
        self.wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#files tbody tr a")) == 2, "the WAV")
        wav = self.browser.execute_script("return lastState.files[1]")
        self.assertGreater(wav["result"]["bytes"], 44, json.dumps(wav))
        # Removing the tone takes its upload and its MP3 out of the work folder.
        before = len(os.listdir(folder))
        self.browser.find_element(By.CSS_SELECTOR, "#files tbody tr .remove").click()
        self.wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#files tbody tr")) == 1, "the tone gone")
        self.assertEqual(len(os.listdir(folder)), before - 2, os.listdir(folder))
        with urllib.request.urlopen(self.url.replace("/?", "/api/download/all?"), timeout=WAIT_SECONDS) as answer:
            self.assertEqual(answer.read()[:2], b"PK")
        # Ctrl-C to mp3host.exe alone: cmd, which waits for it, ends after it.
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as file:
                    program = file.read().replace(b"\0", b" ").split(b" ")[0]
                if os.getpgid(int(pid)) == self.server.pid and ntpath.basename(program) == b"mp3host.exe":
                    os.kill(int(pid), signal.SIGINT)
            except OSError:
                pass  # a process gone meanwhile
        self.server.wait(timeout=WAIT_SECONDS)
        self.assertEqual(os.listdir(temp), [], "the work folder is removed at the end")


def windows_path(path):
    """The name Wine's Z: drive gives a Linux path."""
    return "Z:" + path.replace("/", "\\")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--mp3host", required=True)
    parser.add_argument("--module", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
