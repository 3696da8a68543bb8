// The browser build in a real browser: Debian's chromium, headless, driven by playwright-core, on the
// page served from build/web by a small static server of our own (gzip, as a web host would serve it).
//
//   node tests/web/browser-test.mjs [--web build/web] [--out build/web-test]
//                                   [--scenario tap|mouse|nowebgl|phone|tabs|offline|autoplay|cycle|all]
//
// tap:      a phone-sized page with touch; waits for frames, taps the intro's accept control, and checks
//           that ["LEVEL_1","Play_Btn_Clicked"] was reported once (a tap is not also a mouse click), that
//           the tap started the audio, that a hidden page stops the game clock, that the canvas shows the
//           game, and that the browser's back button stays in the game.
// mouse:    a desktop window: the canvas is a centred portrait column and a click presses once.
// nowebgl:  chromium without WebGL: the page says why instead of staying blank.
// phone:    the installed app on phones with a notch and a home bar (safe-area insets through the
//           DevTools protocol): the canvas fills the screen at its pixel ratio, the HUD stays below the
//           notch, taps and swipes neither zoom, scroll nor select, the screen wake lock is held while
//           shown and let go while hidden; sideways, an upright unstretched column with a hint to turn.
// tabs:     a second tab of the game waits while the first plays and then starts from the first one's
//           saved progress; a third takes over with its button and the one it took over from stops.
// offline:  a copy of the page served once and then no more (server stopped, browser offline): the
//           first visit draws its first frame with the service worker's script held back by the server,
//           and the worker then keeps the whole build from the same downloads (each big file sent
//           once, the later art asked for only once the worker can keep it); the next visit fetches
//           nothing and plays Level 1 to its completion, with no console error and no vibrate() before
//           a gesture; the manifest parses, its icons exist, chromium finds it
//           installable; a new build is refused while half deployed, and once whole it replaces the
//           cached one (old cache gone) from the visit after the one that found it.
// autoplay: ?autoplay=1 plays Level 1 to its completion panel; played as the game starts, the progress
//           is in localStorage and the next visit starts from it.
// cycle:    ?autoplay=1&levels=7: from a fresh start the bot plays all seven level scenes in a row, each
//           drawn from the art the page streams in for it, with no console error; the progress is kept;
//           the pages the page drew from the SVG art are within a rasteriser's edge of those the build
//           packs from it (build/wasm/art), transparent edges bled alike.
// Screenshots go to --out; the transfer size and the time to the first frame are printed.
import { chromium } from "playwright-core";

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const args = process.argv.slice(2);
const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const webDir = path.resolve(option("--web", path.join(root, "build/web")));
const outDir = path.resolve(option("--out", path.join(root, "build/web-test")));
const scenario = option("--scenario", "all");
const level1 = "ZevOzad_Level1 (New)";

fs.mkdirSync(outDir, { recursive: true });
for (const f of ["index.html", "carwash.js", "carwash.wasm", "carwash.data"])
    if (!fs.existsSync(path.join(webDir, f))) throw new Error(`${webDir}/${f} is missing: build the web target first`);

// --- the static server -------------------------------------------------------------------------------

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png" };
const gzipCache = new Map();
let served = []; // {path, bytes} of every response body sent, by every server
let workerHeld = null; // while set, requests for sw.js wait (their answers queued here)

// A static server of `dir` on `port` (0: any free one). stop() closes it and drops its open connections,
// so that nothing more reaches it; serving again on the same port keeps the page's origin.
function serve(dir = webDir, port = 0) {
    const server = http.createServer(function handle(req, res, released = false) {
        const url = new URL(req.url, "http://localhost");
        const rel = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname).replace(/^\/+/, "");
        const file = path.join(dir, rel);
        if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            res.writeHead(404).end();
            return;
        }
        if (rel === "sw.js" && workerHeld && !released) {
            workerHeld.push(() => handle(req, res, true));
            return;
        }
        // Revalidated on every use, as a host serving a game that changes would have it; a copy the
        // browser keeps is answered "not modified", with no body.
        const stat = fs.statSync(file);
        const etag = `"${stat.size.toString(16)}-${Math.round(stat.mtimeMs).toString(16)}"`;
        if (req.headers["if-none-match"] === etag) {
            res.writeHead(304, { "ETag": etag, "Cache-Control": "no-cache" }).end();
            return;
        }
        let body = fs.readFileSync(file);
        const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                          "Cache-Control": "no-cache", "ETag": etag };
        if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
            const key = `${file} ${fs.statSync(file).mtimeMs}`;
            if (!gzipCache.has(key)) gzipCache.set(key, zlib.gzipSync(body, { level: 9 }));
            body = gzipCache.get(key);
            headers["Content-Encoding"] = "gzip";
        }
        headers["Content-Length"] = body.length;
        res.writeHead(200, headers);
        res.end(body);
        served.push({ path: rel, bytes: body.length });
    });
    server.stop = () => new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
    });
    return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

// --- the browser ---------------------------------------------------------------------------------------

function findChromium() {
    for (const name of ["chromium", "chromium-browser"]) {
        try {
            return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
        } catch {}
    }
    throw new Error("chromium not found on PATH: apt-get install -y chromium");
}

const chromiumPath = findChromium();
const asRoot = process.getuid?.() === 0;

// A browser of its own, with a new empty profile, for each scenario: no state carries over.
async function withBrowser(contextOptions, body, extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "carwash-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath,
        headless: true, // --headless
        chromiumSandbox: !asRoot, // as root Playwright passes --no-sandbox
        args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", ...extraArgs],
        ...contextOptions,
    });
    // Every vibrate() call, and whether the page had had a user gesture then (the browser refuses it if not).
    await context.addInitScript(() => {
        const v = (window.carwashVibrate = { calls: 0, early: 0 });
        const original = navigator.vibrate && navigator.vibrate.bind(navigator);
        if (!original) return;
        navigator.vibrate = (pattern) => {
            v.calls++;
            if (!(navigator.userActivation && navigator.userActivation.hasBeenActive)) v.early++;
            return original(pattern);
        };
    });
    try {
        const page = context.pages()[0] || (await context.newPage());
        // Headless chromium refuses the screen wake lock unless told the page may have it.
        const cdp = await context.newCDPSession(page);
        await cdp.send("Browser.setPermission", { permission: { name: "screen-wake-lock" }, setting: "granted" });
        await cdp.detach();
        const log = [];
        page.on("console", (m) => log.push(`[${m.type()}] ${m.text()}`));
        page.on("pageerror", (e) => log.push(`[pageerror] ${e.message}`));
        try {
            const result = await body(page, log);
            const errors = log.filter((l) => l.startsWith("[pageerror]"));
            check(errors.length === 0, `the page threw: ${errors.join("; ")}`);
            return result;
        } catch (e) {
            fs.writeFileSync(path.join(outDir, "failure-console.txt"), log.join("\n") + "\n");
            await page.screenshot({ path: path.join(outDir, "failure.png") }).catch(() => {});
            throw e;
        }
    } finally {
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

// Runs `expression` in the page as the page's own code would, without the user gesture that Playwright
// lends its evaluate() calls (which would let vibrate() through and hide a call made too early).
async function quietEval(cdp, expression) {
    const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
}
async function quietWait(cdp, expression, timeoutMs) {
    const until = Date.now() + timeoutMs;
    for (;;) {
        const v = await quietEval(cdp, expression).catch(() => undefined); // a navigation in between
        if (v) return v;
        if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
        await new Promise((r) => setTimeout(r, 250));
    }
}

// Makes the service worker for the page in `dir`, as the build does.
function writeWorker(dir) {
    execFileSync("cmake", [`-DWEB_DIR=${dir}`, `-DTEMPLATE=${path.join(root, "src/platform/backend/web/sw.js.in")}`,
                           "-P", path.join(root, "cmake/WebOffline.cmake")], { stdio: "inherit" });
}

// The files of the page in `dir` that the worker keeps (all but sw.js), as paths from the page.
function pageFiles(dir) {
    const out = [];
    const walk = (sub) => {
        for (const e of fs.readdirSync(path.join(dir, sub), { withFileTypes: true })) {
            const rel = sub ? `${sub}/${e.name}` : e.name;
            if (e.isDirectory()) walk(rel);
            else if (rel !== "sw.js") out.push(rel);
        }
    };
    walk("");
    return out.sort();
}

async function cacheState(page) {
    return page.evaluate(async () => {
        const keys = (await caches.keys()).filter((k) => k.startsWith("carwash-"));
        const files = {};
        for (const k of keys)
            files[k] = (await (await caches.open(k)).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
        return { keys, files, state: window.carwashOffline.state, failed: window.carwashOffline.failed || "" };
    });
}

// The worker has finished whatever update it was busy with (none installing).
async function updateSettled(page) {
    await page.waitForFunction(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        return reg && !reg.installing;
    }, null, { timeout: 60000, polling: 200 });
}

function check(condition, message) {
    if (!condition) throw new Error(message);
}

// How much of the page's screenshot is not one flat colour: the share of pixels that differ from the
// most common colour, and the number of distinct colours (in 4-bit steps). A blank canvas has ~0 and ~1.
async function pictureStats(page, png) {
    const picture = await page.context().newPage();
    try {
        return await picture.evaluate(async (dataUrl) => {
            const img = new Image();
            img.src = dataUrl;
            await img.decode();
            const c = document.createElement("canvas");
            c.width = img.width;
            c.height = img.height;
            const g = c.getContext("2d");
            g.drawImage(img, 0, 0);
            const px = g.getImageData(0, 0, c.width, c.height).data;
            const counts = new Map();
            for (let i = 0; i < px.length; i += 4) {
                const key = ((px[i] >> 4) << 8) | ((px[i + 1] >> 4) << 4) | (px[i + 2] >> 4);
                counts.set(key, (counts.get(key) || 0) + 1);
            }
            const top = Math.max(...counts.values());
            return { colours: counts.size, varied: 1 - top / (px.length / 4) };
        }, "data:image/png;base64," + png.toString("base64"));
    } finally {
        await picture.close();
    }
}

// An 8-bit RGBA or RGB PNG (what atlaspack and the page write) as {width, height, rgba}.
function decodePng(bytes) {
    check(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), "not a PNG");
    let width = 0, height = 0, channels = 0;
    const idat = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
        const data = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            check(data[8] === 8 && (data[9] === 6 || data[9] === 2) && data[12] === 0, "a PNG this test does not read");
            channels = data[9] === 6 ? 4 : 3;
        } else if (type === "IDAT") {
            idat.push(data);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels, rgba = new Uint8Array(width * height * 4);
    let prev = new Uint8Array(stride), row = new Uint8Array(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            row[i] = (line[i] + predictor) & 0xff;
        }
        for (let x = 0; x < width; ++x)
            for (let k = 0; k < 4; ++k)
                rgba[(y * width + x) * 4 + k] = k < channels ? row[x * channels + k] : 255;
        [prev, row] = [row, prev];
    }
    return { width, height, rgba };
}

// How far each sprite of a page the browser drew from the SVG art is from the page the build packed
// from the same art (rsvg-convert), over its rect and the ring of repeated edge pixels round it: the
// premultiplied colour and alpha's mean difference and the share of pixels more than 16 off
// (anti-aliased edges fall a little differently); the worst sprite of the page is returned. Also, of
// the transparent pixels the packer gave a colour (its bleed), the share that has one here too.
function comparePages(ours, theirs, sprites) {
    check(ours.width === theirs.width && ours.height === theirs.height,
          `${ours.width}x${ours.height} against ${theirs.width}x${theirs.height}`);
    const a = ours.rgba, b = theirs.rgba, w = ours.width;
    const worst = { sprite: "", mean: 0, off: 0, bled: 1 };
    for (const [name, s] of sprites) {
        let sum = 0, off = 0, n = 0;
        for (let y = s.y - 1; y <= s.y + s.h; ++y)
            for (let x = s.x - 1, i = (y * w + x) * 4; x <= s.x + s.w; ++x, i += 4, ++n) {
                let d = Math.abs(a[i + 3] - b[i + 3]);
                for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(a[i + k] * a[i + 3] - b[i + k] * b[i + 3]) / 255);
                sum += d;
                if (d > 16) ++off;
            }
        if (off / n > worst.off) Object.assign(worst, { sprite: name, mean: sum / n, off: off / n });
    }
    let bled = 0, bledHere = 0;
    for (let i = 0; i < a.length; i += 4)
        if (b[i + 3] === 0 && (b[i] | b[i + 1] | b[i + 2])) {
            ++bled;
            if (a[i] | a[i + 1] | a[i + 2]) ++bledHere;
        }
    worst.bled = bled ? bledHere / bled : 1;
    return worst;
}

async function openGame(page, base, query) {
    served = [];
    await page.goto(`${base}/index.html?${query}`, { waitUntil: "load" });
    await page.waitForFunction(() => window.carwashFirstFrameMs !== undefined || document.querySelector("#overlay.failed"),
                               null, { timeout: 60000 });
    const error = await page.evaluate(() => document.querySelector("#overlay.failed") ? document.getElementById("error").textContent : "");
    check(!error, `the page shows an error: ${error}`);
    const firstFrameMs = await page.evaluate(() => window.carwashFirstFrameMs);
    // Frames keep coming.
    const frames = await page.evaluate(() => new Promise((resolve) => {
        let n = 0;
        const tick = () => (++n < 10 ? requestAnimationFrame(tick) : resolve(n));
        requestAnimationFrame(tick);
    }));
    check(frames === 10, "the page stopped drawing");
    return firstFrameMs;
}

// --- scenarios -------------------------------------------------------------------------------------------

// Presses the intro's accept control, once it takes presses, with `press(x, y)` (page coordinates), and
// returns how many times the game reported it pressed.
async function pressAccept(page, press) {
    const played = (e) => JSON.stringify(e.data) === '["LEVEL_1","Play_Btn_Clicked"]';
    const spot = await page.waitForFunction(() => {
        const p = window.carwash && window.carwash.locate("washItBtn");
        return p && p.hit ? p : null;
    }, null, { timeout: 30000, polling: 100 }).then((h) => h.jsonValue());
    const box = await page.evaluate(() => {
        const r = document.getElementById("canvas").getBoundingClientRect();
        return { left: r.left, top: r.top };
    });
    await press(box.left + spot.x, box.top + spot.y);
    await page.waitForFunction(`(window.carwashEvents || []).some(${played})`, null, { timeout: 10000 });
    await page.waitForTimeout(1500); // time for a second report, if there were one
    return page.evaluate(`window.carwashEvents.filter(${played}).length`);
}

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

async function tapScenario(base) {
    return withBrowser(phone, async (page) => {
        const firstFrameMs = await openGame(page, base, `scene=${encodeURIComponent(level1)}&seed=7`);
        const transfer = served.reduce((sum, r) => sum + r.bytes, 0);
        const sizes = new Map(served.map((r) => [r.path, r.bytes]));
        const files = [...sizes].map(([p, bytes]) => `${p} ${bytes}`).join(", ");

        // The canvas is the game's picture at CSS size x devicePixelRatio.
        const size = await page.evaluate(() => {
            const c = document.getElementById("canvas");
            return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
        });
        check(size.w === size.cssW * 2 && size.h === size.cssH * 2, `canvas ${size.w}x${size.h} for CSS ${size.cssW}x${size.cssH} at 2x`);

        const presses = await pressAccept(page, (x, y) => page.touchscreen.tap(x, y));
        check(presses === 1, `Play_Btn_Clicked was reported ${presses} times for one tap`);

        // The tap unlocked the audio: the mixer fills the browser's blocks.
        await page.waitForFunction(() => window.carwashAudio && window.carwashAudio.blocks > 4, null, { timeout: 10000 });

        // A hidden page stops the game clock; it runs on when the page shows again.
        const setHidden = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
            Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
            document.dispatchEvent(new Event("visibilitychange"));
        }, hidden);
        await setHidden(true);
        const hiddenAt = await page.evaluate(() => window.carwash.gameTime());
        await page.waitForTimeout(600);
        const hiddenLater = await page.evaluate(() => window.carwash.gameTime());
        await setHidden(false);
        await page.waitForTimeout(600);
        const shownLater = await page.evaluate(() => window.carwash.gameTime());
        check(hiddenLater === hiddenAt, `the game clock ran on while hidden (${hiddenAt} -> ${hiddenLater})`);
        check(shownLater > hiddenLater + 0.2 && shownLater < hiddenLater + 1.5,
              `the game clock did not resume as it should (${hiddenLater} -> ${shownLater} in 0.6 s)`);

        const shot = await page.screenshot({ path: path.join(outDir, "level1-after-tap.png") });
        const stats = await pictureStats(page, shot);
        check(stats.colours > 40 && stats.varied > 0.25, `the canvas looks blank: ${JSON.stringify(stats)}`);

        // The browser's back button is the game's back key; the page stays.
        const url = page.url();
        await page.evaluate(() => history.back());
        await page.waitForTimeout(500);
        check(page.url() === url, `history back left the game for ${page.url()}`);
        check(await page.evaluate(() => window.carwashHistory.presses === 0), "the back press was not taken by the game");

        return { firstFrameMs, transfer, files, stats };
    });
}

async function waitForAutoplay(page) {
    await page.waitForFunction(() => /^(done|stalled)/.test((window.carwashStatus || {}).autoplay || ""), null,
                               { timeout: 600000, polling: 250 });
    const status = await page.evaluate(() => window.carwashStatus.autoplay);
    check(status.startsWith("done"), `autoplay: ${status}`);
    return status;
}

// A desktop window: a centred portrait column, and the mouse as the pointer.
async function mouseScenario(base) {
    return withBrowser({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 }, async (page) => {
        await openGame(page, base, `scene=${encodeURIComponent(level1)}&seed=7`);
        const size = await page.evaluate(() => {
            const c = document.getElementById("canvas");
            return { w: c.width, h: c.height, left: c.getBoundingClientRect().left };
        });
        check(size.w === 450 && size.h === 800 && size.left === (1280 - 450) / 2,
              `a 1280x800 window gives a ${size.w}x${size.h} canvas at x ${size.left}, not a centred 450x800 column`);
        const presses = await pressAccept(page, (x, y) => page.mouse.click(x, y));
        check(presses === 1, `Play_Btn_Clicked was reported ${presses} times for one click`);
        await page.screenshot({ path: path.join(outDir, "desktop-after-click.png") });
    });
}

// A browser without WebGL2 gets a message, not a blank page.
async function noWebglScenario(base) {
    return withBrowser(phone, async (page) => {
        await page.goto(`${base}/index.html`, { waitUntil: "load" });
        await page.waitForSelector("#overlay.failed #error", { state: "visible", timeout: 10000 });
        const text = await page.textContent("#error");
        check(/WebGL2/.test(text), `the message without WebGL2 reads: ${text}`);
        await page.screenshot({ path: path.join(outDir, "no-webgl2.png") });
    }, ["--disable-webgl"]);
}

async function autoplayScenario(base) {
    return withBrowser(phone, async (page) => {
        // Level 1 on its own: the bot stops at the completion picture.
        await openGame(page, base, `scene=${encodeURIComponent(level1)}&autoplay=1&steps=4&seed=7`);
        const started = Date.now();
        const status = await waitForAutoplay(page);
        const seconds = (Date.now() - started) / 1000;
        await page.waitForTimeout(2000); // the completion panel settles
        const shot = await page.screenshot({ path: path.join(outDir, "level1-complete.png") });
        const stats = await pictureStats(page, shot);
        check(stats.colours > 40 && stats.varied > 0.25, `the completion picture looks blank: ${JSON.stringify(stats)}`);

        // The game as a player starts it: the bot plays the first level and takes its next button; the
        // progress is in localStorage and the next visit starts from it.
        await openGame(page, base, "autoplay=1&steps=4&seed=7");
        await waitForAutoplay(page);
        const stored = await page.evaluate(() => localStorage.getItem("carwash.zev_ozad_top_level_number"));
        check(stored === "i1", `the top level number in localStorage is ${stored}, not i1`);
        await openGame(page, base, "");
        const read = await page.evaluate(() => window.carwash.preferenceInt("zev_ozad_top_level_number"));
        check(read === 1, `the next visit reads the top level number as ${read}, not 1`);
        return { status, seconds };
    });
}

async function cycleScenario(base) {
    return withBrowser(phone, async (page, log) => {
        await openGame(page, base, "autoplay=1&levels=7&steps=16&seed=7");
        const started = Date.now();
        const status = await waitForAutoplay(page);
        const seconds = (Date.now() - started) / 1000;
        const shot = await page.screenshot({ path: path.join(outDir, "cycle-level7-next.png") });
        const stats = await pictureStats(page, shot);
        check(stats.colours > 40 && stats.varied > 0.25, `the last picture of the cycle looks blank: ${JSON.stringify(stats)}`);
        const errors = log.filter((l) => l.startsWith("[error]"));
        check(errors.length === 0, `${errors.length} console errors over the seven levels, the first: ${errors.slice(0, 3).join("; ")}`);
        const top = await page.evaluate(() => window.carwash.preferenceInt("zev_ozad_top_level_number"));
        check(top === 7, `after the cycle the top level number is ${top}, not 7`);
        // The later pages the browser drew from the SVG art, against those the build packed (in the
        // browser build's own tree, when it is there).
        const later = await page.evaluate(() => window.carwashLaterPages);
        check(later && later.asked > 0 && later.arrived === later.asked, `later pages: ${JSON.stringify(later)}`);
        const packed = path.join(root, "build/wasm/art");
        let pages = "";
        if (fs.existsSync(path.join(packed, "atlas.json"))) {
            const description = JSON.parse(fs.readFileSync(path.join(packed, "atlas.json"), "utf8"));
            let worst = { mean: 0, off: 0, bled: 1 };
            for (const name of Object.keys(later.times)) {
                const index = description.pages.indexOf(name);
                const sprites = Object.entries(description.sprites).filter(([, s]) => s.page === index);
                const ours = decodePng(Buffer.from(await page.evaluate((p) => window.carwashLaterPages.read(p), name)));
                const d = comparePages(ours, decodePng(fs.readFileSync(path.join(packed, name))), sprites);
                check(d.mean < 4 && d.off < 0.1 && d.bled > 0.9, `${name} as the browser drew it: ${JSON.stringify(d)}`);
                if (d.off > worst.off) worst = { ...d, bled: Math.min(worst.bled, d.bled) };
                worst.bled = Math.min(worst.bled, d.bled);
            }
            pages = `; ${later.asked} pages drawn from SVG, against the packed ones: worst sprite ${worst.sprite} ` +
                    `(mean ${worst.mean.toFixed(2)}, ${(worst.off * 100).toFixed(1)}% of its pixels > 16 off), ` +
                    `${(worst.bled * 100).toFixed(1)}% of the bleed at the least`;
        }
        return { status, seconds, pages };
    });
}

// The manifest as chromium reads it: no parse errors, the fields an installed game needs, and every icon
// there at its stated size; chromium finds nothing that keeps the page from being installed.
async function checkManifest(page, cdp) {
    const m = await cdp.send("Page.getAppManifest");
    check(m.url && m.errors.length === 0, `the manifest ${m.url}: ${JSON.stringify(m.errors)}`);
    const manifest = JSON.parse(m.data);
    const theme = await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content);
    check(manifest.name && manifest.short_name && manifest.start_url && manifest.display === "standalone" &&
          manifest.orientation === "portrait", `the manifest lacks what an installed game needs: ${m.data}`);
    check(manifest.theme_color === theme && /^#[0-9a-f]{6}$/.test(manifest.background_color),
          `the manifest's colours ${manifest.theme_color}, ${manifest.background_color} (the page's ${theme})`);
    const sizes = new Set();
    for (const icon of manifest.icons) {
        const src = new URL(icon.src, m.url).href;
        const got = await page.evaluate(async (u) => {
            const img = new Image();
            img.src = u;
            await img.decode();
            return `${img.naturalWidth}x${img.naturalHeight}`;
        }, src);
        check(got === icon.sizes, `icon ${icon.src} is ${got}, the manifest says ${icon.sizes}`);
        sizes.add(`${icon.sizes} ${icon.purpose}`);
    }
    for (const want of ["192x192 any", "512x512 any", "512x512 maskable"])
        check(sizes.has(want), `no ${want} icon in the manifest`);
    const inst = await cdp.send("Page.getInstallabilityErrors");
    check(inst.installabilityErrors.length === 0, `not installable: ${JSON.stringify(inst.installabilityErrors)}`);
    return manifest.icons.length;
}

// The game as an installed app: the first visit puts it on the device; with the server gone and the
// browser offline it starts and plays Level 1 through (no console error, no vibrate() refused for want
// of a gesture); a new build served replaces the cached one whole, never a mix.
async function offlineScenario() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "carwash-web-")); // a copy the test can rebuild
    fs.cpSync(webDir, dir, { recursive: true });
    let server = await serve(dir);
    const port = server.address().port;
    const base = `http://127.0.0.1:${port}`;
    try {
        return await withBrowser(phone, async (page, log) => {
            const context = page.context();
            const cdp = await context.newCDPSession(page);

            // First visit: the game loads from the network while the worker keeps the build beside it,
            // from the same downloads; the later art once the worker has it. The game waits for none of
            // it: its first frame comes with the worker's script still unanswered.
            workerHeld = [];
            await openGame(page, base, "seed=7");
            check(await page.evaluate(() => window.carwashOffline.state) === "registering",
                  "the first frame waited for the service worker");
            check(!served.some((r) => r.path.startsWith("art/")), "the later art came before the service worker could keep it");
            for (const answer of workerHeld) answer();
            workerHeld = null;
            check(await page.evaluate(() => window.carwashOffline.settled) === "cached",
                  `the worker did not keep the first visit's build: ${await page.evaluate(() => window.carwashOffline.failed)}`);
            await page.waitForFunction(async (want) => {
                const keys = (await caches.keys()).filter((k) => k.startsWith("carwash-"));
                if (keys.length !== 1) return false;
                const kept = (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname.slice(1));
                return kept.length >= want;
            }, pageFiles(dir).length, { timeout: 60000, polling: 200 });
            const firstBytes = served.reduce((sum, r) => sum + r.bytes, 0);
            const first = await cacheState(page);
            check(first.state === "cached", `the first visit played ${first.state} (${first.failed})`);
            check(first.keys.length === 1, `caches after the first visit: ${first.keys}`);
            check(JSON.stringify(first.files[first.keys[0]]) === JSON.stringify(pageFiles(dir)),
                  `the cache holds ${first.files[first.keys[0]]}, the page ${pageFiles(dir)}`);
            for (const big of ["carwash.wasm", "carwash.data", "carwash.js"]) {
                const n = served.filter((r) => r.path === big).length;
                check(n === 1, `${big} was downloaded ${n} times on the first visit`);
            }
            const icons = await checkManifest(page, cdp);

            // The server stops; the browser is offline; the next visit plays Level 1 through.
            await server.stop();
            await context.setOffline(true);
            served = [];
            const network = new Map(); // request id -> {url, bytes} of what the worker did not answer
            await cdp.send("Network.enable");
            const onResponse = (e) => {
                // data: and blob: URLs (the later art's SVGs, drawn from memory) are no network.
                if (!e.response.fromServiceWorker && !/^(data|blob):/.test(e.response.url))
                    network.set(e.requestId, { url: e.response.url, bytes: 0 });
            };
            const onFinished = (e) => {
                if (network.has(e.requestId)) network.get(e.requestId).bytes = e.encodedDataLength;
            };
            const onFailed = (e) => network.set(e.requestId, { url: `failed: ${e.errorText}`, bytes: 0 });
            cdp.on("Network.responseReceived", onResponse);
            cdp.on("Network.loadingFinished", onFinished);
            cdp.on("Network.loadingFailed", onFailed);
            const fromLog = log.length;
            await page.goto(`${base}/index.html?scene=${encodeURIComponent(level1)}&autoplay=1&steps=4&seed=7`,
                            { waitUntil: "load" });
            await quietWait(cdp, "/^(done|stalled)/.test((window.carwashStatus || {}).autoplay || '')", 600000);
            const status = await quietEval(cdp, "window.carwashStatus.autoplay");
            check(status.startsWith("done"), `offline autoplay: ${status}`);
            const visit = await quietEval(cdp, `({ state: window.carwashOffline.state,
                gesture: navigator.userActivation.hasBeenActive, vibrate: window.carwashVibrate })`);
            cdp.off("Network.responseReceived", onResponse);
            cdp.off("Network.loadingFinished", onFinished);
            cdp.off("Network.loadingFailed", onFailed);
            check(visit.state === "cached", `the offline visit played ${visit.state}`);
            check(!visit.gesture, "the autoplayed run had a user gesture: it proves nothing about early vibrate() calls");
            const offlineBytes = [...network.values()].reduce((sum, r) => sum + r.bytes, 0);
            check(network.size === 0 && served.length === 0,
                  `the offline visit went to the network: ${[...network.values()].map((r) => r.url).join(", ")}`);
            const lines = log.slice(fromLog);
            const errors = lines.filter((l) => l.startsWith("[error]") || l.startsWith("[pageerror]"));
            check(errors.length === 0, `${errors.length} console errors in the autoplayed run, the first: ${errors.slice(0, 3).join("; ")}`);
            check(visit.vibrate.early === 0 && !lines.some((l) => /navigator\.vibrate/.test(l)),
                  `vibrate() called ${visit.vibrate.early} times before any gesture`);
            await page.screenshot({ path: path.join(outDir, "offline-level1-complete.png") });
            await context.setOffline(false);

            // A new build: a rebuilt script and page, and their worker. Deployed by halves first (the new
            // worker and page, the old script): the worker refuses that build and the old one stays.
            server = await serve(dir, port);
            const js = path.join(dir, "carwash.js"), html = path.join(dir, "index.html");
            const oldJs = fs.readFileSync(js);
            fs.appendFileSync(js, "\n// rebuilt\n");
            fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace("</body>", "<!-- rebuilt -->\n</body>"));
            const newJs = fs.readFileSync(js);
            writeWorker(dir);
            fs.writeFileSync(js, oldJs);
            const isNew = () => page.evaluate(() => document.documentElement.outerHTML.includes("<!-- rebuilt -->"));
            await openGame(page, base, "seed=7");
            await updateSettled(page);
            const half = await cacheState(page);
            check(!(await isNew()), "a half-deployed build was served");
            check(JSON.stringify(half.keys) === JSON.stringify(first.keys), `caches after a half deploy: ${half.keys}`);

            // Deployed whole: this visit still plays the build it started with, and the new one takes over
            // after its first frame, in a cache of its own; the old cache goes.
            fs.writeFileSync(js, newJs);
            await openGame(page, base, "seed=7");
            check(!(await isNew()), "the visit that found the new build switched builds under the running game");
            await page.waitForFunction(async (old) => {
                const keys = (await caches.keys()).filter((k) => k.startsWith("carwash-"));
                const reg = await navigator.serviceWorker.getRegistration();
                return keys.length === 1 && keys[0] !== old && reg.active && !reg.waiting && !reg.installing;
            }, first.keys[0], { timeout: 60000, polling: 200 });

            // The next visit: the new build, every file of it.
            await openGame(page, base, "seed=7");
            const after = await cacheState(page);
            check(await isNew(), "the visit after an update still showed the old page");
            const script = await page.evaluate(async () => (await (await fetch("carwash.js")).text()).endsWith("// rebuilt\n"));
            check(script, "the visit after an update got the old script");
            check(after.keys.length === 1 && after.keys[0] !== first.keys[0] &&
                  JSON.stringify(after.files[after.keys[0]]) === JSON.stringify(pageFiles(dir)),
                  `caches after the update: ${JSON.stringify(after.files)}`);
            return { firstBytes, offlineBytes, icons, build: after.keys[0] };
        });
    } finally {
        await server.stop();
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// Two tabs of the game: one plays, the other says so and starts only when the first closes, reading the
// progress the first one saved (not what was stored when it opened); a third takes the game over with
// its button, and the one it takes it from stops.
async function tabsScenario(base) {
    return withBrowser(phone, async (first) => {
        const context = first.context();
        await openGame(first, base, "autoplay=1&steps=4&seed=7");
        const second = await context.newPage();
        await second.goto(`${base}/index.html?seed=7`, { waitUntil: "load" });
        await second.waitForFunction(() => window.carwashTab.state === "waiting", null, { timeout: 10000 });
        check(await second.isVisible("#notice"), "the second tab shows no notice");
        await waitForAutoplay(first); // the first tab plays Level 1 and saves the next level
        check(await second.evaluate(() => window.carwashFirstFrameMs === undefined && !window.carwash),
              "the second tab started a game while the first played");
        check(await second.evaluate(() => localStorage.getItem("carwash.zev_ozad_top_level_number")) === "i1",
              "the first tab did not save its progress");

        await first.close();
        await second.waitForFunction(() => window.carwashTab.state === "playing" && window.carwashFirstFrameMs !== undefined,
                                     null, { timeout: 60000 });
        check(!(await second.isVisible("#notice")), "the notice stays up in the tab that plays");
        const read = await second.evaluate(() => window.carwash.preferenceInt("zev_ozad_top_level_number"));
        check(read === 1, `the second tab read the top level number as ${read}, not the first tab's 1`);

        const third = await context.newPage();
        await third.goto(`${base}/index.html?seed=7`, { waitUntil: "load" });
        await third.waitForFunction(() => window.carwashTab.state === "waiting", null, { timeout: 10000 });
        await third.click("#notice-play");
        await third.waitForFunction(() => window.carwashFirstFrameMs !== undefined, null, { timeout: 60000 });
        await second.waitForFunction(() => window.carwashTab.state === "stopped", null, { timeout: 10000 });
        const t0 = await second.evaluate(() => window.carwash.gameTime());
        await second.waitForTimeout(600);
        const t1 = await second.evaluate(() => window.carwash.gameTime());
        check(t0 === t1, `the tab that lost the game plays on (${t0} -> ${t1})`);
        check(await second.isVisible("#notice"), "the tab that lost the game does not say so");
        await third.screenshot({ path: path.join(outDir, "tabs-taken-over.png") });
        await second.screenshot({ path: path.join(outDir, "tabs-other-tab.png") });
    });
}

// A phone: the installed app (standalone) on a screen with a notch and a home bar keeps its HUD below
// the notch; the canvas fills the screen at its pixel ratio; taps and swipes neither zoom, scroll nor
// select; the screen stays on while the game shows and is let go when it hides; held sideways, the game
// stays upright in a column and the bars ask to turn the phone.
async function phoneScenario(base) {
    const notch = { top: 47, bottom: 34, left: 0, right: 0 };
    const hudNames = ["bucksCounter", "levelBox", "storeBtn", "settingsBtn"];
    const out = [];
    for (const view of [{ width: 390, height: 844, shot: "phone-notch-installed.png" }, { width: 360, height: 640 }]) {
        out.push(await withBrowser({ ...phone, viewport: { width: view.width, height: view.height }, deviceScaleFactor: 3 },
                                   async (page) => {
            const cdp = await page.context().newCDPSession(page);
            await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: notch });
            await cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "display-mode", value: "standalone" }] });
            await openGame(page, base, "seed=7");
            const hud = await page.waitForFunction((names) => {
                const found = names.map((n) => window.carwash.locate(n));
                return found.every(Boolean) ? found : null;
            }, hudNames, { timeout: 30000, polling: 100 }).then((h) => h.jsonValue());
            const size = await page.evaluate(() => {
                const c = document.getElementById("canvas");
                return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
            });
            check(size.cssW === view.width && size.cssH === view.height && size.w === view.width * 3 && size.h === view.height * 3,
                  `the canvas is ${size.w}x${size.h} at CSS ${size.cssW}x${size.cssH} on a ${view.width}x${view.height} screen at 3x`);
            hud.forEach((h, i) => check(h.box[1] >= notch.top - 0.5 && h.box[3] <= view.height - notch.bottom,
                                        `${hudNames[i]} spans y ${h.box[1]}..${h.box[3]}, inside the notch of ${notch.top}`));

            // The screen stays on while the game shows.
            await page.waitForFunction(() => window.carwashWake && window.carwashWake.lock && !window.carwashWake.lock.released,
                                       null, { timeout: 10000 });
            const setHidden = (hidden) => page.evaluate((h) => {
                Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
                Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
                document.dispatchEvent(new Event("visibilitychange"));
            }, hidden);
            await setHidden(true);
            await page.waitForFunction(() => !window.carwashWake.lock, null, { timeout: 5000 });
            await setHidden(false);
            await page.waitForFunction(() => window.carwashWake.lock && !window.carwashWake.lock.released, null, { timeout: 5000 });

            // Double taps, a swipe and a long press: no zoom, no scroll, no selection.
            const cx = view.width / 2, cy = view.height * 0.7;
            await page.touchscreen.tap(cx, cy);
            await page.touchscreen.tap(cx, cy);
            const touch = (type, y) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x: cx, y }] });
            await touch("touchStart", cy);
            for (let y = cy; y > cy - 300; y -= 30) await touch("touchMove", y);
            await touch("touchEnd", 0);
            await touch("touchStart", 80);
            await page.waitForTimeout(900);
            await touch("touchEnd", 0);
            await page.waitForTimeout(400);
            const still = await page.evaluate(() => ({
                scale: window.visualViewport.scale, offset: window.visualViewport.offsetTop + window.visualViewport.pageTop,
                scroll: window.scrollY + document.scrollingElement.scrollTop, selection: String(window.getSelection()),
            }));
            check(still.scale === 1 && still.offset === 0 && still.scroll === 0 && still.selection === "",
                  `the page moved under the fingers: ${JSON.stringify(still)}`);
            if (view.shot) {
                // Where the notch and the home bar would be, drawn over the picture for whoever looks at it.
                await page.evaluate((n) => {
                    const add = (css) => {
                        const d = document.createElement("div");
                        d.className = "test-notch";
                        d.style.cssText = "position:fixed;z-index:9;pointer-events:none;" + css;
                        document.body.appendChild(d);
                    };
                    add(`top:0;left:0;right:0;height:${n.top}px;background:rgba(0,0,0,0.35)`);
                    add("top:11px;left:50%;width:124px;height:36px;margin-left:-62px;border-radius:18px;background:#000");
                    add(`bottom:${(n.bottom - 5) / 2}px;left:50%;width:134px;height:5px;margin-left:-67px;border-radius:3px;background:#fff`);
                }, notch);
                await page.screenshot({ path: path.join(outDir, view.shot) });
            }

            // Sideways, the notch on the left: an upright 9:16 column, the picture not stretched, the HUD in
            // view, the bars asking to turn.
            await page.evaluate(() => document.querySelectorAll(".test-notch").forEach((d) => d.remove()));
            await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 0, bottom: 21, left: 47, right: 47 } });
            await page.setViewportSize({ width: view.height, height: view.width });
            await page.waitForFunction((h) => document.getElementById("canvas").clientHeight === h, view.width, { timeout: 5000 });
            await page.waitForTimeout(300);
            const side = await page.evaluate(() => {
                const c = document.getElementById("canvas");
                return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight,
                         turn: getComputedStyle(document.getElementById("turn-left")).display,
                         hud: window.carwash.locate("bucksCounter").box };
            });
            check(side.cssW === Math.round(view.width * 9 / 16) && Math.abs(side.w / side.h - side.cssW / side.cssH) < 0.01,
                  `sideways the canvas is ${side.w}x${side.h} at CSS ${side.cssW}x${side.cssH}`);
            check(side.hud[1] >= 0 && side.hud[0] >= 0 && side.hud[2] <= side.cssW, `sideways the HUD is at ${side.hud}`);
            check(side.turn === "block", "sideways, nothing asks to turn the phone");
            if (view.shot) await page.screenshot({ path: path.join(outDir, "phone-sideways.png") });
            return { view: `${view.width}x${view.height}`, hudTop: Math.min(...hud.map((h) => h.box[1])) };
        }));
    }
    return out;
}

// --- main --------------------------------------------------------------------------------------------------

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
let failed = false;
try {
    if (scenario === "tap" || scenario === "all") {
        const r = await tapScenario(base);
        console.log(`browser-test tap: ok; first frame ${r.firstFrameMs.toFixed(0)} ms after navigation; ` +
                    `first visit ${(r.transfer / 1024).toFixed(0)} KiB gzipped (${r.files}); ` +
                    `picture ${r.stats.colours} colours, ${(r.stats.varied * 100).toFixed(0)}% varied`);
    }
    if (scenario === "mouse" || scenario === "all") {
        await mouseScenario(base);
        console.log("browser-test mouse: ok");
    }
    if (scenario === "nowebgl" || scenario === "all") {
        await noWebglScenario(base);
        console.log("browser-test nowebgl: ok");
    }
    if (scenario === "phone" || scenario === "all") {
        const r = await phoneScenario(base);
        console.log(`browser-test phone: ok; HUD from y ${r.map((x) => `${x.hudTop.toFixed(0)} px on ${x.view}`).join(", ")} ` +
                    `under a 47 px notch; sideways letterboxed`);
    }
    if (scenario === "tabs" || scenario === "all") {
        await tabsScenario(base);
        console.log("browser-test tabs: ok");
    }
    if (scenario === "offline" || scenario === "all") {
        const r = await offlineScenario();
        console.log(`browser-test offline: ok; first visit ${(r.firstBytes / 1024).toFixed(0)} KiB; offline visit ` +
                    `${r.offlineBytes} bytes from the network, Level 1 played through; ${r.icons} icons; updated to ${r.build}`);
    }
    if (scenario === "autoplay" || scenario === "all") {
        const r = await autoplayScenario(base);
        console.log(`browser-test autoplay: ok; ${r.status} (${r.seconds.toFixed(0)} s); progress kept in localStorage`);
    }
    if (scenario === "cycle" || scenario === "all") {
        const r = await cycleScenario(base);
        console.log(`browser-test cycle: ok; ${r.status} (${r.seconds.toFixed(0)} s)${r.pages}`);
    }
    console.log(`browser-test: screenshots in ${outDir}`);
} catch (e) {
    failed = true;
    console.error(`browser-test: FAILED: ${e.message}\n(console log and screenshot in ${outDir})`);
} finally {
    server.close();
}
process.exit(failed ? 1 : 0);
