#!/usr/bin/env python3
"""mp3host.exe gui under Wine, its page loaded by headless Chromium on the Linux side: the server over Winsock
answers the page, takes a file and gives its MP3 back; the console stays quiet."""
import argparse
import os
import shutil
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
        wine = os.environ.get("WINE") or ("/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64")
                                          else shutil.which("wine"))
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not wine or not chromium:
            self.skipTest("needs Wine and Chromium")
        env = dict(os.environ, WINEDEBUG="-all")
        self.server = subprocess.Popen([wine, ARGS.mp3host, "--module", ARGS.module, "gui", "--no-browser",
                                        "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                       env=env, cwd=self.work)
        self.url = self.server.stdout.readline().strip()
        if not self.url:
            self.server.kill()
            self.fail("mp3host.exe gui printed no address: " + self.server.stderr.read())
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

    def tearDown(self):
        if hasattr(self, "browser"):
            self.browser.quit()
        if hasattr(self, "server"):
            self.server.kill()
            self.server.wait(timeout=WAIT_SECONDS)
            self.server.stdout.close()
            self.server.stderr.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_the_page_converts_a_file_through_the_windows_server(self):
        self.assertRegex(self.url, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$")
        tone = os.path.join(self.work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440"],
                       check=True)
        wait = WebDriverWait(self.browser, WAIT_SECONDS)
        self.browser.get(self.url)
        wait.until(lambda b: b.execute_script("return shownVersion") >= 0, "the page has the state")
        self.browser.find_element(By.ID, "picker").send_keys(tone)
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, '#settings [data-control="slider"]'),
                   "the module's settings view")
        self.browser.find_element(By.ID, "export").click()
        link = wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#files tbody tr a"), "the result")[0]
        with urllib.request.urlopen(link.get_attribute("href"), timeout=WAIT_SECONDS) as answer:
            mp3 = answer.read()
        # An MP3: a tag or a frame's sync first.
        self.assertTrue(mp3[:3] == b"ID3" or (mp3[0] == 0xFF and mp3[1] & 0xE0 == 0xE0), mp3[:4])
        with urllib.request.urlopen(self.url.split("/?")[0] + "/favicon.ico", timeout=WAIT_SECONDS) as icon:
            self.assertEqual(icon.read()[:4], b"\0\0\1\0")
        noisy = [entry for entry in self.browser.get_log("browser") if entry["level"] in ("WARNING", "SEVERE")]
        self.assertEqual(noisy, [], "the browser's console")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--mp3host", required=True)
    parser.add_argument("--module", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
