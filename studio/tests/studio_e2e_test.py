#!/usr/bin/env python3
"""End-to-end test of ape-studio in headless Chromium driven by Selenium: only what needs the page.

Starts ape-studio on a copy of the fountain scene in a temporary folder (saves land there), opens
the printed address and works the page as a user would. Every wait on the page is bounded.

Usage: studio_e2e_test.py --studio PATH/ape-studio --scene scenes/fountain.json
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
WAIT_SECONDS = 60  # an upper bound only: on a loaded machine or under the sanitizers it is slow

# A hash of the viewport's pixels, the frames drawn, and how many colours a sample of the pixels
# holds: enough to tell pictures apart and to see that something is drawn.
CANVAS_DIGEST = """
const canvas = document.getElementById('viewport');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let hash = 0;
const colours = new Set();
for (let i = 0; i < data.length; i += 4) {
  hash = (hash * 31 + data[i] * 7 + data[i + 1] * 3 + data[i + 2]) | 0;
  if (i % 388 === 0) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
}
return [hash, window.studio.frames, colours.size];
"""


class StudioPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='ape-studio-e2e-')
        cls.scene = os.path.join(cls.folder, 'fountain.json')
        shutil.copy(ARGS.scene, cls.scene)
        cls.server = subprocess.Popen([ARGS.studio, cls.scene, '--port', '0'],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in cls.server.stdout:  # until the address, or the end of the output
            match = re.search(r'(http://\S+)', line)
            if match:
                break
        else:
            cls.server.kill()
            raise RuntimeError('ape-studio printed no address')
        options = Options()
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                         '--window-size=1600,1200', '--user-data-dir=' + os.path.join(cls.folder, 'profile')):
            options.add_argument(argument)
        options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
        service = Service(shutil.which('chromedriver') or '/usr/bin/chromedriver')
        cls.browser = webdriver.Chrome(service=service, options=options)
        cls.browser.get(match.group(1))
        cls.wait_for(lambda b: b.execute_script('return window.studio && window.studio.frames') > 3)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        try:
            cls.server.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            cls.server.kill()
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def wait_for(cls, condition, what='condition'):
        # The inspector is drawn afresh after each change: an element may go between two looks.
        return WebDriverWait(cls.browser, WAIT_SECONDS, poll_frequency=0.1,
                             ignored_exceptions=[StaleElementReferenceException]).until(condition, what)

    def script(self, text):
        return self.browser.execute_script('return ' + text)

    def digest(self):
        return self.browser.execute_script(CANVAS_DIGEST)

    def field(self, link, selector='input[type=number]'):
        return self.wait_for(lambda b: b.find_element(
            By.CSS_SELECTOR, '#inspector .field[data-link="%s"] %s' % (link, selector)), link)

    def set_number(self, link, value, selector='input[type=number]'):
        def attempt(browser):  # again if the inspector is drawn afresh meanwhile
            field = self.field(link, selector)
            field.clear()
            field.send_keys(str(value), Keys.TAB)  # the change event sends the edit
            return True
        self.wait_for(attempt, link)

    def wait_for_undo_depth(self, depth, what):
        self.wait_for(lambda b: self.script('window.studio.state.undo') == depth, what)

    def play(self, playing=True):
        if self.script('window.studio.state.playing') != playing:
            self.browser.find_element(By.ID, 'play').click()
        self.wait_for(lambda b: self.script('window.studio.state.playing') == playing)

    def settled(self):
        first = self.digest()
        time.sleep(0.3)  # a browser test polls: two looks a moment apart
        return self.digest() == first

    def test_1_viewport_moves_and_shows_particles(self):
        self.play()
        first = self.digest()
        self.wait_for(lambda b: self.script('window.studio.frames') > first[1] + 5)
        second = self.digest()
        self.assertNotEqual(first[0], second[0], 'the picture does not change between frames')
        # The floor, the background and the sparks: many colours, not a blank picture.
        self.assertGreater(second[2], 20, 'the viewport is blank')

    def test_2_births_per_second_raises_the_live_plot(self):
        self.play()
        self.wait_for(lambda b: self.script('window.studio.history.length') > 30)
        before = max(s['live'] for s in self.script('window.studio.history'))
        self.set_number('Births Per Second', 4000)
        self.wait_for(lambda b: self.script("Math.max(...Chart.getChart('plot-live').data.datasets[0]"
                                            ".data.slice(-20))") > before * 1.5,
                      'live particles rise above %d' % (before * 1.5))

    # The undo re-simulates frame 30 from the start: the picture is the one scrubbed to.
    def test_3_scrubbing_then_undo_restores_an_envelope_edit(self):
        self.play(False)
        self.wait_for(lambda b: self.settled(), 'the last frame sent is drawn')
        self.browser.execute_script("const s = document.getElementById('scrub'); s.value = 30;"
                                    "s.dispatchEvent(new Event('change'));")
        self.wait_for(lambda b: b.find_element(By.ID, 'frame-label').text.startswith('30 /'), 'frame 30')
        self.wait_for(lambda b: self.settled(), 'picture settles')
        at_30, undo_depth = self.digest()[0], self.script('window.studio.state.undo')
        key = 'input[data-key="0"][data-axis="y"]'
        self.set_number('Green Color Envelope', 0, key)
        self.wait_for_undo_depth(undo_depth + 1, 'the edit is taken')
        self.wait_for(lambda b: self.digest()[0] != at_30, 'the picture changes')
        self.browser.find_element(By.ID, 'undo').click()
        self.wait_for_undo_depth(undo_depth, 'the undo is taken')
        self.wait_for(lambda b: self.digest()[0] == at_30, 'the picture is as before the edit')
        # The inspector drawn afresh for the undo, so that the next edit goes to the new one.
        self.wait_for(lambda b: self.field('Green Color Envelope', key).get_attribute('value') != '0')

    def test_4_refused_edit_shows_beside_the_field(self):
        self.set_number('ParticleCount', -5)
        message = self.wait_for(lambda b: self.field('ParticleCount', '.message').text or None,
                                'a message beside ParticleCount')
        self.assertIn('ParticleCount', message)

    def test_5_save_and_open_the_saved_file(self):
        undo_depth = self.script('window.studio.state.undo')
        self.set_number('Lifespan_Max', 2.25)
        self.wait_for_undo_depth(undo_depth + 1, 'the edit is taken')
        name = self.browser.find_element(By.ID, 'save-name')
        name.clear()
        name.send_keys('saved_scene.json')
        self.browser.find_element(By.ID, 'save').click()
        self.wait_for(lambda b: 'saved' in b.find_element(By.ID, 'file-message').text)
        self.browser.find_element(By.ID, 'open').click()
        self.wait_for(lambda b: self.script('window.studio.state.scene') == 'saved_scene.json')
        self.wait_for(lambda b: self.field('Lifespan_Max').get_attribute('value') == '2.25',
                      'the opened file shows its Lifespan_Max')
        frames = self.script('window.studio.frames')
        self.play()
        self.wait_for(lambda b: self.script('window.studio.frames') > frames + 3, 'the opened scene plays')


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--studio', required=True)
    parser.add_argument('--scene', required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
