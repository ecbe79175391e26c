// The Node build's start: each command-line argument that names a file on the
// host is copied into the program's file system at the same path (relative
// paths from the folder Node was started in), so `--verify-replay FILE` reads
// what the player named. Nothing is written back.
//
// Node 20's fetch takes no file paths, and the loader would try it for the
// .wasm beside this file: without it, the loader reads the file directly.
if (typeof process === 'object' && typeof fetch === 'function') globalThis.fetch = undefined;

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var fs = require('fs');
  var path = require('path');
  var args = Module['arguments'] || (typeof process !== 'undefined' ? process.argv.slice(2) : []);
  args.forEach(function (arg) {
    if (arg.charAt(0) === '-') return;
    var host = path.resolve(arg);
    var stat;
    try { stat = fs.statSync(host); } catch (e) { return; }
    if (!stat.isFile()) return;
    var inside = path.isAbsolute(arg) ? arg : path.posix.join('/', arg);
    FS.mkdirTree(path.posix.dirname(inside));
    FS.writeFile(inside, fs.readFileSync(host));
  });
});
