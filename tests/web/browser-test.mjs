// The browser build in a real browser: Debian's chromium, headless, driven by playwright-core, on the
// page served from build/web by a small static server of our own (gzip, as a web host would serve it).
//
//   node tests/web/browser-test.mjs [--web build/web] [--out build/web-test] [--scenario tap|mouse|nowebgl|autoplay|all]
//
// tap:      a phone-sized page with touch; waits for frames, taps the intro's accept control, and checks
//           that ["LEVEL_1","Play_Btn_Clicked"] was reported once (a tap is not also a mouse click), that
//           the tap started the audio, that a hidden page stops the game clock, that the canvas shows the
//           game, and that the browser's back button stays in the game.
// mouse:    a desktop window: the canvas is a centred portrait column and a click presses once.
// nowebgl:  chromium without WebGL: the page says why instead of staying blank.
// autoplay: ?autoplay=1 plays Level 1 to its completion panel; played as the game starts, the progress
//           is in localStorage and the next visit starts from it.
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
                ".data": "application/octet-stream" };
const gzipCache = new Map();
let served = []; // {path, bytes} of every response body sent

function serve() {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, "http://localhost");
        const rel = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname).replace(/^\/+/, "");
        const file = path.join(webDir, rel);
        if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            res.writeHead(404).end();
            return;
        }
        let body = fs.readFileSync(file);
        const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                          "Cache-Control": "no-cache" };
        if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
            if (!gzipCache.has(file)) gzipCache.set(file, zlib.gzipSync(body, { level: 9 }));
            body = gzipCache.get(file);
            headers["Content-Encoding"] = "gzip";
        }
        headers["Content-Length"] = body.length;
        res.writeHead(200, headers);
        res.end(body);
        served.push({ path: rel, bytes: body.length });
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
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
    try {
        const page = context.pages()[0] || (await context.newPage());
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
        const files = served.map((r) => `${r.path} ${r.bytes}`).join(", ");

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

// --- main --------------------------------------------------------------------------------------------------

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
let failed = false;
try {
    if (scenario === "tap" || scenario === "all") {
        const r = await tapScenario(base);
        console.log(`browser-test tap: ok; first frame ${r.firstFrameMs.toFixed(0)} ms after navigation; ` +
                    `page transfer ${(r.transfer / 1024).toFixed(0)} KiB gzipped (${r.files}); ` +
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
    if (scenario === "autoplay" || scenario === "all") {
        const r = await autoplayScenario(base);
        console.log(`browser-test autoplay: ok; ${r.status} (${r.seconds.toFixed(0)} s); progress kept in localStorage`);
    }
    console.log(`browser-test: screenshots in ${outDir}`);
} catch (e) {
    failed = true;
    console.error(`browser-test: FAILED: ${e.message}\n(console log and screenshot in ${outDir})`);
} finally {
    server.close();
}
process.exit(failed ? 1 : 0);
