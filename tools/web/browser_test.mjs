// The browser build's tests in Debian's Chromium (headless, CPU rasteriser) at a phone's size:
// real touch events through the browser's input layer, screenshots read back, the save store
// across a reload, and the page's answers to a missing WebGL2, a refused store, resizes and
// rotation. Any console error fails the test it happens in.
//   node tools/web/browser_test.mjs build-web
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] || "build-web");
const { chromium } = createRequire(path.join(folder, "runner") + "/")("playwright-core");
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
let browser, server, base;

before(async () => {
  server = await serve(folder);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    headless: true,
    ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"],
    // Sound waits for a gesture as on a phone, whatever the headless default.
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--autoplay-policy=user-gesture-required"],
  });
});
after(async () => { await browser?.close(); server?.close(); });

// A page with its console collected; `errors` must stay empty unless a test says otherwise.
async function open(query = "", { context = phone, init } = {}) {
  const ctx = await browser.newContext(context);
  if (init) await ctx.addInitScript(init);
  const page = await ctx.newPage();
  const log = { errors: [], lines: [] };
  page.on("console", (m) => { log.lines.push(m.text()); if (m.type() === "error") log.errors.push(m.text()); });
  page.on("pageerror", (e) => log.errors.push(String(e)));
  await page.goto(base + query);
  return { ctx, page, log };
}
const status = (page) => page.evaluate(() => ({ ...Module.siegelineStatus }));
const framesPast = (page, n, timeout = 90000) =>
  page.waitForFunction((n) => window.Module && Module.siegelineStatus && Module.siegelineStatus.frames >= n, n, { timeout });
const moreFrames = async (page, n) => framesPast(page, (await status(page)).frames + n);
// The screenshot's pixels, decoded by the page itself: [r, g, b] at device pixel (x, y).
async function pixels(page) {
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = "data:image/png;base64," + png;
    await image.decode();
    const c = new OffscreenCanvas(image.width, image.height).getContext("2d");
    c.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(c.getImageData(0, 0, image.width, image.height).data) };
  }, png).then((p) => ({ ...p, at: (x, y) => p.data.slice(4 * (y * p.width + x), 4 * (y * p.width + x) + 3) }));
}

// Replays a --touches file (the desktop's format: frame, finger, phase, x/y fractions of the
// screen from its top-left) through CDP touch events, each in the frame it names: the page
// holds its stepping after the frame before (Module.siegelineHoldAtFrame), the events go in,
// the hold moves on. Only events in frames first to last (inclusive) are sent; an event whose
// frame the page has already passed fails the replay. Returns the fingers still down.
async function replayTouches(page, cdp, events, { first = 1, last = Infinity, down = new Map() } = {}) {
  const [width, height] = await page.evaluate(() => [innerWidth, innerHeight]);
  const points = () => [...down].map(([id, p]) => ({ id, x: p.x, y: p.y }));
  const send = (type, touchPoints) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
  const frames = [...new Set(events.map((e) => e.frame))].filter((f) => f >= first && f <= last).sort((a, b) => a - b);
  try {
    for (const frame of frames) {
      await page.evaluate((n) => { Module.siegelineHoldAtFrame = n; }, frame - 1);
      await framesPast(page, frame - 1);
      const at = (await status(page)).frames;
      if (at !== frame - 1) throw new Error(`touch replay: the page was at frame ${at} before the events of frame ${frame}`);
      for (const e of events.filter((e) => e.frame === frame)) {
        const p = { x: e.x * width, y: e.y * height };
        if (e.phase === "began" || e.phase === "moved") {
          down.set(e.finger, p);
          await send(e.phase === "began" ? "touchStart" : "touchMove", points());
        } else {
          down.delete(e.finger);
          // A lifted finger is one missing from the next list; the last one ends the sequence.
          if (down.size) await send("touchMove", points());
          else await send(e.phase === "ended" ? "touchEnd" : "touchCancel", []);
        }
      }
    }
  } finally {
    await page.evaluate(() => { delete Module.siegelineHoldAtFrame; });
  }
  return down;
}
const battleTouches = JSON.parse(readFileSync(new URL("./battle_touches.json", import.meta.url)));
const screen720 = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, hasTouch: true };
const sides = async (page) => (await status(page)).game.sides;

const readStore = (page, key) => page.evaluate((key) => new Promise((resolve, reject) => {
  const request = indexedDB.open("/siegeline");
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const get = request.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(key);
    get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
    get.onerror = () => reject(get.error);
  };
}), key);

describe("the page at phone size", () => {
  test("first frame, and a tap on a floor card moves the selection", async () => {
    const { ctx, page, log } = await open("?start=singleplayer");
    await framesPast(page, 90);
    const s = await status(page);
    assert.equal(s.width, 844 * 3);
    assert.equal(s.height, 390 * 3);
    // The floor row's first card (Archer) is selected: its frame is gold, the second's grey.
    // At this height the row's cards are 162 px wide, 183 px apart, from x 43, y 965 to 1125;
    // the test reads each frame's left border halfway up.
    const goldAt = (p, x) => { const [r, g, b] = p.at(x, 1050); return r > 120 && g > 100 && b < 90; };
    // Reading a phone-sized screenshot's pixels takes seconds of the page's time: the match is
    // held meanwhile, or it could be over before the tap.
    const hold = () => page.evaluate(() => { Module.siegelineHoldAtFrame = Module.siegelineStatus.frames; });
    const release = () => page.evaluate(() => { delete Module.siegelineHoldAtFrame; });
    await hold();
    const before = await pixels(page);
    await release();
    assert.ok(goldAt(before, 47), "the first card starts selected");
    assert.ok(!goldAt(before, 230), "the second card starts unselected");
    await page.touchscreen.tap(102, 348);  // the second card's middle, in CSS pixels
    await moreFrames(page, 10);
    await hold();
    const afterTap = await pixels(page);
    await page.screenshot({ path: path.join(folder, "phone-after-tap.png") });
    await release();
    assert.ok(goldAt(afterTap, 230), "the tapped card is selected");
    assert.ok(!goldAt(afterTap, 47), "the first card is no longer selected");
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("fingers keep their ids through the browser's touch events; the mouse is finger 0", async () => {
    const { ctx, page, log } = await open();
    await framesPast(page, 5);
    const cdp = await ctx.newCDPSession(page);
    const touch = (type, touchPoints) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
    const fingers = async () => (await status(page)).touches.map((t) => ({ id: t.id, x: Math.round(t.x), y: Math.round(t.y) }));
    await touch("touchStart", [{ x: 100, y: 100, id: 11 }, { x: 700, y: 300, id: 12 }]);
    await moreFrames(page, 2);
    assert.deepEqual(await fingers(), [{ id: 1, x: 300, y: 870 }, { id: 2, x: 2100, y: 270 }]);
    await touch("touchMove", [{ x: 100, y: 100, id: 11 }, { x: 600, y: 200, id: 12 }]);
    await moreFrames(page, 2);
    assert.deepEqual((await fingers())[1], { id: 2, x: 1800, y: 570 });
    await touch("touchEnd", []);
    await moreFrames(page, 3);
    assert.deepEqual(await fingers(), []);
    // Ids are reused once their fingers have lifted.
    await touch("touchStart", [{ x: 50, y: 50, id: 13 }]);
    await moreFrames(page, 2);
    assert.deepEqual(await fingers(), [{ id: 1, x: 150, y: 1020 }]);
    await touch("touchEnd", []);
    await ctx.close();

    const desk = await open("", { context: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 } });
    await framesPast(desk.page, 5);
    await desk.page.mouse.move(200, 90);
    await desk.page.mouse.down();
    await moreFrames(desk.page, 2);
    assert.deepEqual((await status(desk.page)).touches.map((t) => [t.id, Math.round(t.x), Math.round(t.y)]), [[0, 200, 300]]);
    await desk.page.mouse.up();
    await moreFrames(desk.page, 3);
    assert.deepEqual((await status(desk.page)).touches, []);
    assert.deepEqual([...log.errors, ...desk.log.errors], []);
    await desk.ctx.close();
  });

  test("sound starts with the first touch", async () => {
    const { ctx, page, log } = await open();
    await framesPast(page, 5);
    // Headless Chromium counts the automated page as already activated and lets sound start,
    // so the context is put back to where a phone's browser keeps it until the first gesture.
    await page.evaluate(() => AL.currentCtx.audioCtx.suspend());
    await moreFrames(page, 2);
    assert.equal((await status(page)).audio, "suspended");
    assert.ok(await page.isVisible("#start"), "the page asks for a tap");
    await page.touchscreen.tap(422, 195);
    await page.waitForFunction(() => Module.siegelineStatus.audio === "running", null, { timeout: 10000 });
    assert.ok(!(await page.isVisible("#start")));
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("a hidden page pauses, and time does not jump when it is shown again", async () => {
    const { ctx, page, log } = await open();
    await framesPast(page, 10);
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    const away = await status(page);
    assert.equal(away.paused, true);
    await page.waitForTimeout(3000);
    assert.equal((await status(page)).frames, away.frames, "no frame runs while hidden");
    await setHidden(false);
    await moreFrames(page, 5);
    const back = await status(page);
    // Five frames after it is shown the clock has moved by those frames (slow ones on a busy
    // machine's software rasteriser), not by the 3 s away.
    assert.ok(back.unscaledSeconds - away.unscaledSeconds < 1.5, `the clock jumped ${back.unscaledSeconds - away.unscaledSeconds} s`);
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });
});

describe("a scripted match at 1280 × 720", () => {
  test("the desktop's touch script taps a card slot of side 0 and drags a volley", async () => {
    const { ctx, page, log } = await open("?start=singleplayer", { context: screen720 });
    await framesPast(page, 1);
    const cdp = await ctx.newCDPSession(page);
    // Up to the first tap's release: the Grunt slot (frames 60 and 62).
    let down = await replayTouches(page, cdp, battleTouches, { last: 62 });
    await page.evaluate(() => { Module.siegelineHoldAtFrame = 69; });
    await framesPast(page, 69);  // the frame before the next tap
    const afterTap = await sides(page);
    assert.ok(afterTap[0].unitsSpawned > 0, `side 0 spawned a squad: ${JSON.stringify(afterTap)}`);
    assert.equal(afterTap[0].projectilesFired, 0, "a tap on the hand is not a shot");
    // Taps on the Archer and Knight slots, which still count down at the start and play nothing,
    // then the drag (frames 100 to 113: pulled back, held, let go).
    down = await replayTouches(page, cdp, battleTouches, { first: 63, last: 113, down });
    assert.equal(down.size, 0);
    await moreFrames(page, 30);
    const afterDrag = await sides(page);
    assert.ok(afterDrag[0].unitsSpawned >= afterTap[0].unitsSpawned);
    assert.ok(afterDrag[0].projectilesFired > 0, `the drag fired side 0's volley: ${JSON.stringify(afterDrag)}`);
    assert.deepEqual((await status(page)).touches, [], "no finger is left down");
    await page.screenshot({ path: path.join(folder, "scripted-battle.png") });
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("an event in a frame the page has already passed fails the replay", async () => {
    const { ctx, page, log } = await open("?start=singleplayer", { context: screen720 });
    await framesPast(page, 20);
    const cdp = await ctx.newCDPSession(page);
    await assert.rejects(replayTouches(page, cdp, [{ frame: 5, finger: 0, phase: "began", x: 0.5, y: 0.5 }]),
                         /page was at frame \d+ before the events of frame 5/);
    assert.equal(await page.evaluate(() => Module.siegelineHoldAtFrame), undefined, "the hold is lifted");
    await moreFrames(page, 3);
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });
});

describe("saves in the browser's store", () => {
  test("a save reaches the store and survives a reload", async () => {
    const { ctx, page, log } = await open();
    await framesPast(page, 5);
    assert.equal(await page.evaluate(() => Module.ccall("siegeline_save_campaign", "number", ["number"], [7])), 1);
    await page.waitForFunction(() => Module.siegelineStatus.storeFlushes >= 1, null, { timeout: 10000 });
    const stored = await readStore(page, "/siegeline/campaignProfile.dat");
    assert.ok(stored && stored.length > 20, "the campaign file is in IndexedDB");
    await page.reload();
    await framesPast(page, 5);
    assert.equal(await page.evaluate(() => Module.ccall("siegeline_load_campaign", "number", [], [])), 7);
    assert.deepEqual(await readStore(page, "/siegeline/campaignProfile.dat"), stored, "the reload did not rewrite it");
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("a store that cannot be opened leaves the game playable, with one line", async () => {
    const { ctx, page, log } = await open("", { init: () => {
      IDBFactory.prototype.open = () => { throw new DOMException("The user denied permission to access the database.", "SecurityError"); };
    } });
    await framesPast(page, 30);
    assert.equal(log.lines.filter((l) => l.includes("Saves:")).length, 1, log.lines.join("\n"));
    assert.match(log.lines.find((l) => l.includes("Saves:")), /storage cannot be opened \(The user denied/);
    // Saving still works for the page's lifetime.
    assert.equal(await page.evaluate(() => Module.ccall("siegeline_save_campaign", "number", ["number"], [3])), 1);
    assert.equal(await page.evaluate(() => Module.ccall("siegeline_load_campaign", "number", [], [])), 3);
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("a full store refuses the save with one line; the game goes on", async () => {
    const { ctx, page, log } = await open("", { init: () => {
      IDBObjectStore.prototype.put = function () { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
    } });
    await framesPast(page, 5);
    for (const n of [4, 5]) await page.evaluate((n) => Module.ccall("siegeline_save_campaign", "number", ["number"], [n]), n);
    await page.waitForFunction(() => !Module.siegelineFlushing, null, { timeout: 10000 });
    await moreFrames(page, 10);
    assert.equal(log.lines.filter((l) => l.includes("Saves:")).length, 1, log.lines.join("\n"));
    assert.match(log.lines.find((l) => l.includes("Saves:")), /refused a save \(.*quota/i);
    assert.equal(await page.evaluate(() => Module.ccall("siegeline_load_campaign", "number", [], [])), 5);
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });
});

describe("bad conditions", () => {
  test("without WebGL2 the page says so and loads nothing", async () => {
    const { ctx, page, log } = await open("", { init: () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === "webgl2" ? null : get.call(this, kind, ...rest); };
    } });
    await page.waitForSelector("#nowebgl:not(.hidden)", { timeout: 10000 });
    assert.match(await page.textContent("#nowebgl"), /needs WebGL2/);
    assert.equal(await page.evaluate(() => !!document.querySelector('script[src="siegeline.js"]')), false);
    await page.screenshot({ path: path.join(folder, "phone-no-webgl2.png") });
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });

  test("a resize storm and rotations end in a canvas that fits the page", async () => {
    const { ctx, page, log } = await open("?start=singleplayer");
    await framesPast(page, 5);
    for (let i = 0; i < 40; ++i) await page.setViewportSize({ width: 200 + ((i * 97) % 900), height: 150 + ((i * 53) % 700) });
    for (const [w, h] of [[390, 844], [844, 390], [390, 844]]) {
      await page.setViewportSize({ width: w, height: h });
      await moreFrames(page, 3);
      const s = await status(page);
      assert.deepEqual([s.width, s.height], [w * 3, h * 3]);
    }
    await page.screenshot({ path: path.join(folder, "phone-portrait.png") });
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });
});

describe("figures", () => {
  // Frames measured free-running (no hold): what the world's step took (game logic and the
  // draw calls handed to WebGL), the phases of it, and the frames the page managed per second;
  // the rest of a frame's interval is the browser's (rasterising, compositing, waiting).
  async function measure(page, count) {
    const steps = [], phases = {};
    const startFrames = (await status(page)).frames, startAt = Date.now();
    while (steps.length < count) {
      await moreFrames(page, 1);
      const s = await status(page);
      steps.push(s.stepMs);
      for (const [k, v] of Object.entries(s.phases)) phases[k] = (phases[k] || 0) + v / count;
    }
    const fps = ((await status(page)).frames - startFrames) / ((Date.now() - startAt) / 1000);
    steps.sort((a, b) => a - b);
    const at = (q) => steps[Math.min(steps.length - 1, Math.floor(q * steps.length))].toFixed(1);
    const split = Object.entries(phases).filter(([, v]) => v >= 0.05).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", ");
    return `world step median ${at(0.5)} ms, 95th ${at(0.95)} ms (mean by phase: ${split}); ${fps.toFixed(1)} frames/s`;
  }

  test("start-up, frame time at 1280 × 720 idle and in a busy battle, heap and download size", async () => {
    const { ctx, page, log } = await open("?start=singleplayer", { context: screen720 });
    await framesPast(page, 1);
    const first = await status(page);
    await framesPast(page, 10);  // past the loading screen, into the match
    const idle = await measure(page, 40);  // ends before the script's first tap (frame 60)
    // Side 0's squads from the script's taps (and its volley) against the computer's.
    const cdp = await ctx.newCDPSession(page);
    await replayTouches(page, cdp, battleTouches, { first: (await status(page)).frames + 2 });
    await moreFrames(page, 60);
    const battle = await measure(page, 120);
    const tallies = await sides(page);
    const heap = await page.evaluate(() => Module.HEAP8.length);
    await page.screenshot({ path: path.join(folder, "busy-battle.png") });
    console.log(`figures: first frame ${first.firstFrameMs.toFixed(0)} ms after navigation; wasm heap ${(heap / 1048576).toFixed(0)} MiB`);
    console.log(`figures: idle match: ${idle}`);
    console.log(`figures: busy battle (${tallies[0].unitsSpawned} + ${tallies[1].unitsSpawned} units spawned, ` +
                `${tallies[0].unitsDied + tallies[1].unitsDied} died): ${battle}`);
    assert.ok(tallies[0].unitsSpawned > 0 && tallies[1].unitsSpawned > 0, "both sides have squads out");
    assert.deepEqual(log.errors, []);
    await ctx.close();
  });
});
