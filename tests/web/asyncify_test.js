// The programs' module unwinds only where web/asyncify-only.txt (and for
// helmtool web/asyncify-only-helmtool.txt) says: this test reads a link of
// it and checks that the functions asyncify instrumented are exactly those
// that can be on the stack during a wait.
//
//   node tests/web/asyncify_test.js MODULE.js SYMBOLS LIST [MODULE.js SYMBOLS LIST]...
//     MODULE.js  a link of the module (build-web/bin/toolset.js,
//                build-web/site/toolset.js), with MODULE.wasm beside it
//     SYMBOLS    the map of its functions' names (emcc --emit-symbol-map)
//     LIST       the names it was linked with (-sASYNCIFY_ONLY=@LIST: the
//                lists' names without their comments, web/CMakeLists.txt)
//
// A wait is a call of one of the imports that emscripten lets unwind
// (WAIT_IMPORTS, its own list of them); the page's JavaScript that hands
// control back to the browser (Asyncify.handleSleep or handleAsync) must
// be one of those. The functions that can be on the stack during a wait
// are those that a program reaches by direct calls from the module's
// exports and that reach a wait by direct calls: calls through invoke_*
// (a call that may throw, made through JavaScript) count as direct calls of
// the function they name. Calls through a function pointer are not
// followed: the programs make none on the way to a wait, and SDL's (its
// drivers' tables) lead to no wait but through SDL_AtomicLock, which never
// waits here (NEVER_WAITS).
//
// It fails naming each function to add to the list or to take out of it,
// and each name on the list that names no function of the module.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const LISTS = 'web/asyncify-only.txt (helmtool\'s own: web/asyncify-only-helmtool.txt)';

// emscripten's imports that may unwind (its DEFAULT_ASYNCIFY_IMPORTS), as
// the name map names them.
const WAIT_IMPORTS = [
  'emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_load', 'emscripten_idb_store',
  'emscripten_idb_delete', 'emscripten_idb_exists', 'emscripten_idb_load_blob', 'emscripten_idb_store_blob',
  'SDL_Delay', 'emscripten_scan_registers', 'emscripten_lazy_load_code', 'emscripten_fiber_swap', '__wasi_fd_sync',
  'fd_sync', '_emval_await', '_dlopen_js',
];

// Functions that call a wait but never reach it in these programs: SDL's
// spin lock sleeps only while another thread holds the lock, and the
// module has no threads (SDL is built without them).
const NEVER_WAITS = ['SDL_AtomicLock'];

let failures = 0;
function check(what, condition, detail = '') {
  console.log(`${condition ? 'ok' : 'not ok'} - ${what}${!condition && detail ? `\n${detail}` : ''}`);
  if (!condition) ++failures;
}

// The map's names: index -> name, escapes (\28 for '(') undone.
function readNames(file) {
  const names = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const match = /^(\d+):(.*)$/.exec(line);
    if (match) {
      names.set(Number(match[1]),
                match[2].replace(/\\([0-9a-f]{2})/g, (all, hex) => String.fromCharCode(parseInt(hex, 16))));
    }
  }
  return names;
}

function findWasmDis() {
  try {
    const root = childProcess.execFileSync('em-config', ['BINARYEN_ROOT'], { encoding: 'utf8' }).trim();
    const tool = path.join(root, 'bin', 'wasm-dis');
    if (fs.existsSync(tool)) return tool;
  } catch (error) {
    // binaryen's tools on PATH, as Debian installs them
  }
  return 'wasm-dis';
}

// The module as binaryen prints it, read for what the test needs: each
// function's direct calls, its calls through invoke_* with the table slot
// they name, and whether it reads asyncify's state (an instrumented one
// does); the table, the exports and the imports' fields.
function readModule(wasm, names) {
  const text = childProcess.execFileSync(findWasmDis(), [wasm], { maxBuffer: 1 << 30 }).toString();
  const lines = text.split('\n');
  const imports = [];  // import index -> field
  const table = [];    // slot -> function index
  const exported = [];
  const bodies = [];   // [{index, calls: Set, slots: [], globals: Set, sets: Map}]
  let body = null;
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    let match;
    if ((match = /^ \(import "[^"]*" "([^"]*)" \(func \$fimport\$(\d+)/.exec(line))) {
      imports[Number(match[2])] = match[1];
    } else if ((match = /^ \(func \$(\d+)/.exec(line))) {
      body = { index: Number(match[1]), calls: new Set(), slots: [], globals: new Set(), sets: new Map() };
      bodies.push(body);
    } else if ((match = /^ \(elem \(i32\.const (\d+)\)(.*)\)$/.exec(line))) {
      const start = Number(match[1]);
      match[2].trim().split(/\s+/).forEach((entry, k) => {
        table[start + k] = entry;
      });
    } else if ((match = /^ \(export "[^"]*" \(func (\$\S+)\)\)/.exec(line))) {
      exported.push(match[1]);
    } else if (body && /^ \S/.test(line)) {
      body = null;
    } else if (body) {
      if ((match = /\(call \$([^\s)]+)/.exec(line))) {
        const callee = match[1];
        const slot = /^\s*\(i32\.const (\d+)\)/.exec(lines[i + 1] || '');
        body.calls.add(callee);
        if (slot) body.slots.push({ callee, slot: Number(slot[1]) });
      }
      if ((match = /\(global\.get \$(\S+?)\)/.exec(line))) body.globals.add(match[1]);
      if ((match = /\(global\.set \$(\S+)/.exec(line))) {
        const value = /^\s*\(i32\.const (\d+)\)/.exec(lines[i + 1] || '');
        if (value) body.sets.set(match[1], Number(value[1]));
      }
    }
  }
  // Function indices: the imports first, then the module's own.
  const count = imports.length;
  const indexOf = (name) => (name.startsWith('fimport$') ? Number(name.slice(8)) : Number(name) + count);
  const functions = new Map();
  for (const entry of bodies) {
    const index = entry.index + count;
    const calls = new Set();
    for (const callee of entry.calls) calls.add(indexOf(callee));
    for (const { callee, slot } of entry.slots) {
      if ((names.get(indexOf(callee)) || '').startsWith('invoke_') && table[slot]) {
        calls.add(indexOf(table[slot].slice(1)));
      }
    }
    functions.set(index, { index, name: names.get(index) || `#${index}`, calls, globals: entry.globals,
                           sets: entry.sets });
  }
  return { imports, functions, exports: exported.map((name) => indexOf(name.slice(1))) };
}

// The JavaScript functions of the module's script that hand control back
// to the browser (they call asyncify's handleSleep or handleAsync), by the
// import fields they are given to the WebAssembly under. The script may
// have had its names shortened (terser): the property names stay.
// Each is found as the function that the call lies in: a declaration
// (function NAME(), given to the WebAssembly as "FIELD":NAME) or, once
// terser has moved it there, the imports' own FIELD:function().
function waitingFields(script) {
  const text = fs.readFileSync(script, 'utf8');
  const waiting = new Set();
  const fields = new Set();
  const starts = /"?([\w$]+)"?:function\(|function ([\w$]+)\(/g;
  for (const use of text.matchAll(/\.handle(?:Sleep|Async)\(/g)) {
    let start = null;
    starts.lastIndex = 0;
    for (let match; (match = starts.exec(text)) && match.index < use.index;) start = match;
    if (start && start[1]) fields.add(start[1]);
    if (start && start[2]) waiting.add(start[2]);
  }
  for (const match of text.matchAll(/"?(\w+)"?:([\w$]+)[,}]/g)) {
    if (waiting.has(match[2])) fields.add(match[1]);
  }
  return fields;
}

// With ASYNCIFY_WHY=NAME: for each function of that name, a run of calls
// from an export to it and one from it to a wait, or that there is none.
function explain(name, functions, exports, waits, reachesWait) {
  const path = (from, isEnd) => {
    const before = new Map(from.map((index) => [index, null]));
    for (const queue = [...from]; queue.length > 0;) {
      const index = queue.shift();
      if (isEnd(index)) {
        const steps = [];
        for (let at = index; at !== null; at = before.get(at)) steps.unshift(at);
        return steps;
      }
      for (const callee of (functions.get(index) || { calls: [] }).calls) {
        if (!before.has(callee)) {
          before.set(callee, index);
          queue.push(callee);
        }
      }
    }
    return null;
  };
  const label = (index) => (functions.get(index) || { name: `import ${index}` }).name;
  for (const f of [...functions.values()].filter((entry) => entry.name === name)) {
    const reached = path(exports, (index) => index === f.index);
    const waiting = reachesWait.has(f.index) ? path([f.index], (index) => waits.has(index)) : null;
    console.log(`# ${name} (function ${f.index})`);
    console.log(`#   from an export: ${reached ? reached.map(label).join(' -> ') : 'none'}`);
    console.log(`#   to a wait: ${waiting ? waiting.map(label).join(' -> ') : 'none'}`);
  }
}

// '*' matches any characters, as in asyncify's lists.
function matcher(pattern) {
  const escaped = pattern.split('*').map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
  return new RegExp(`^${escaped.join('.*')}$`);
}

function readList(list) {
  return fs.readFileSync(list, 'utf8').split('\n').map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));
}

function checkModule(script, symbols, list) {
  const wasm = script.replace(/\.js$/, '.wasm');
  const names = readNames(symbols);
  const { imports, functions, exports } = readModule(wasm, names);
  const label = path.relative(process.cwd(), wasm);

  const waits = new Set();
  imports.forEach((field, index) => {
    if (WAIT_IMPORTS.includes(names.get(index))) waits.add(index);
  });
  const handing = waitingFields(script);
  check(`${label}: the imports that hand control back to the browser are found in its script`, handing.size > 0);
  const unlisted = imports.map((field, index) => (handing.has(field) && !waits.has(index) ? names.get(index) : null))
    .filter((name) => name !== null);
  check(`${label}: every import that hands control back to the browser is one that emscripten lets unwind`,
        unlisted.length === 0, `  not among them: ${unlisted.join(', ')}`);

  // What reaches a wait, and what the exports reach.
  const reachesWait = new Set(waits);
  for (let grew = true; grew;) {
    grew = false;
    for (const f of functions.values()) {
      if (reachesWait.has(f.index) || NEVER_WAITS.includes(f.name)) continue;
      if ([...f.calls].some((callee) => reachesWait.has(callee))) {
        reachesWait.add(f.index);
        grew = true;
      }
    }
  }
  const reached = new Set(exports);
  for (const queue = [...exports]; queue.length > 0;) {
    const f = functions.get(queue.pop());
    for (const callee of f ? f.calls : []) {
      if (!reached.has(callee)) {
        reached.add(callee);
        queue.push(callee);
      }
    }
  }
  const needed = new Set([...functions.values()].filter((f) => reachesWait.has(f.index) && reached.has(f.index))
    .map((f) => f.name));
  if (process.env.ASYNCIFY_WHY) explain(process.env.ASYNCIFY_WHY, functions, exports, waits, reachesWait);

  // asyncify's state is the global that asyncify_start_unwind sets to 1;
  // an instrumented function reads it.
  const start = [...functions.values()].find((f) => f.name === 'asyncify_start_unwind');
  const state = start ? [...start.sets].find(([, value]) => value === 1) : null;
  check(`${label}: asyncify's state is found`, state !== null && state !== undefined);
  if (!state) return;
  const own = new Set(['asyncify_start_unwind', 'asyncify_stop_unwind', 'asyncify_start_rewind', 'asyncify_stop_rewind',
                       'asyncify_get_state']);
  const instrumented = new Set([...functions.values()]
    .filter((f) => f.globals.has(state[0]) && !own.has(f.name)).map((f) => f.name));

  const missing = [...needed].filter((name) => !instrumented.has(name)).sort();
  const extra = [...instrumented].filter((name) => !needed.has(name)).sort();
  check(`${label}: every function that can be on the stack during a wait is instrumented (${needed.size})`,
        missing.length === 0,
        `  add to ${LISTS}:\n${missing.map((name) => `    ${name}`).join('\n')}`);
  check(`${label}: no other function is instrumented`, extra.length === 0,
        `  take out of ${LISTS}:\n${extra.map((name) => `    ${name}`).join('\n')}`);
  const all = [...names.values()];
  const stale = readList(list).filter((pattern) => !all.some((name) => matcher(pattern).test(name)));
  check(`${label}: every name on the list names a function of the module`, stale.length === 0,
        `  no such function:\n${stale.map((name) => `    ${name}`).join('\n')}`);
}

const links = process.argv.slice(2);
if (links.length === 0 || links.length % 3 !== 0) {
  console.error('usage: node tests/web/asyncify_test.js MODULE.js SYMBOLS LIST [MODULE.js SYMBOLS LIST]...');
  process.exit(2);
}
for (let i = 0; i < links.length; i += 3) {
  checkModule(path.resolve(links[i]), path.resolve(links[i + 1]), path.resolve(links[i + 2]));
}
console.log(`${failures === 0 ? 'asyncify: every check passed' : `asyncify: ${failures} checks failed`}`);
process.exitCode = failures === 0 ? 0 : 1;
