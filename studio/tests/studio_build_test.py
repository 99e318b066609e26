#!/usr/bin/env python3
"""A whole effect built in the studio's page, in headless Chromium: from New, an emitter, a floor
plane collider and an attractor are added, the attractor is dragged in the viewport and the colour
gradient edited; the saved file renders in ape-render exactly as the studio exports it, and the
overlays (on by default) are in no picture.

Usage: studio_build_test.py --studio PATH/ape-studio --scene scenes/fountain.json --render PATH/ape-render
With APE_STUDIO_SCREENSHOT=FILE it also writes the page's screenshot to FILE (the documentation's).
"""
import filecmp
import os
import subprocess
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import studio_e2e_test as page  # noqa: E402  (beside this file)

# The overlay's pixels that are drawn, and the gizmo's arrows of a channel in client pixels.
OVERLAY_PIXELS = """
const canvas = document.getElementById('overlay');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let drawn = 0;
for (let i = 3; i < data.length; i += 4) if (data[i]) ++drawn;
return drawn;
"""
GIZMO = """
const item = (window.studio.overlays.attractors || []).find((a) => a.channel === arguments[0]);
if (!item || !item.movePath) return null;
const box = document.getElementById('overlay').getBoundingClientRect();
const canvas = document.getElementById('overlay');
const client = (p) => [box.left + p[0] / canvas.width * box.width, box.top + p[1] / canvas.height * box.height];
return gizmoArrows(item.position).map(({axis, end}) => ({axis, end: client(end),
                                                          origin: client(screenOf(item.position))}));
"""


class BuildAnEffect(page.StudioBrowser, unittest.TestCase):
    def attractor(self):
        return self.document()['channels']['attractor']

    def add(self, kind):
        count = len(self.document()['channels'])
        Select(self.browser.find_element(By.ID, 'add-channel')).select_by_value(kind)
        self.wait_for(lambda b: len(self.document()['channels']) > count, 'added a ' + kind)

    def test_build_save_and_render(self):
        # New, from the template with nothing in it.
        self.browser.find_element(By.ID, 'new').click()
        self.wait_for(lambda b: b.find_element(By.CSS_SELECTOR, '#template-list button[data-template="empty"]')).click()
        self.wait_for(lambda b: self.script('window.studio.state.saveName') == 'new_effect.json', 'a new scene')
        self.assertEqual(self.document()['channels'], {})
        self.add('emitter')
        self.wait_for(lambda b: self.script('window.studio.selected') == 'emitter', 'the emitter picked')
        self.add('collider')
        self.select_channel('emitter')
        self.add('attractor')
        links = self.document()['channels']['emitter']['links']
        self.assertEqual((links['MultiCollisionManager'], links['Attractors']), ('collider', ['attractor']))

        # Overlays are on by default and drawn; drag the attractor's x arrow along itself.
        self.assertTrue(all(self.browser.find_element(By.ID, 'show-' + kind).is_selected()
                            for kind in ('colliders', 'attractors', 'emitters')))
        self.wait_for(lambda b: self.browser.execute_script(GIZMO, 'attractor'), 'the attractor gizmo')
        drawn = self.wait_for(lambda b: b.execute_script(OVERLAY_PIXELS), 'overlays drawn')
        self.browser.find_element(By.ID, 'show-colliders').click()  # the floor plane's grid goes
        self.wait_for(lambda b: b.execute_script(OVERLAY_PIXELS) < drawn * 0.8, 'colliders hidden')
        self.browser.find_element(By.ID, 'show-colliders').click()
        arrow = next(a for a in self.browser.execute_script(GIZMO, 'attractor') if a['axis'] == [1, 0, 0])
        before = self.attractor()['position']
        step = [(arrow['end'][i] - arrow['origin'][i]) * 0.8 for i in (0, 1)]
        viewport = self.browser.find_element(By.ID, 'viewport')
        box = viewport.rect
        start = [arrow['end'][0] - box['x'] - box['width'] / 2, arrow['end'][1] - box['y'] - box['height'] / 2]
        (ActionChains(self.browser).move_to_element_with_offset(viewport, *start).click_and_hold()
         .move_by_offset(step[0] / 2, step[1] / 2).move_by_offset(step[0] / 2, step[1] / 2).release().perform())
        self.wait_for(lambda b: self.attractor()['position'] != before, 'the attractor moved')
        after = self.attractor()['position']
        self.assertGreater(after[0], before[0], 'moved against the arrow')
        self.assertEqual(after[1:], before[1:], 'an x arrow moved it off its axis')

        # The gradient's first stop turns blue: red, green and blue envelopes in one undo step.
        self.select_channel('emitter')
        undo = self.script('window.studio.state.undo')
        self.act(None, 'input.stop-colour', lambda e: self.browser.execute_script(
            "arguments[0].value = '#3366ff'; arguments[0].dispatchEvent(new Event('change'))", e))
        self.wait_for_undo_depth(undo + 1, 'the gradient edit taken')
        links = self.document()['channels']['emitter']['links']
        self.assertEqual([links[c + ' Color Envelope'][0] for c in ('Red', 'Green', 'Blue')],
                         [[0, 0x33], [0, 0x66], [0, 0xff]])

        # Short enough to export and render quickly, then saved as the new scene's own file.
        self.api('/api/edit', {'path': ['duration'], 'value': 1})
        self.wait_for(lambda b: self.document()['duration'] == 1)
        if os.environ.get('APE_STUDIO_SCREENSHOT'):  # paused on a busy frame, the gradient in sight
            self.play(False)
            self.api_answered('/api/seek', {'frame': 24})
            self.wait_for(lambda b: b.find_element(By.ID, 'frame-label').text.startswith('24 /'), 'frame 24')
            self.wait_for(lambda b: self.settled(), 'the picture settles')
            self.act(None, 'canvas.gradient', lambda e: self.browser.execute_script(
                "arguments[0].scrollIntoView(); document.getElementById('inspector-column').scrollBy(0, -40)", e))
            self.browser.save_screenshot(os.environ['APE_STUDIO_SCREENSHOT'])
        self.browser.find_element(By.ID, 'save').click()
        self.wait_for(lambda b: 'saved' in b.find_element(By.ID, 'file-message').text)

        # The studio's export with the overlays on and ape-render of the saved file are the same bytes.
        self.browser.find_element(By.ID, 'export').click()
        self.name_and_click('built_export', 'export-go', 'export-folder')
        self.wait_for(lambda b: 'exported' in b.find_element(By.ID, 'file-message').text, 'the export ends')
        rendered = os.path.join(self.folder, 'rendered')
        subprocess.run([page.ARGS.render, os.path.join(self.folder, 'new_effect.json'), '--out', rendered, '--quiet'],
                       check=True, timeout=page.WAIT_SECONDS * 5)
        exported = os.path.join(self.folder, 'built_export')
        names = sorted(os.listdir(rendered))
        self.assertIn('frame_0030.png', names)
        self.assertEqual(sorted(os.listdir(exported)), names)
        pictures = [name for name in names if name.endswith(('.png', '.gif'))]
        match, mismatch, errors = filecmp.cmpfiles(rendered, exported, pictures, shallow=False)
        self.assertEqual((mismatch, errors), ([], []), 'the export differs from ape-render')
        # The counts of stats.csv; its times are measured, so they differ from run to run.
        def counts(folder):
            with open(os.path.join(folder, 'stats.csv')) as table:
                return [row.split(',')[:8] for row in table]
        self.assertEqual(counts(exported), counts(rendered))


# Twenty edits while paused at a frame: from sending each to the picture that shows it, in ms.
# Each edit follows the last one's picture at once, or `settle` ms later (as a user looks first).
PAUSED_EDITS = """
const [frame, lifespan, settle, done] = arguments;
const path = ['channels', 'sparks', 'links', 'Lifespan_Max'];
const times = [];
const shown = (count) => new Promise((resolve) => {
  const look = () => (window.studio.frames > count ? resolve() : requestAnimationFrame(look));
  look();
});
(async () => {
  await window.studio.api('/api/seek', {frame});
  for (let i = 0; i < 20; ++i) {
    const count = window.studio.frames, start = performance.now();
    await window.studio.api('/api/edit', {path, value: lifespan + (i % 2) * 0.01});
    await shown(count);
    times.push(performance.now() - start);
    if (settle) await new Promise((resolve) => setTimeout(resolve, settle));
  }
  done(times);
})();
"""


@unittest.skipUnless(os.environ.get('APE_STUDIO_TIMING'), 'measures only when APE_STUDIO_TIMING is set')
class TimePausedEdits(page.StudioBrowser, unittest.TestCase):
    """Prints the median and worst of 20 edits while paused at frames 30, 150 and 300 of a
    10-second effect with up to 5,000 live particles, its emitter "sparks" emitting all the time at
    `births` a second (640x360): the grinder's sparks, mostly sliding along the floor."""
    source = 'grinder_sparks.json'
    births = 5000
    lifespan = 1.4  # "Lifespan_Max", which each edit moves by a hundredth of a second

    def test_paused_edits(self):
        self.play(False)
        for path, value in ((['duration'], 10), (['channels', 'sparks', 'links', 'ParticleCount'], 5000),
                            (['channels', 'sparks', 'links', 'Births Per Second'], self.births),
                            (['channels', 'sparks', 'links', 'Emitter_Active?'], 1)):
            self.api('/api/edit', {'path': path, 'value': value})
        self.wait_for(lambda b: self.script('window.studio.state.frames') == 300, 'ten seconds')
        self.browser.set_script_timeout(page.WAIT_SECONDS * 5)
        for settle in (0, 300):
            for frame in (30, 150, 300):
                times = sorted(self.browser.execute_async_script(PAUSED_EDITS, frame, self.lifespan, settle))
                print('%s, paused edit at frame %d, %s: median %.0f ms, worst %.0f ms, live %d' % (
                    self.source, frame, 'each %d ms after the last one shows' % settle if settle else 'back to back',
                    (times[9] + times[10]) / 2, times[-1], self.script('window.studio.lastStats.live')))


class TimePausedFountainEdits(TimePausedEdits):
    """The same for the fountain's sparks, bouncing on the floor (about 3,600 live)."""
    source = 'fountain.json'
    births = 2000
    lifespan = 2.6


if __name__ == '__main__':
    page.main()
