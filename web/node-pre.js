// Runs before a program built for node (build-web/bin/NAME.js) starts.
//
// A program that calls getenv sees emscripten's own small environment, ENV,
// not the host's; copying process.env into it lets HELMET_SCRIPT and the
// other settings through. ENV exists only in programs that call getenv, so
// the copy looks for it first instead of naming it outright.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (typeof ENV === 'object' && typeof process === 'object' && process.env) {
    Object.assign(ENV, process.env);
  }
});
