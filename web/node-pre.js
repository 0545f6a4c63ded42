// Runs before a program built for node (build-web/bin/NAME.js) starts.
//
// The four programs are one module (web/toolset_web.cpp), and bin/NAME.js
// is a copy of its script that runs program NAME, the name of the file it
// was started from, whatever name the program is given to show.
//
// The program names itself in its messages by its base name, NAME: node
// gives it the full path of NAME.js, which is neither what was typed nor
// the program's name.
//
// New files get the permission bits that the host's umask leaves, as a
// native program's do: emscripten's own umask starts at 0777, which would
// make every new file unreadable.
//
// A program that calls getenv sees emscripten's own small environment, ENV,
// not the host's; copying process.env into it lets HELMET_SCRIPT and the
// other settings through. ENV exists only in programs that call getenv, so
// the copy looks for it first instead of naming it outright.
if (typeof __filename === 'string') {
  Module['program'] = require('path').basename(__filename, '.js');
}
if (typeof process === 'object' && process.argv.length > 1) {
  Module['thisProgram'] = require('path').basename(process.argv[1], '.js');
}
Module['onRuntimeInitialized'] = function() {
  Module['_umask'](process.umask());
};
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (typeof ENV === 'object' && typeof process === 'object' && process.env) {
    Object.assign(ENV, process.env);
  }
});
