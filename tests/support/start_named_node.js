// start_named for the programs built for node: starts one with the first
// word a test gives it, as exec -a does for a native program.
//
//   node start_named_node.js PROGRAM.js NAME [ARGUMENT ...]
//
// PROGRAM.js runs in this node process and sees NAME where node would put
// the path of its script; it names itself by NAME's base name
// (web/node-pre.js), as the Windows programs name themselves. Its exit
// status is this process's; 127 when PROGRAM.js is not there.
'use strict';

const fs = require('fs');
const path = require('path');

if (process.argv.length < 4) {
  console.error('usage: node start_named_node.js PROGRAM.js NAME [ARGUMENT ...]');
  process.exit(127);
}
const program = path.resolve(process.argv[2]);
if (!fs.existsSync(program)) {
  console.error('start_named_node: ' + program + ' is not there');
  process.exit(127);
}
process.argv = [process.argv[0], process.argv[3], ...process.argv.slice(4)];
require(program);
