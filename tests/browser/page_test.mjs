// The simulator's page in headless Chromium, as a person uses it: the live
// screen follows the boat, a key on the page navigates the display (its
// object tree shows the next screen), the trace names its frames and the
// state buttons show the boat's state, the charge control changes the
// state of charge the screen shows. Prints the screen's frame rate and
// key-to-screen latency as figures; they are not asserted.
//
//   node tests/browser/page_test.mjs BIN_DIR

import {spawn, execFileSync} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {createRequire} from "node:module";

const require = createRequire(import.meta.url);
const {chromium} = require("playwright-core");

const bin = process.argv[2];
if (!bin) { console.error("usage: page_test.mjs BIN_DIR"); process.exit(2); }
const browserPath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

// Waits for cond() on the page's own terms, never longer than ms.
async function until(page, fn, arg, ms = 20000) {
  try { await page.waitForFunction(fn, arg, {timeout: ms, polling: 50}); return true; } catch { return false; }
}

// A run that hangs (a browser that never closes) fails instead of waiting
// for ctest's timeout.
setTimeout(() => { console.log("FAIL the test did not finish in 150 s\n" + out.slice(-4000)); process.exit(1); }, 150000).unref();

const root = mkdtempSync(join(tmpdir(), "vexor-page-test-"));
const sim = spawn(join(bin, "vexor-sim"), ["--root", root, "--port", "0", "--no-demo"], {stdio: ["ignore", "pipe", "pipe"]});
let out = "";
sim.stdout.on("data", (d) => { out += d; });
sim.stderr.on("data", (d) => { out += d; });
const url = await new Promise((resolve, reject) => {
  const t = setTimeout(() => reject(new Error("vexor-sim gave no URL:\n" + out)), 30000);
  sim.stdout.on("data", () => {
    const m = out.match(/open (http:\/\/127\.0\.0\.1:[0-9]+\/)/);
    if (m) { clearTimeout(t); resolve(m[1]); }
  });
  sim.on("exit", (c) => reject(new Error("vexor-sim ended (" + c + "):\n" + out)));
});

const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({executablePath: browserPath, headless: true, args});
try {
  const page = await browser.newPage({viewport: {width: 1600, height: 1200}});
  await page.goto(url, {waitUntil: "domcontentloaded"});
  check(await until(page, () => window.vexorStats.frames.length > 0), "the live screen shows the display");
  // A picture of the screen as the page shows it.
  const picture = () => page.evaluate(() => {
    const screen = document.getElementById("screen"), c = document.createElement("canvas");
    c.width = 320; c.height = 240;
    c.getContext("2d").drawImage(screen, 0, 0, 320, 240);
    return c.toDataURL();
  });
  check(await until(page, () => document.getElementById("uitree").childElementCount > 0), "the UI tree is shown");

  // A boat control: the state button. The screen changes and the button shows the state.
  const before = await picture();
  await page.click('button[data-cmd="state 3"]');
  let changed = false;
  for (let i = 0; i < 100 && !changed; i++) { await page.waitForTimeout(100); changed = (await picture()) !== before; }
  check(changed, "the live image changes when the boat changes");
  check(await until(page, () => document.querySelector('button[data-cmd="state 3"]').classList.contains("on") &&
                               !document.querySelector('button[data-cmd="state 4"]').classList.contains("on")),
        "the state buttons show the boat's state");
  check(await until(page, () => /MCM state/.test(document.getElementById("trace").textContent)),
        "the trace shows decoded frames");
  await page.selectOption("#fport", "can0");
  await page.fill("#filter", "702");
  check(await until(page, () => {
    const rows = [...document.querySelectorAll("#trace > div")];
    return rows.length > 0 && rows.every((r) => / can0 702#/.test(r.textContent));
  }), "the trace filters on port and identifier");

  // Keys: each click on a key of the page moves the display on; the tree
  // follows. The latency is that of the presses that changed the screen.
  const tree = () => page.evaluate(() => document.getElementById("uitree").textContent);
  const latencies = [];
  let navigated = false;
  // In standby, key 5 pages through the information screens to the menu
  // and key 1 goes back.
  await page.click('button[data-cmd="state 4"]');
  await until(page, () => document.querySelector('button[data-cmd="state 4"]').classList.contains("on"));

  // The charge control: the standby screen's battery figure follows the
  // state of charge set on the page (read in the tree as the screen has it).
  const label = (text) => [...document.querySelectorAll("#uitree > div")]
    .some((d) => d.textContent.trim().startsWith("label \u201c" + text + "\u201d "));
  const shownSoc = await until(page, label, "80");
  await page.$eval("#soc", (s) => {
    s.value = "37";
    s.dispatchEvent(new Event("input"));
    s.dispatchEvent(new Event("change"));
  });
  check(shownSoc && await until(page, label, "37") && !await page.evaluate(label, "80"),
        "the charge control changes the state of charge on the screen");
  for (const k of [5, 5, 1, 5, 1, 1, 5, 5, 1, 1, 5, 1]) {
    const t0 = await tree();
    const shown = await page.evaluate(() => { window.vexorStats.latencies = []; return window.vexorStats.frames.length; });
    await page.dispatchEvent("#key" + k, "mousedown");
    await page.waitForTimeout(120);
    await page.dispatchEvent("#key" + k, "mouseup");
    const moved = await until(page, (t) => document.getElementById("uitree").textContent !== t, t0, 3000);
    navigated = navigated || moved;
    const l = await page.evaluate(() => window.vexorStats.latencies);
    if (moved && l.length) latencies.push(l[0]);
  }
  check(navigated, "a click on a key navigates (the UI tree shows the next screen)");
  check(latencies.length > 0, "key presses reach the live screen");

  // Frame rate: the page asks for 30 frames a second; what arrives and is
  // shown is the stream's rate through encoding, transfer and decoding.
  const rated = await browser.newPage({viewport: {width: 1600, height: 1200}});
  await rated.goto(url + "?fps=30", {waitUntil: "domcontentloaded"});
  await until(rated, () => window.vexorStats.frames.length > 0);
  await rated.waitForTimeout(2500);
  const fps = await rated.evaluate(() => {
    const f = window.vexorStats.frames, now = performance.now();
    return f.filter((t) => t > now - 2000).length / 2;
  });
  check(fps > 0, "a stream at a fixed rate shows frames");
  latencies.sort((a, b) => a - b);
  const median = latencies.length ? latencies[Math.floor(latencies.length / 2)] : NaN;
  console.log(`figures: screen stream ${fps.toFixed(1)} frames/s shown (30 asked); key to screen median ` +
              `${median.toFixed(0)} ms over ${latencies.length} presses that changed the screen ` +
              `(${latencies.map((l) => l.toFixed(0)).join(" ")} ms)`);
} finally {
  await Promise.race([browser.close(), new Promise((r) => setTimeout(r, 10000))]);
  if (sim.exitCode === null && sim.signalCode === null) {
    const ended = new Promise((r) => sim.once("exit", r));
    sim.kill("SIGTERM");
    await Promise.race([ended, new Promise((r) => setTimeout(r, 30000))]);
  }
  rmSync(root, {recursive: true, force: true});
}
if (failures) { console.log(out.slice(-4000)); process.exit(1); }
