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
from selenium.common.exceptions import ElementNotInteractableException, StaleElementReferenceException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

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

# The canvas rows of a curve's unpicked key marks (drawn in #fc6).
CURVE_MARKS = """
const canvas = arguments[0];
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const rows = new Set();
for (let i = 0; i < data.length; i += 4) {
  if (data[i] === 255 && data[i + 1] === 204 && data[i + 2] === 102) rows.add(Math.floor(i / 4 / canvas.width));
}
return [...rows].sort((a, b) => a - b).map((row) => row / canvas.height);
"""


class StudioBrowser:
    """The studio on a copy of a scene in a temporary folder, and Chromium on its page."""
    source = None  # a scene beside --scene instead of it
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='ape-studio-e2e-')
        cls.scene = os.path.join(cls.folder, cls.source or os.path.basename(ARGS.scene))
        shutil.copy(os.path.join(os.path.dirname(ARGS.scene), cls.source) if cls.source else ARGS.scene, cls.scene)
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
        # The inspector is drawn afresh after each change: an element may go between two looks, or
        # while the driver acts on it (then the driver finds it stale or not interactable).
        return WebDriverWait(cls.browser, WAIT_SECONDS, poll_frequency=0.1,
                             ignored_exceptions=[StaleElementReferenceException,
                                                 ElementNotInteractableException]).until(condition, what)

    def script(self, text):
        return self.browser.execute_script('return ' + text)

    def digest(self):
        return self.browser.execute_script(CANVAS_DIGEST)

    def field(self, link, selector='input[type=number]'):
        """The element `selector` in the link's field, or anywhere in the inspector for link None."""
        scope = '#inspector .field[data-link="%s"]' % link if link else '#inspector'
        return self.wait_for(lambda b: b.find_element(By.CSS_SELECTOR, scope + ' ' + selector), link or selector)

    def set_number(self, link, value, selector='input[type=number]'):
        self.inspector_current()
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

    def document(self, part='d'):
        """The scene's document d, or `part` of it written in JavaScript (the driver's objects lose the
        order of keys: Object.keys(d.channels) keeps it)."""
        return self.browser.execute_async_script(
            "const done = arguments[0]; fetch('/api/document', {headers: {'X-Studio-Token': "
            "document.querySelector('meta[name=studio-token]').content}}).then(r => r.json())"
            ".then((d) => done(" + part + "));")

    def links(self):
        return self.document()['channels']['sparks']['links']

    def write(self, name, text):
        with open(os.path.join(self.folder, name), 'w') as out:
            out.write(text)

    def read(self, name):
        with open(os.path.join(self.folder, name)) as source:
            return source.read()

    def choose(self, choice, question=''):
        """Answers the page's question (which must hold `question`) with the button `choice`."""
        self.wait_for(lambda b: b.find_element(By.ID, 'ask').get_attribute('open') is not None, 'a question')
        self.assertIn(question, self.browser.find_element(By.ID, 'ask-text').text)
        button = [b for b in self.browser.find_elements(By.CSS_SELECTOR, '#ask-choices button') if b.text == choice]
        button[0].click()

    def name_and_click(self, name, button, box='save-name'):
        field = self.browser.find_element(By.ID, box)
        field.clear()
        field.send_keys(name)
        self.browser.find_element(By.ID, button).click()

    def open_scene(self, name, text):
        self.write(name, text)
        self.name_and_click(name, 'open')
        asked = lambda b: b.find_element(By.ID, 'ask').get_attribute('open') is not None
        self.wait_for(lambda b: asked(b) or self.script('window.studio.state.scene') == name, 'opened or asked')
        if asked(self.browser):
            self.choose('Discard', 'not saved')
        self.wait_for(lambda b: self.script('window.studio.state.scene') == name, 'opened ' + name)
        self.inspector_current('the inspector shows ' + name)

    def inspector_current(self, what='the inspector drawn for the present scene'):
        # A control of an inspector drawn before the last change acts on the values it was drawn with.
        self.wait_for(lambda b: self.script('window.studio.inspectorRevision === window.studio.state.revision'), what)

    def api(self, path, body):
        self.browser.execute_script('window.studio.api(arguments[0], arguments[1])', path, body)

    def api_answered(self, path, body):
        """As api, once the studio has answered (and the page has taken the answer)."""
        self.browser.execute_async_script(
            'window.studio.api(arguments[0], arguments[1]).finally(() => arguments[2]())', path, body)

    def act(self, link, selector, action):
        """Does `action` to the field's element, again if the inspector is drawn afresh meanwhile."""
        self.inspector_current()
        self.wait_for(lambda b: action(self.field(link, selector)) or True, link)

    def message(self, link):
        return self.wait_for(lambda b: self.field(link, '.message').text or None, 'a message beside ' + link)

    def settled(self):
        first = self.digest()
        time.sleep(0.3)  # a browser test polls: two looks a moment apart
        return self.digest() == first

    def select_channel(self, name):
        self.wait_for(lambda b: b.find_element(By.CSS_SELECTOR, '#channel-list li[data-channel="%s"]' % name).click() or True)
        self.wait_for(lambda b: self.script('window.studio.selected') == name, 'picked ' + name)

    def key_marks(self, link):
        """Rows of the curve's unpicked key marks as fractions of its height, top first."""
        return self.wait_for(lambda b: [b.execute_script(CURVE_MARKS, self.field(link, 'canvas.curve'))], link)[0]


class StudioPage(StudioBrowser, unittest.TestCase):
    def test_01_viewport_moves_and_shows_particles(self):
        self.play()
        first = self.digest()
        self.wait_for(lambda b: self.script('window.studio.frames') > first[1] + 5)
        second = self.digest()
        self.assertNotEqual(first[0], second[0], 'the picture does not change between frames')
        # The floor, the background and the sparks: many colours, not a blank picture.
        self.assertGreater(second[2], 20, 'the viewport is blank')

    def test_02_births_per_second_raises_the_live_plot(self):
        self.play()
        self.wait_for(lambda b: self.script('window.studio.history.length') > 30)
        before = max(s['live'] for s in self.script('window.studio.history'))
        self.set_number('Births Per Second', 4000)
        self.wait_for(lambda b: self.script("Math.max(...Chart.getChart('plot-live').data.datasets[0]"
                                            ".data.slice(-20))") > before * 1.5,
                      'live particles rise above %d' % (before * 1.5))

    # The undo re-simulates frame 30 from the start: the picture is the one scrubbed to.
    def test_03_scrubbing_then_undo_restores_an_envelope_edit(self):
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
        # Frame 30 drawn three times over: the plots hold it once, the run's frames in order.
        plotted = self.script('window.studio.history.map((s) => s.frame)')
        self.assertEqual(plotted, sorted(set(plotted)))
        self.assertEqual(plotted[-1], 30)
        # The inspector drawn afresh for the undo, so that the next edit goes to the new one.
        self.wait_for(lambda b: self.field('Green Color Envelope', key).get_attribute('value') != '0')

    def test_04_refused_edit_shows_beside_the_field(self):
        self.set_number('ParticleCount', -5)
        message = self.wait_for(lambda b: self.field('ParticleCount', '.message').text or None,
                                'a message beside ParticleCount')
        self.assertIn('ParticleCount', message)

    def test_05_save_and_open_the_saved_file(self):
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

    # Values show as written, with their units; an edit keeps the form unless the user switches it.
    def test_06_per_second_values_show_as_written(self):
        with open(ARGS.scene) as source:
            text = source.read()
        text = re.sub(r'"GlobalForce": \[[^\]]*\]', '"GlobalForce": {"per_second_squared": [0, -9.8, 0]}', text)
        text = re.sub(r'"InitialForce_Strength": [0-9.]+', '"InitialForce_Strength": {"per_second": 5}', text)
        self.open_scene('wind.json', text)
        self.assertEqual(self.field('GlobalForce').get_attribute('value'), '0')
        self.assertEqual(self.field('GlobalForce', 'input[data-axis="y"]').get_attribute('value'), '-9.8')
        self.assertIn('per second\u00b2', self.field('GlobalForce', '.unit').text)
        self.assertEqual(self.field('InitialForce_Strength').get_attribute('value'), '5')
        maximum = self.field('Maximum Speed', '.inputs')
        self.assertIn('unlinked', maximum.text)
        self.assertEqual(maximum.find_elements(By.CSS_SELECTOR, 'input'), [], 'unlinked shows as a value')
        self.set_number('GlobalForce', 0.5)
        self.wait_for(lambda b: self.links()['GlobalForce'] == {'per_second_squared': [0.5, -9.8, 0]}, 'wind beside gravity')
        self.act('GlobalForce', 'select.form', lambda e: Select(e).select_by_visible_text('per logic step'))
        self.wait_for(lambda b: isinstance(self.links()['GlobalForce'], list), 'switched to per logic step')
        self.assertAlmostEqual(self.links()['GlobalForce'][1], -9.8 / 3600)

    def test_07_animated_values_on_a_keyframe_strip(self):
        self.set_number('Births Per Second', 100)
        self.wait_for(lambda b: self.links()['Births Per Second'] == 100)
        self.api('/api/edit', {'path': ['channels', 'sparks', 'links', 'Births Per Second'],
                               'value': {'keys': [[0, 100], [2, 400]], 'interpolation': 'linear'}})
        rate = lambda: self.links()['Births Per Second']
        self.wait_for(lambda b: self.field('Births Per Second', 'canvas.strip'), 'a keyframe strip')
        self.act('Births Per Second', 'button.key-pick[data-index="1"]', lambda e: e.click())
        self.wait_for(lambda b: self.field('Births Per Second', 'button.key-pick.picked').text == '2')
        self.set_number('Births Per Second', 1.5, 'input.key-time')
        self.wait_for(lambda b: rate()['keys'] == [[0, 100], [1.5, 400]], 'the key moved')
        self.set_number('Births Per Second', 0, 'input.key-time')
        self.assertIn('two keys at 0 s', self.message('Births Per Second'))
        self.act('Births Per Second', 'select.interpolation', lambda e: Select(e).select_by_value('hold'))
        self.wait_for(lambda b: rate()['interpolation'] == 'hold', 'held')
        self.act('Births Per Second', 'button.delete-key', lambda e: e.click())
        self.wait_for(lambda b: rate()['keys'] == [[0, 100]], 'the key deleted')
        # A key at the frame shown: paused on frame 31 (1 s), away from the key at 0 s. The seek is
        # answered before the frame is looked for: playback may have stopped on frame 31 itself.
        self.play(False)
        self.api_answered('/api/seek', {'frame': 31})
        self.wait_for(lambda b: self.script('window.studio.lastStats.frame') == 31, 'frame 31 shown')
        self.inspector_current()
        self.act('Births Per Second', 'button.add-key', lambda e: e.click())
        self.wait_for(lambda b: rate()['keys'] == [[0, 100], [1, 100]], 'a key added at 1 s')
        self.play(True)

    # Saving without edits leaves the file as it was; a file the studio did not open is replaced
    # only when the user says so, and kept as a backup.
    def test_08_save_keeps_the_text_and_asks_before_replacing(self):
        with open(ARGS.scene) as source:
            text = '// my notes\n' + source.read().replace('"fps": 30,', '"fps": 30,   // as filmed')
        self.open_scene('notes.json', text)
        self.name_and_click('notes.json', 'save')
        self.wait_for(lambda b: 'saved' in b.find_element(By.ID, 'file-message').text)
        self.assertEqual(self.read('notes.json'), text)
        self.write('theirs.json', '{}')
        self.name_and_click('theirs.json', 'save')
        self.choose('Cancel', 'theirs.json exists')
        self.assertEqual(self.read('theirs.json'), '{}')
        self.browser.find_element(By.ID, 'save').click()
        self.choose('Replace', 'theirs.json exists')
        self.wait_for(lambda b: 'theirs.json.bak' in b.find_element(By.ID, 'file-message').text)
        self.assertEqual((self.read('theirs.json'), self.read('theirs.json.bak')), (text, '{}'))

    # Open asks before unsaved changes go, and the scene opens with its own camera.
    def test_09_open_asks_before_discarding(self):
        self.set_number('Lifespan_Max', 3.5)
        self.wait_for(lambda b: self.script('window.studio.state.unsaved'), 'an unsaved change')
        self.api('/api/view', {'eye': [7, 7, 7], 'target': [0, 0, 0]})
        self.name_and_click(self.script('window.studio.state.scene'), 'open')
        self.choose('Cancel', 'not saved')
        self.assertTrue(self.script('window.studio.state.unsaved'))
        self.browser.find_element(By.ID, 'open').click()
        self.choose('Discard', 'not saved')
        self.wait_for(lambda b: not self.script('window.studio.state.unsaved'), 'opened afresh')
        self.assertEqual(self.script('window.studio.state.view.eye'), [0, 1.5, -6])

    # Export writes only into a new or empty folder, and an edit made meanwhile is made after it.
    def test_10_export_writes_only_its_own_files(self):
        os.makedirs(os.path.join(self.folder, 'studio_export'), exist_ok=True)
        self.write('studio_export/frame_9999.png', 'mine')
        self.browser.find_element(By.ID, 'export').click()
        Select(self.browser.find_element(By.ID, 'export-video')).select_by_value('mp4')
        self.name_and_click('studio_export', 'export-go', 'export-folder')
        self.choose('Export there', 'studio_export_2')
        self.set_number('Lifespan_Min', 1.25)
        self.wait_for(lambda b: 'exported' in b.find_element(By.ID, 'file-message').text, 'the export ends')
        self.wait_for(lambda b: self.links()['Lifespan_Min'] == 1.25, 'the edit made after the export')
        self.assertEqual(os.listdir(os.path.join(self.folder, 'studio_export')), ['frame_9999.png'])
        self.assertTrue(all(os.path.exists(os.path.join(self.folder, 'studio_export_2', name))
                            for name in ('stats.csv', 'video.mp4')))

    def test_11_refusals_stay_beside_their_fields_and_long_lines_wrap(self):
        self.set_number('ParticleCount', 2.5)
        self.assertIn('whole number', self.message('ParticleCount'))
        self.browser.execute_script('window.studio.redraw()')
        self.assertIn('whole number', self.message('ParticleCount'))
        # A refused key is not kept: the next edit of the same envelope is taken.
        undo_depth = self.script('window.studio.state.undo')
        self.set_number('Green Color Envelope', 2e6, 'input[data-key="0"][data-axis="x"]')
        self.assertIn('out of range', self.message('Green Color Envelope'))
        self.set_number('Green Color Envelope', 100, 'input[data-key="0"][data-axis="y"]')
        self.wait_for_undo_depth(undo_depth + 1, 'the next key edit is taken')
        # A warning naming a long channel wraps in the console instead of pushing the inspector away.
        self.api('/api/edit', {'path': ['channels', 'x' * 190], 'value': {'type': 'Value', 'value': 1}})
        self.wait_for(lambda b: 'x' * 190 in b.find_element(By.ID, 'console').text, 'the warning')
        self.assertLessEqual(self.script("document.getElementById('inspector-column').getBoundingClientRect().right"),
                             self.script('window.innerWidth'))

    # Axes fit the curve: a flat curve of 0.00035 is drawn near the top, not along the bottom;
    # the wheel zooms, "fit" fits again, and a typed key is taken exactly.
    def test_12_curve_axes_fit_zoom_and_exact_keys(self):
        path = ['channels', 'sparks', 'links', 'Size Envelope']
        self.api('/api/edit', {'path': path, 'value': [[0, 0.00035], [0.5, 0.00035], [1, 0.00035]]})
        self.wait_for(lambda b: self.field('Size Envelope', 'input[data-key="2"][data-axis="y"]').get_attribute('value') ==
                      '0.00035', 'the inspector shows the edit')
        fitted = self.wait_for(lambda b: self.key_marks('Size Envelope') or None, 'the keys drawn')
        self.assertLess(max(fitted), 0.3, 'the flat curve is not fitted')
        self.act('Size Envelope', 'canvas.curve', lambda e: self.browser.execute_script(
            "const box = arguments[0].getBoundingClientRect(); arguments[0].dispatchEvent(new WheelEvent('wheel', "
            "{deltaY: 100, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2}))", e))
        self.wait_for(lambda b: self.key_marks('Size Envelope') != fitted, 'zoomed out')
        self.act('Size Envelope', 'button.fit', lambda e: e.click())
        self.wait_for(lambda b: self.key_marks('Size Envelope') == fitted, 'fitted again')
        self.set_number('Size Envelope', 0.123456789, 'input[data-key="1"][data-axis="x"]')
        self.wait_for(lambda b: self.links()['Size Envelope'][1] == [0.123456789, 0.00035], 'typed exactly')

    # Attractors as a list: reorder, take out, add; a collider's shape picked from a list.
    def test_13_link_lists_and_collider_shapes(self):
        with open(os.path.join(os.path.dirname(ARGS.scene), 'attractor_swirl.json')) as source:
            self.open_scene('swirl.json', source.read())
        order = lambda: self.document()['channels']['swirl']['links']['Attractors']
        self.act('Attractors', 'li[data-item="top"] .list-down', lambda e: e.click())
        self.wait_for(lambda b: order() == ['left', 'top', 'right'], 'moved down')
        self.act('Attractors', 'li[data-item="right"] .list-remove', lambda e: e.click())
        self.wait_for(lambda b: order() == ['left', 'top'], 'taken out')
        self.act('Attractors', 'select.list-add', lambda e: Select(e).select_by_value('right'))
        self.wait_for(lambda b: order() == ['left', 'top', 'right'], 'added')
        self.api('/api/edit', {'path': ['channels', 'ground'], 'value': {
            'type': 'MultiCollisionManager', 'colliders': [{'shape': 'plane', 'point': [0, 0.5, 0], 'normal': [0, 1, 0]}]}})
        self.select_channel('ground')
        self.act(None, 'select.collider-shape', lambda e: Select(e).select_by_value('sphere'))
        self.wait_for(lambda b: self.document()['channels']['ground']['colliders'] ==
                      [{'shape': 'sphere', 'centre': [0, 0.5, 0], 'radius': 1}], 'a sphere where the plane was')

    # Save As asks for the name; Ctrl+S saves from a box being typed in; both are recent files.
    def test_14_save_as_ctrl_s_and_recent_files(self):
        self.browser.find_element(By.ID, 'save-as').click()
        self.answer_name('saved_as.json')
        self.wait_for(lambda b: 'saved' in b.find_element(By.ID, 'file-message').text)
        self.assertIn('"channels"', self.read('saved_as.json'))
        self.select_channel(self.script("studio.inspector.channels.find((c) => c.type === 'AdvancedParticleEmitter').name"))
        self.field('Lifespan_Max').send_keys(Keys.CONTROL, 'a')
        self.field('Lifespan_Max').send_keys('2.75', Keys.CONTROL, 's')
        self.wait_for(lambda b: '2.75' in self.read('saved_as.json'), 'saved by Ctrl+S')
        self.assertEqual(self.script("JSON.parse(localStorage.getItem('ape-studio-recent'))[0]"), 'saved_as.json')

    def channels(self):
        return self.document()['channels']

    def structure(self, button, name=None):
        self.browser.find_element(By.ID, button).click()
        if name is not None:
            self.answer_name(name)

    def answer_name(self, name):
        """Types `name` into the page's question for a name, once it is asked."""
        box = self.wait_for(lambda b: b.find_element(By.ID, 'ask').get_attribute('open') is not None and
                            b.find_element(By.ID, 'ask-name'), 'asked for a name')
        box.send_keys(Keys.CONTROL, 'a')
        box.send_keys(name, Keys.ENTER)

    # Channels added, duplicated, renamed (at its place, every link follows) and removed (links
    # unlinked), each one undo step; a refused change is said beside the buttons.
    def test_15_channels_added_renamed_and_removed(self):
        with open(ARGS.scene) as source:
            self.open_scene('built.json', source.read())
        self.select_channel('sparks')
        undo = self.script('window.studio.state.undo')
        Select(self.browser.find_element(By.ID, 'add-channel')).select_by_value('attractor')
        self.wait_for(lambda b: self.channels()['sparks']['links'].get('Attractors') == ['attractor'], 'joined')
        self.wait_for_undo_depth(undo + 1, 'one step')
        self.structure('duplicate-channel')
        self.wait_for(lambda b: self.channels().get('attractor_copy') == self.channels()['attractor'], 'duplicated')
        self.select_channel('attractor')
        order = [('pull' if name == 'attractor' else name) for name in self.document('Object.keys(d.channels)')]
        self.structure('rename-channel', 'pull')
        self.wait_for(lambda b: self.channels()['sparks']['links']['Attractors'] == ['pull'], 'the link follows')
        self.assertEqual(self.document('Object.keys(d.channels)'), order, 'the renamed channel stays at its place')
        self.wait_for(lambda b: b.find_element(By.ID, 'structure-message').text ==
                      'renamed attractor to pull and 1 link naming it', 'said so')
        self.select_channel('pull')
        self.structure('rename-channel', 'attractor_copy')
        self.wait_for(lambda b: 'exists already' in b.find_element(By.ID, 'structure-message').text, 'refused')
        self.structure('remove-channel')
        self.choose('Remove', 'sparks \u203a Attractors')
        self.wait_for(lambda b: 'pull' not in self.channels(), 'removed')
        self.assertNotIn('Attractors', self.channels()['sparks']['links'])
        self.browser.find_element(By.ID, 'undo').click()
        self.wait_for(lambda b: self.channels()['sparks']['links'].get('Attractors') == ['pull'], 'one undo step')

    # A gradient stop added and recoloured, and an emitter's settings pasted into another.
    def test_16_gradient_and_pasted_settings(self):
        self.select_channel('sparks')
        colours = lambda: [self.links()[c + ' Envelope'] for c in ('Red Color', 'Green Color', 'Blue Color', 'Vertex Alpha')]
        before = colours()
        self.act(None, 'canvas.gradient', lambda e: self.browser.execute_script(  # at a quarter of the life
            "const box = arguments[0].getBoundingClientRect(); arguments[0].dispatchEvent(new MouseEvent('dblclick', "
            "{clientX: box.left + 6 + 0.25 * (box.width - 12), clientY: box.top + 10}))", e))
        self.wait_for(lambda b: all(any(k[0] == 0.25 for k in keys) for keys in colours()), 'a stop at 0.25')
        self.act(None, 'input.stop-colour', lambda e: self.browser.execute_script(
            "arguments[0].value = '#00ff00'; arguments[0].dispatchEvent(new Event('change'))", e))
        self.wait_for(lambda b: [next(k[1] for k in keys if k[0] == 0.25) for keys in colours()[:3]] == [0, 255, 0])
        self.assertEqual([[k for k in keys if k[0] != 0.25] for keys in colours()], before)
        self.api('/api/edit', {'path': ['channels', 'other'], 'value': {'type': 'AdvancedParticleEmitter', 'links': {}}})
        self.structure('copy-channel')
        self.select_channel('other')
        self.structure('paste-channel')
        self.wait_for(lambda b: self.channels()['other']['links'] == self.links(), 'pasted')


    # Pictures picked by their previews; the folder's scenes listed; the view made the scene's camera.
    def test_17_textures_scenes_and_camera(self):
        self.select_channel('spark')
        self.act(None, 'button.texture[data-texture="ring"]', lambda e: e.click())
        self.wait_for(lambda b: self.channels()['spark']['image'] == 'ring', 'the ring picked')
        self.wait_for(lambda b: self.script("[...document.querySelectorAll('#inspector button.texture img')]"
                                            ".every((i) => i.complete && i.naturalWidth > 0)"), 'previews shown')
        self.browser.find_element(By.ID, 'scene-list').click()
        self.wait_for(lambda b: 'built.json' in self.script(
            "[...document.querySelectorAll('#scene-list option')].map((o) => o.value)"), 'the scenes listed')
        self.api('/api/view', {'eye': [3, 2, -5], 'target': [0, 1, 0]})
        self.wait_for(lambda b: self.script('window.studio.state.view.eye') == [3, 2, -5], 'the view set')
        self.browser.find_element(By.ID, 'camera-from-view').click()
        self.wait_for(lambda b: self.document()['camera']['eye'] == [3, 2, -5], "the scene's camera")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--studio', required=True)
    parser.add_argument('--scene', required=True)
    parser.add_argument('--render', help='ape-render, for the tests that compare with it')
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
