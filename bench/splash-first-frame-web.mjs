// Benchmark: the time from navigation to the splash's first frame in the browser build (build/web),
// served on loopback, in Debian's headless chromium, a fresh profile per run; and the splash scene seen
// on the page. Run with the browser test's node modules:
//   NODE_PATH=tests/web/node_modules node bench/splash-first-frame-web.mjs [build/web] [RUNS]
import { createRequire } from "node:module";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const require = createRequire(path.resolve("tests/web/package.json"));
const { chromium } = require("playwright-core");
const webDir = path.resolve(process.argv[2] || "build/web");
const runs = Number(process.argv[3] || 5);
const chromiumPath = ["chromium", "chromium-browser"]
    .map((n) => { try { return execFileSync("which", [n]).toString().trim(); } catch { return ""; } })
    .find(Boolean);

const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", webDir]);
const port = await new Promise((resolve) => server.stdout.on("data", (d) => {
    const m = /port (\d+)/.exec(d.toString());
    if (m) resolve(Number(m[1]));
}));
const times = [];
try {
    for (let i = 1; i <= runs; ++i) {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), "carwash-bench-"));
        const context = await chromium.launchPersistentContext(profile, {
            executablePath: chromiumPath, headless: true, chromiumSandbox: process.getuid?.() !== 0,
            args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"],
            viewport: { width: 390, height: 844 },
        });
        const page = context.pages()[0] || (await context.newPage());
        await page.goto(`http://127.0.0.1:${port}/index.html?seed=7`);
        await page.waitForFunction(() => window.carwashFirstFrameMs !== undefined, null, { timeout: 60000 });
        const ms = await page.evaluate(() => window.carwashFirstFrameMs);
        const scene = await page.evaluate(() => (window.carwashStatus || {}).startScene);
        console.log(`run ${i}: first frame of "${scene}" ${ms.toFixed(0)} ms after navigation`);
        times.push(ms);
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    times.sort((a, b) => a - b);
    const mid = times.length >> 1;
    const median = times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
    console.log(`median ${median.toFixed(0)} ms over ${times.length} run(s)`);
} finally {
    server.kill();
}
