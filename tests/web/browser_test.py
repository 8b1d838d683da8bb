#!/usr/bin/env python3
"""The web build in a real browser: Debian's chromium, headless, driven through the DevTools
protocol with a phone's screen and touch emulated. The menu loads, taps reach the level list, a
mission starts and the player walks with the on-screen stick; the progress saved on the way is
there after a reload; the menu drawn at a fixed frame matches the native build's.

Skipped (exit 77) when build-web/ is not built: ./play --web builds it.

  browser_test.py --web build-web/bin --native build/bin/wildfront [--figures]"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


args = argparse.ArgumentParser()
args.add_argument("--web", required=True)
args.add_argument("--native", required=True)
args.add_argument("--figures", action="store_true", help="also print timings for the report")
opts = args.parse_args()

if not os.path.isfile(os.path.join(opts.web, "wildfront.html")):
    skip("the web build is not built (%s/wildfront.html is missing; ./play --web builds it)"
         % opts.web)
try:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import cdp
except ImportError:
    skip("python3-websocket is not installed (apt-get install python3-websocket)")
if not cdp.find_chromium():
    skip("chromium is not installed (apt-get install chromium)")

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)
    return ok


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(Quiet, directory=opts.web))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d/wildfront.html" % server.server_port


class Game:
    """The page's game, seen through its snapshot and the points its objects are tapped at."""

    def __init__(self, browser):
        self.b = browser

    def frame(self):
        return self.b.eval("typeof Browser != 'undefined' && Browser.mainLoop ? "
                           "Browser.mainLoop.currentFrameNumber : 0")

    def frames(self, n):
        end = self.frame() + n
        deadline = time.time() + 20
        while self.frame() < end and time.time() < deadline:
            time.sleep(0.01)

    def dump(self):
        text = self.b.eval("Module.ccall('wf_web_dump', 'number', ['string'], ['/tmp/test.json'])"
                           " ? FS.readFile('/tmp/test.json', {encoding: 'utf8'}) : ''")
        return json.loads(text) if text else None

    def until(self, pred, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            d = self.dump()
            if d and pred(d):
                return d
            time.sleep(0.15)
        raise TimeoutError("waited %d s for %s; page console:\n  %s"
                           % (timeout, what, "\n  ".join(self.b.console[-15:])))

    def point(self, name):
        """Where to touch `name`, in CSS pixels."""
        v = self.b.eval("Module.ccall('wf_web_tap_point', 'string', ['string'], [%s])"
                        % json.dumps(name))
        if not v:
            return None
        dpr = self.b.eval("window.devicePixelRatio")
        x, y = (float(c) / dpr for c in v.split())
        return x, y

    def tap(self, name):
        p = self.point(name)
        if not p:
            raise AssertionError("%s is not on screen" % name)
        # Held over a couple of frames, as a finger is.
        self.b.touch("touchStart", [(p[0], p[1], 1)])
        self.frames(2)
        self.b.touch("touchEnd", [])
        self.frames(2)


def obj(d, path):
    return next((o for o in d["objects"] if o["path"] == path), None)


def active(d, path):
    o = obj(d, path)
    return bool(o and o["activeInHierarchy"])


def menu_is_up(b, timeout=60):
    b.wait_for("typeof Browser != 'undefined' && Browser.mainLoop && "
               "Browser.mainLoop.currentFrameNumber > 2", timeout, "the menu's first frames")


def play_on_a_phone(b, figures):
    game = Game(b)
    b.emulate_phone(844, 390, 2)
    start = time.time()
    b.open(base)
    menu_is_up(b)
    to_menu = time.time() - start
    check(True, "the menu is drawn in %.1f s after the page is opened" % to_menu)
    figures["time_to_menu_s"] = round(to_menu, 2)
    check(b.eval("document.getElementById('loading').style.display") == "none",
          "the loading bar is gone once the game runs")

    # The menu waits a moment before its buttons answer; tap until the level list opens.
    deadline = time.time() + 15
    d = game.dump()
    while not active(d, "MenuCanvas/LevelSelection") and time.time() < deadline:
        game.tap("PlayButton")
        d = game.dump()
    check(active(d, "MenuCanvas/LevelSelection"), "a tap on Play opens the level list")
    game.tap("LevelButton0")
    d = game.until(lambda d: "Gameplay" in d["scenes"] and
                   not active(d, "GameplayCanvas/LoadingScreen") and d["timeScale"] < 0.01,
                   "the mission's first dialog", 40)
    check(active(d, "GameplayCanvas/ObjDialoug"), "a tap on the first level starts its mission")
    game.tap("OkButton")
    d = game.until(lambda d: not active(d, "GameplayCanvas/TransparentDailougeBG"),
                   "the dialog to close")
    before = obj(d, "Player")["position"]
    stick = game.point("MoveStick")
    # A thumb on the stick, pushed up (forward) and held.
    b.touch("touchStart", [(stick[0], stick[1], 1)])
    for i in range(1, 9):
        game.frames(1)
        b.touch("touchMove", [(stick[0], stick[1] - 5 * i, 1)])
    t0, f0 = time.time(), game.frame()
    moved = lambda d: sum((a - c) ** 2 for a, c in zip(obj(d, "Player")["position"], before)) > 1
    try:
        d = game.until(moved, "the player to walk", 15)
    except TimeoutError as e:
        d = game.dump()
        print(e)
    figures["mission_frame_ms_swiftshader_1688x780"] = round(
        1000 * (time.time() - t0) / max(game.frame() - f0, 1), 1)
    b.screenshot(os.path.join(tempfile.gettempdir(), "wildfront-web-walk.png"))
    b.touch("touchEnd", [])
    after = obj(d, "Player")["position"]
    check(moved(d), "the on-screen stick walks the player (%s -> %s)" % (
        [round(v, 2) for v in before], [round(v, 2) for v in after]))
    check(d["prefs"].get("SelectedLevel") == 0, "choosing the level saved it")

    # Saved progress: the page's storage holds it through a reload.
    b.wait_for("(window.wfSyncCount || 0) > 0", 10, "the saved progress to reach the storage")
    time.sleep(0.5)
    b.call("Page.reload", ignoreCache=True)
    time.sleep(0.3)
    menu_is_up(b)
    d = game.dump()
    check(d["prefs"].get("SelectedLevel") == 0 and d["prefs"].get("TotalCoinsEarned") == 50,
          "after a reload the saved progress is still there (%s)" % json.dumps(d["prefs"]))


def compare_with_native(b, tmp):
    """The menu at frame 150 of a fixed-step run, drawn by the page and by the native window."""
    run = "--fps 60 --frames 150 --seed 1 --data-dir /tmp/fresh --screenshot /tmp/menu.png"
    b.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1,
           mobile=False)
    b.open(base + "?args=" + run.replace(" ", "%20"))
    # The native window under xvfb has the mouse resting at the screen's centre, over a button
    # that it lights: rest the page's mouse there too.
    menu_is_up(b, 40)
    b.call("Input.dispatchMouseEvent", type="mouseMoved", x=640, y=360)
    b.wait_for("window.wfExitCode !== undefined", 40, "the timed run to end")
    check(b.eval("window.wfExitCode") == 0, "the page's timed run ends cleanly")
    web_png = b.eval("btoa(String.fromCharCode.apply(null, FS.readFile('/tmp/menu.png')))")
    native_png = os.path.join(tmp, "native.png")
    r = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", opts.native,
                        "--fps", "60", "--frames", "150", "--seed", "1", "--data-dir",
                        os.path.join(tmp, "data"), "--screenshot", native_png],
                       capture_output=True, text=True, timeout=60)
    if not check(r.returncode == 0, "the native window run ends cleanly"):
        print(r.stdout + r.stderr)
        return
    with open(os.path.join(tempfile.gettempdir(), "wildfront-web-menu.png"), "wb") as f:
        f.write(base64.b64decode(web_png))
    native_b64 = base64.b64encode(open(native_png, "rb").read()).decode()
    # The page decodes both pictures and measures how far apart they are.
    diff = b.eval("""
      (async () => {
        const load = (b64) => new Promise((ok, bad) => {
          const i = new Image(); i.onload = () => ok(i); i.onerror = bad;
          i.src = 'data:image/png;base64,' + b64; });
        const [a, n] = await Promise.all([load(%s), load(%s)]);
        if (a.width != n.width || a.height != n.height)
          return {size: [a.width, a.height, n.width, n.height]};
        const px = (img) => { const c = document.createElement('canvas');
          c.width = img.width; c.height = img.height; const g = c.getContext('2d');
          g.drawImage(img, 0, 0); return g.getImageData(0, 0, c.width, c.height).data; };
        const p = px(a), q = px(n);
        let sum = 0, off = 0;
        for (let i = 0; i < p.length; i += 4) {
          const d = Math.abs(p[i] - q[i]) + Math.abs(p[i+1] - q[i+1]) + Math.abs(p[i+2] - q[i+2]);
          sum += d; if (d > 48) off++;
        }
        return {mean: sum / (p.length / 4) / 3, off: off / (p.length / 4),
                size: [a.width, a.height]};
      })()""" % (json.dumps(web_png), json.dumps(native_b64)), await_promise=True)
    same_size = len(diff["size"]) == 2
    check(same_size, "the page's picture has the native one's size (%s)" % diff["size"])
    if same_size:
        check(diff["mean"] < 4 and diff["off"] < 0.01,
              "the page's menu at frame 150 matches the native one (mean difference %.2f of 255,"
              " %.2f%% of pixels differ clearly)" % (diff["mean"], 100 * diff["off"]))


figures = {}
tmp = tempfile.mkdtemp(prefix="wf-web-test-")
began = time.time()
try:
    with cdp.Browser() as browser:
        play_on_a_phone(browser, figures)
    with cdp.Browser() as browser:
        compare_with_native(browser, tmp)
except (TimeoutError, AssertionError, RuntimeError) as e:
    check(False, str(e))
finally:
    shutil.rmtree(tmp, ignore_errors=True)
    server.shutdown()
print("browser test: %.1f s" % (time.time() - began))
if opts.figures:
    print("figures: " + json.dumps(figures))
sys.exit(1 if failures else 0)
