/*
 * Holds the simulator's whole web page, with its styles and script, as one string and hands it
 * out. Once loaded, the script keeps one request open for the screen stream and asks for the
 * status, boat values, object tree, log and bus trace in separate loops. Each loop sets its next
 * timer after its request has ended or failed, so a slow answer delays that loop and does not pile
 * up requests. Keys and commands go back as POSTs. The paths, JSON keys, reply headers and stream
 * layout used here must match what WebApi sends.
 */
#include "web_page.h"

namespace {

// A raw string: backslashes reach the browser as written, so "\r\n" in the script is an escape for
// JavaScript, not for C++. The text must not contain the closing mark, a parenthesis followed by
// PAGE and a quote. Some numbers are repeated from elsewhere: five keys, a canvas of 320 by 240,
// and the display's process name in the banner test. keyDown drops repeated edges, so a mouseup
// followed by a mouseleave sends one release, and losing the window's focus releases what is held.
// Up to three pictures decode at once, and of those waiting only the newest is kept.
const char *const PAGE = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Vexor display simulator</title>
<style>
:root { color-scheme:dark; --bg:#15181c; --panel:#1f2329; --line:#2e343c; --text:#d8dde3; --dim:#8b949e;
        --accent:#3fa7d6; --warn:#e3b341; --bad:#f85149; --good:#56d364; }
* { box-sizing: border-box; }
body { margin:0; background:var(--bg); color:var(--text); font:14px/1.4 system-ui, sans-serif; }
header { display:flex; align-items:center; gap:16px; padding:10px 20px; border-bottom:1px solid var(--line); }
header h1 { font-size:17px; font-weight:600; margin:0; }
header .procs { display:flex; gap:10px; margin-left:auto; font-size:12px; }
.proc { padding:2px 8px; border-radius:10px; background:var(--panel); border:1px solid var(--line); }
.proc.up::before { content:"\25CF "; color:var(--good); }
.proc.down::before { content:"\25CF "; color:var(--bad); }
main { display:grid; grid-template-columns: minmax(680px, max-content) 1fr; gap:16px; padding:16px 20px; }
section { background:var(--panel); border:1px solid var(--line); border-radius:8px; padding:12px 14px; }
section h2 { font-size:12px; text-transform:uppercase; letter-spacing:.08em; color:var(--dim); margin:0 0 10px; }
#screenbox { position:relative; width:652px; height:492px; margin:0 auto; padding:6px;
             background:#000; border-radius:6px; border:1px solid var(--line); }
#screen { width:640px; height:480px; image-rendering:pixelated; display:block; }
#nosignal { position:absolute; inset:6px; display:none; align-items:center; justify-content:center;
            color:var(--dim); background:#000; }
#banner { position:absolute; left:6px; right:6px; bottom:6px; display:none; padding:8px 12px;
          background:rgba(227,179,65,.92); color:#000; font-weight:600; }
#keys { display:flex; justify-content:space-between; width:640px; max-width:100%; margin:14px auto 4px; }
.key { width:104px; height:46px; border-radius:8px; border:1px solid #454d57; background:#2b3139;
       color:var(--text); font-size:18px; font-weight:600; cursor:pointer; user-select:none; }
.key.down { background:var(--accent); color:#000; border-color:var(--accent); }
.hint { color:var(--dim); font-size:12px; text-align:center; margin:0; }
.col { display:flex; flex-direction:column; gap:16px; min-width:0; }
.row { display:flex; flex-wrap:wrap; align-items:center; gap:8px; margin-bottom:10px; }
.row label { color:var(--dim); min-width:92px; }
button { background:#2b3139; color:var(--text); border:1px solid #454d57; border-radius:6px;
         padding:5px 11px; font:inherit; cursor:pointer; }
button:hover { border-color:var(--accent); }
button.on { background:var(--accent); color:#000; border-color:var(--accent); }
input, select { background:#12151a; color:var(--text); border:1px solid #454d57; border-radius:6px;
                padding:5px 8px; font:inherit; }
input[type=range] { width:220px; padding:0; accent-color:var(--accent); }
.val { font-variant-numeric:tabular-nums; min-width:48px; }
#stage { color:var(--dim); margin-left:8px; }
#reply { font:12px ui-monospace, monospace; white-space:pre-wrap; color:var(--dim); min-height:1.4em; margin:0; }
#reply.err { color:var(--bad); }
#values { font:12px/1.5 ui-monospace, monospace; white-space:pre-wrap; margin:0; max-height:210px; overflow:auto; }
#events { font:12px ui-monospace, monospace; margin:0; max-height:90px; overflow:auto; color:var(--dim); }
#events .bad { color:var(--warn); }
#tracebox, #gallerybox { grid-column:1 / -1; }
#gallery { display:flex; flex-wrap:wrap; gap:10px; max-height:420px; overflow:auto; }
#gallery figure { margin:0; font-size:11px; color:var(--dim); }
#gallery img { width:160px; height:120px; display:block; image-rendering:pixelated; border:1px solid var(--line); }
#uitree { font:12px/1.45 ui-monospace, monospace; max-height:300px; overflow:auto; margin:0; }
#uitree .focused { background:var(--accent); color:#000; }
#uitree .top { color:var(--warn); }
#buzzer { padding:2px 8px; border-radius:10px; border:1px solid var(--line); color:var(--dim); }
#buzzer.on { background:var(--warn); color:#000; }
#log { font:12px/1.45 ui-monospace, monospace; height:200px; overflow:auto; background:#12151a;
       border:1px solid var(--line); border-radius:6px; padding:6px 10px; margin:0; white-space:pre-wrap; }
#trace .name { color:var(--accent); }
#trace { font:12px/1.45 ui-monospace, monospace; height:300px; overflow:auto; background:#12151a;
         border:1px solid var(--line); border-radius:6px; padding:6px 10px; margin:0; white-space:pre; }
#tracecount { color:var(--dim); font-size:12px; margin-left:auto; }
</style>
</head>
<body>
<header>
  <h1>Vexor display simulator</h1>
  <span id="uptime" class="hint"></span>
  <span id="buzzer">buzzer</span>
  <div class="procs" id="procs"></div>
</header>
<main>
  <div class="col">
    <section>
      <h2>Display</h2>
      <div id="screenbox">
        <canvas id="screen" aria-label="display" width="320" height="240"></canvas>
        <div id="nosignal">waiting for the display&hellip;</div>
        <div id="banner"></div>
      </div>
      <div id="keys"></div>
      <div class="row" id="scales"><label>Scale</label>
        <button data-scale="1">1x</button><button data-scale="2">2x</button><button data-scale="3">3x</button>
        <button id="shot">save screenshot</button>
        <span class="hint" id="fps"></span>
      </div>
      <p class="hint">Hold a key with the mouse, or with the keyboard's 1 to 5.</p>
    </section>
    <section>
      <h2>UI tree <span class="hint">(the display's visible objects; the focused one marked)</span></h2>
      <pre id="uitree"></pre>
    </section>
    <section>
      <h2>Processes</h2>
      <div id="events"></div>
      <div class="row" id="logtabs"></div>
      <pre id="log"></pre>
    </section>
  </div>
  <div class="col">
    <section>
      <h2>Boat</h2>
      <div class="row"><label>State</label>
        <button data-cmd="state 4">standby</button>
        <button data-cmd="state 2">drive</button>
        <button data-cmd="state 3">charging</button>
        <button data-cmd="state 5">fault</button>
        <button data-cmd="state 0">off</button>
      </div>
      <div class="row"><label>Charge</label>
        <input type="range" id="soc" min="0" max="100" value="80"><span class="val" id="socv">80 %</span>
      </div>
      <div class="row"><label>Throttle</label>
        <input type="range" id="throttle" min="-100" max="100" value="0"><span class="val" id="throttlev">0 %</span>
        <button id="neutral">neutral</button>
      </div>
      <div class="row"><label>Charger</label>
        <button data-cmd="plug in">plug in</button>
        <button data-cmd="plug out">plug out</button>
        <input type="number" id="rate" min="0" max="100" step="0.5" value="3" style="width:76px"> kW
        <button id="setrate">set</button>
      </div>
      <div class="row"><label>Stage</label>
        <button data-cmd="plug in;state 3;soc 60">charge</button>
        <button data-cmd="plug in;state 3;soc 96">balance</button>
        <button data-cmd="plug in;state 3;soc 100">done</button>
        <span class="val" id="stage"></span>
      </div>
      <div class="row"><label>Switches</label>
        <button data-cmd="tether on">tether on</button><button data-cmd="tether off">tether off</button>
        <button data-cmd="night on">night on</button><button data-cmd="night off">night off</button>
        <button data-cmd="gps fix">GPS fix</button><button data-cmd="gps nofix">no fix</button>
      </div>
      <div class="row"><label>Fault</label>
        <select id="ftype"><option value="error">error</option><option value="warning">warning</option></select>
        <input id="fcode" value="0x105" style="width:80px" spellcheck="false">
        <button id="fon">raise</button><button id="foff">clear</button>
        <button data-cmd="clear">clear all</button>
      </div>
      <div class="row"><label>Command</label>
        <input id="cmd" placeholder="help" style="flex:1" spellcheck="false"><button id="send">send</button>
      </div>
      <pre id="reply"></pre>
    </section>
    <section>
      <h2>Boat values <span class="hint">(the MCM simulator's status)</span></h2>
      <pre id="values"></pre>
    </section>
  </div>
  <section id="gallerybox">
    <h2>Golden screens <span class="hint">(tests/screens/goldens: what each screen should look like)</span></h2>
    <div id="gallery"></div>
  </section>
  <section id="tracebox">
    <div class="row"><h2 style="margin:0">CAN trace</h2>
      <select id="fport"><option value="">all ports</option><option>can0</option><option>can1</option></select>
      <input id="filter" placeholder="identifiers: 702, 18A, 0FFFFFF2" style="width:260px" spellcheck="false">
      <button id="pause">pause</button><button id="clearlog">clear</button>
      <span id="tracecount"></span>
    </div>
    <pre id="trace"></pre>
  </section>
</main>
<script>
"use strict";
const $ = (id) => document.getElementById(id);
const TRACE_KEEP = 3000;

// The display's picture: one stream of whole PNGs, each sent when the screen
// has changed. Parts carry their length, so none is ever shown half read.
const stats = {frames: [], received: 0, keyAt: 0, latencies: []};
window.vexorStats = stats;
let shownUrl = null, received = 0, drawn = 0, decoding = 0, pending = null;
// A frame counts as shown once the browser has decoded and drawn it. A few
// decode at once (the browser decodes off the page's thread); one that ends
// after a newer one was drawn is dropped, and frames that come while all are
// busy leave only the newest to decode next, so a slow browser shows fewer
// frames but never none.
const DECODES = 3;
function showFrame(bytes) {
  stats.received++;
  pending = {bytes, seq: ++received, arrived: performance.now()};
  if (decoding < DECODES) decodeNext();
}
function decodeNext() {
  if (!pending) return;
  const {bytes, seq, arrived} = pending;
  pending = null;
  decoding++;
  const blob = new Blob([bytes], {type: "image/png"});
  createImageBitmap(blob).then((picture) => {
    if (seq < drawn) { picture.close(); return; }
    drawn = seq;
    $("screen").getContext("2d").drawImage(picture, 0, 0);
    picture.close();
    // Kept for the screenshot button, as the PNG the display's page made.
    if (shownUrl) URL.revokeObjectURL(shownUrl);
    shownUrl = URL.createObjectURL(blob);
    $("nosignal").style.display = "none";
    const now = performance.now();
    stats.frames.push(now);
    while (stats.frames.length && stats.frames[0] < now - 2000) stats.frames.shift();
    if (stats.keyAt && arrived > stats.keyAt) { stats.latencies.push(now - stats.keyAt); stats.keyAt = 0; }
  }, () => {}).then(() => { decoding--; decodeNext(); });
}
function concat(a, b) {
  const out = new Uint8Array(a.length + b.length);
  out.set(a); out.set(b, a.length);
  return out;
}
async function streamScreen() {
  try {
    // The page's own ?fps=N asks for N frames a second, changed or not.
    const fps = new URLSearchParams(location.search).get("fps");
    const r = await fetch("/screen.stream" + (fps ? "?fps=" + encodeURIComponent(fps) : ""), {cache: "no-store"});
    if (!r.ok || !r.body) throw new Error("no stream");
    const reader = r.body.getReader();
    let buf = new Uint8Array(0);
    for (;;) {
      const {value, done} = await reader.read();
      if (done) break;
      buf = concat(buf, value);
      for (;;) {
        // "--frame\r\nContent-Type: image/png\r\nContent-Length: N\r\n\r\n" then N bytes and "\r\n".
        let headEnd = -1;
        for (let i = 0; i + 3 < buf.length; i++)
          if (buf[i] === 13 && buf[i + 1] === 10 && buf[i + 2] === 13 && buf[i + 3] === 10) { headEnd = i; break; }
        if (headEnd < 0) break;
        const head = new TextDecoder().decode(buf.subarray(0, headEnd));
        const m = head.match(/Content-Length: *([0-9]+)/i);
        if (!m) throw new Error("bad part");
        const start = headEnd + 4, end = start + Number(m[1]);
        if (buf.length < end + 2) break;
        showFrame(buf.slice(start, end));
        buf = buf.slice(end + 2);
      }
    }
  } catch (e) { /* shown below, and tried again */ }
  $("nosignal").style.display = "flex";
  setTimeout(streamScreen, 500);
}
function showRate() {
  const f = stats.frames, now = performance.now();
  const recent = f.filter((t) => t > now - 1000).length;
  const l = stats.latencies.length ? " \u00b7 key to screen " + Math.round(stats.latencies[stats.latencies.length - 1]) + " ms" : "";
  $("fps").textContent = recent + " frames/s" + l;
  setTimeout(showRate, 500);
}
function setScale(n) {
  $("screen").style.width = 320 * n + "px"; $("screen").style.height = 240 * n + "px";
  $("screenbox").style.width = 320 * n + 12 + "px"; $("screenbox").style.height = 240 * n + 12 + "px";
  document.querySelectorAll("#scales button").forEach((b) => b.classList.toggle("on", Number(b.dataset.scale) === n));
  localStorage.setItem("vexor-scale", n);
}
document.querySelectorAll("#scales button").forEach((b) => b.addEventListener("click", () => setScale(Number(b.dataset.scale))));
setScale(Number(localStorage.getItem("vexor-scale")) || 2);
$("shot").addEventListener("click", () => {
  if (!shownUrl) return;
  const a = document.createElement("a");
  a.href = shownUrl;
  a.download = "vexor-screen-" + new Date().toISOString().replace(/[:.]/g, "-") + ".png";
  a.click();
});

function post(path, body) {
  return fetch(path, {method: "POST", body: body || "", headers: {"Content-Type": "text/plain"}});
}

// Keys: mouse down presses, mouse up (or leaving the key) releases.
const keyDown = new Set();
function keyEdge(k, down) {
  if (down === keyDown.has(k)) return;
  if (down) keyDown.add(k); else keyDown.delete(k);
  stats.keyAt = performance.now(); // the display acts on a press or a release
  $("key" + k).classList.toggle("down", down);
  post("/key?k=" + k + "&a=" + (down ? "press" : "release"));
}
for (let k = 1; k <= 5; k++) {
  const b = document.createElement("button");
  b.className = "key"; b.id = "key" + k; b.textContent = k;
  b.addEventListener("mousedown", (e) => { e.preventDefault(); keyEdge(k, true); });
  b.addEventListener("mouseup", () => keyEdge(k, false));
  b.addEventListener("mouseleave", () => keyEdge(k, false));
  b.addEventListener("touchstart", (e) => { e.preventDefault(); keyEdge(k, true); });
  b.addEventListener("touchend", () => keyEdge(k, false));
  $("keys").appendChild(b);
}
function typing(e) { return e.target.tagName === "INPUT" || e.target.tagName === "SELECT"; }
document.addEventListener("keydown", (e) => {
  if (typing(e) || e.repeat || e.key < "1" || e.key > "5") return;
  keyEdge(Number(e.key), true);
});
document.addEventListener("keyup", (e) => {
  if (e.key >= "1" && e.key <= "5") keyEdge(Number(e.key), false);
});
window.addEventListener("blur", () => { for (const k of [...keyDown]) keyEdge(k, false); });

// The MCM simulator's commands, with its answer under them.
async function command(line) {
  try {
    const r = await fetch("/mcm", {method: "POST", body: line, headers: {"Content-Type": "text/plain"}});
    const t = (await r.text()).trim();
    $("reply").textContent = "> " + line + (t ? "\n" + t : "");
    $("reply").classList.toggle("err", !r.ok || t.startsWith("error"));
  } catch (e) {
    $("reply").textContent = "> " + line + "\nvexor-sim does not answer";
    $("reply").classList.add("err");
  }
}
// A button may send several commands, separated by ';', one after another.
document.querySelectorAll("button[data-cmd]").forEach((b) =>
  b.addEventListener("click", async () => { for (const c of b.dataset.cmd.split(";")) await command(c); }));
function slider(id, unit, cmd) {
  const s = $(id);
  s.addEventListener("input", () => { $(id + "v").textContent = s.value + " " + unit; });
  s.addEventListener("change", () => command(cmd + " " + s.value));
}
slider("soc", "%", "soc");
slider("throttle", "%", "throttle");
$("neutral").addEventListener("click", () => {
  $("throttle").value = 0; $("throttlev").textContent = "0 %"; command("throttle 0");
});
$("setrate").addEventListener("click", () => command("charge-rate " + $("rate").value));
$("fon").addEventListener("click", () => command($("ftype").value + " " + $("fcode").value.trim() + " on"));
$("foff").addEventListener("click", () => command($("ftype").value + " " + $("fcode").value.trim() + " off"));
$("send").addEventListener("click", () => { if ($("cmd").value.trim()) command($("cmd").value.trim()); });
$("cmd").addEventListener("keydown", (e) => { if (e.key === "Enter") $("send").click(); });

// The sliders follow the boat, except while one is being moved.
let dragging = null;
for (const id of ["soc", "throttle"]) {
  $(id).addEventListener("pointerdown", () => { dragging = id; });
  $(id).addEventListener("pointerup", () => { dragging = null; });
}
// The charger's stages as the model runs them: starting, then charging,
// balancing from 95 %, done at 100 %.
const STAGES = {0: "starting", 1: "charging", 2: "balancing", 3: "done", 6: "stopped"};
// The boat's switches as the MCM simulator has them: "state 2 ... plug in ...".
function syncButtons(status) {
  const now = {};
  for (const [k, re] of [["state", /\bstate ([0-9]+)/], ["plug", /\bplug (in|out)/], ["tether", /\btether ([01])/],
                         ["night", /\bnight ([01])/], ["gps", /\bgps (fix|no fix)/]]) {
    const m = status.match(re);
    if (m) now[k] = m[1];
  }
  const onOff = {"1": "on", "0": "off"};
  const want = {state: now.state, plug: now.plug, tether: onOff[now.tether], night: onOff[now.night],
                gps: now.gps === "no fix" ? "nofix" : now.gps};
  document.querySelectorAll("button[data-cmd]").forEach((b) => {
    const [word, value, more] = b.dataset.cmd.split(" ");
    if (more !== undefined || !(word in want) || b.dataset.cmd.includes(";")) return;
    b.classList.toggle("on", want[word] === value);
  });
}
function syncSliders(status) {
  syncButtons(status);
  const st = status.match(/\bcharger stage ([0-9]+)/);
  if (st) $("stage").textContent = "stage: " + (STAGES[st[1]] || st[1]);
  for (const [id, re] of [["soc", /\bsoc (-?[0-9.]+)%/], ["throttle", /\bthrottle (-?[0-9.]+)%/]]) {
    const m = status.match(re);
    if (!m || dragging === id || document.activeElement === $(id)) continue;
    $(id).value = Math.round(Number(m[1]));
    $(id + "v").textContent = $(id).value + " %";
  }
}

async function pollValues() {
  try {
    const r = await fetch("/mcm", {method: "POST", body: "status", headers: {"Content-Type": "text/plain"}});
    const t = await r.text();
    $("values").textContent = r.ok ? t : "MCM simulator: " + t;
    if (r.ok) syncSliders(t);
  } catch (e) { /* vexor-sim gone; the status poll says so */ }
  setTimeout(pollValues, 500);
}

// The display's object tree, indented by depth.
async function pollTree() {
  try {
    const r = await fetch("/ui");
    const t = await r.text();
    if (!r.ok) { $("uitree").textContent = t; }
    else {
      $("uitree").replaceChildren(...t.split("\n").filter(Boolean).map((line) => {
        const o = JSON.parse(line);
        const d = document.createElement("div");
        d.textContent = "  ".repeat(o.depth) + o.type + (o.text ? " \u201c" + o.text.replace(/\n/g, " | ") + "\u201d" : "") +
                        "  " + o.x + "," + o.y + " " + o.w + "\u00d7" + o.h + (o.focused ? "  \u25c0 focused" : "");
        if (o.focused) d.className = "focused"; else if (o.layer === "top") d.className = "top";
        return d;
      }));
    }
  } catch (e) { /* tried again below */ }
  setTimeout(pollTree, 400);
}

// A tab per process with its console, read from its log file as it grows.
let logTab = -1, logNext = 0, logText = "";
function showLogTabs(procs) {
  if ($("logtabs").childElementCount !== procs.length) {
    $("logtabs").replaceChildren(...procs.map((p, i) => {
      const b = document.createElement("button");
      b.textContent = p.name; b.title = p.log;
      b.addEventListener("click", () => selectLog(i));
      return b;
    }));
    if (logTab < 0 && procs.length) selectLog(0);
  }
}
function selectLog(i) {
  logTab = i; logNext = 0; logText = ""; $("log").textContent = "";
  [...$("logtabs").children].forEach((b, j) => b.classList.toggle("on", i === j));
}
async function pollLog() {
  try {
    if (logTab >= 0) {
      const tab = logTab;
      const r = await fetch("/log?p=" + tab + "&from=" + logNext);
      const t = await r.text();
      if (r.ok && tab === logTab) {
        const next = Number(r.headers.get("X-Log-Next"));
        if (next < logNext) logText = "";
        logNext = next;
        if (t) {
          const l = $("log"), atEnd = l.scrollTop + l.clientHeight >= l.scrollHeight - 4;
          logText = (logText + t).slice(-200000);
          l.textContent = logText;
          if (atEnd) l.scrollTop = l.scrollHeight;
        }
      }
    }
  } catch (e) { /* tried again below */ }
  setTimeout(pollLog, 500);
}

// The buzzer lights while it sounds, and for a moment after each click.
let buzzSeen = -1, buzzTimer = null;
function showBuzzer(b) {
  if (!b) return;
  if (buzzSeen >= 0 && b.sounds > buzzSeen) {
    $("buzzer").classList.add("on");
    clearTimeout(buzzTimer);
    buzzTimer = setTimeout(() => $("buzzer").classList.remove("on"), 300);
  }
  $("buzzer").textContent = "buzzer \u00b7 " + b.sounds;
  buzzSeen = b.sounds;
}

// Processes and what happened to them; the display ending is shown on the
// screen itself for a while, as one would notice the board restarting.
let lastEvent = 0, seenAtLoad = -1, bannerTimer = null;
function showBanner(text) {
  $("banner").textContent = text;
  $("banner").style.display = "block";
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => { $("banner").style.display = "none"; }, 6000);
}
async function pollStatus() {
  try {
    const s = await (await fetch("/status")).json();
    showBuzzer(s.buzzer);
    showLogTabs(s.processes);
    $("uptime").textContent = "up " + Math.floor(s.uptime_ms / 1000) + " s, root " + s.root;
    $("procs").replaceChildren(...s.processes.map((p) => {
      const el = document.createElement("span");
      el.className = "proc " + (p.running ? "up" : "down");
      el.textContent = p.name + (p.running ? " " + p.pid : " " + (p.last_exit || "stopped")) +
                       (p.restarts ? " \u00b7 " + p.restarts + " restart" + (p.restarts > 1 ? "s" : "") : "");
      return el;
    }));
    if (seenAtLoad < 0) seenAtLoad = s.events.length ? s.events[s.events.length - 1].seq : 0;
    for (const ev of s.events) {
      if (ev.seq <= lastEvent) continue;
      lastEvent = ev.seq;
      const d = document.createElement("div");
      d.textContent = ev.text;
      if (/killed|exited|restart/.test(ev.text) && !/^started/.test(ev.text)) d.className = "bad";
      if (lastEvent > seenAtLoad && /^Q5_Display .*(killed|exited)/.test(ev.text)) showBanner(ev.text);
      $("events").appendChild(d);
      $("events").scrollTop = $("events").scrollHeight;
    }
  } catch (e) {
    $("procs").replaceChildren(Object.assign(document.createElement("span"),
      {className: "proc down", textContent: "vexor-sim stopped"}));
  }
  setTimeout(pollStatus, 250);
}

// The bus trace, in can-utils' log format, with the frames' names; the
// filters match the port and identifiers, never the rest of the line.
let traceNext = 0, traceLines = [], paused = false, frameNames = {};
fetch("/frames").then((r) => r.json()).then((n) => { frameNames = n; renderTrace(); }).catch(() => {});
function parseLine(l) {
  const m = l.match(/^\(\S+\) (\S+) ([0-9A-Fa-f]+)#/);
  return m ? {port: m[1], id: m[2].toUpperCase()} : {port: "", id: ""};
}
function renderTrace() {
  const port = $("fport").value;
  const ids = $("filter").value.toUpperCase().split(/[\s,]+/).filter(Boolean)
    .map((i) => i.replace(/^0X/, "")).map((i) => i.length > 3 ? i.padStart(8, "0") : i.padStart(3, "0"));
  const shown = traceLines.filter((l) => {
    const f = parseLine(l);
    return (!port || f.port === port) && (!ids.length || ids.includes(f.id));
  });
  const t = $("trace");
  const atEnd = t.scrollTop + t.clientHeight >= t.scrollHeight - 4;
  const rows = shown.slice(-1000).map((l) => {
    const d = document.createElement("div");
    d.textContent = l;
    const name = frameNames[parseLine(l).id];
    if (name) d.append(Object.assign(document.createElement("span"), {className: "name", textContent: "  " + name}));
    return d;
  });
  t.replaceChildren(...rows);
  if (atEnd) t.scrollTop = t.scrollHeight;
  $("tracecount").textContent = shown.length + " of " + traceLines.length + " frames";
}
$("fport").addEventListener("change", renderTrace);
async function pollTrace() {
  try {
    const r = await fetch("/trace?since=" + traceNext);
    traceNext = Number(r.headers.get("X-Trace-Next")) || traceNext;
    const text = await r.text();
    if (text && !paused) {
      traceLines.push(...text.trimEnd().split("\n"));
      if (traceLines.length > TRACE_KEEP) traceLines.splice(0, traceLines.length - TRACE_KEEP);
      renderTrace();
    }
  } catch (e) { /* tried again below */ }
  setTimeout(pollTrace, 300);
}
$("filter").addEventListener("input", renderTrace);
$("pause").addEventListener("click", () => {
  paused = !paused; $("pause").classList.toggle("on", paused); $("pause").textContent = paused ? "paused" : "pause";
});
$("clearlog").addEventListener("click", () => { traceLines = []; renderTrace(); });

// The golden screenshots, small; a click opens one at full size.
fetch("/goldens").then((r) => r.json()).then((names) => {
  $("gallery").replaceChildren(...names.map((n) => {
    const f = document.createElement("figure");
    const a = Object.assign(document.createElement("a"), {href: "/golden?name=" + encodeURIComponent(n), target: "_blank"});
    a.append(Object.assign(document.createElement("img"), {src: a.href, alt: n, loading: "lazy"}));
    f.append(a, Object.assign(document.createElement("figcaption"), {textContent: n.replace(/\.png$/, "")}));
    return f;
  }));
}).catch(() => {});

streamScreen(); showRate(); pollTree(); pollLog(); pollStatus(); pollTrace(); pollValues();
</script>
</body>
</html>
)PAGE";

} // namespace

// Returns a reference to one string that lives until the program ends, so callers need not copy it
// to keep it; WebApi::handle() copies it into the body of its reply. The same text goes to each
// caller: nothing about the port, the root or the processes is filled in here, and the script
// fetches what changes after loading. It uses paths without a host, so the page works under both
// host names that the server accepts.
const std::string &web_page_html() {
    // Built from the literal on the first call and kept, so later requests do not measure and copy
    // the text again to make it. The language makes this first construction happen once even if
    // several threads call together. The conversion stops at the first null character, so the page
    // text must not contain one.
    static const std::string page = PAGE;
    return page;
}
