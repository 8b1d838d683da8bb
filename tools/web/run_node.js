// Runs the web build's game under node, headless, with the machine's files under /host:
//   node --no-experimental-fetch tools/web/run_node.js build-web/bin/wildfront.js \
//        --headless --frames 600 --dump /host/tmp/dump.json
// The content comes from the build's data package (/content), as in the browser.
'use strict';
const path = require('path');
const [script, ...args] = process.argv.slice(2);
if (!script) {
  console.error('usage: run_node.js wildfront.js [game arguments]');
  process.exit(2);
}
const dir = path.dirname(path.resolve(script));
const Module = {
  locateFile: (file) => path.join(dir, file),
  arguments: args.includes('--content') ? args : ['--content', '/content', ...args],
  preRun: [(m) => {
    m.FS.mkdir('/host');
    m.FS.mount(m.FS.filesystems.NODEFS, {root: '/'}, '/host');
    m.ENV.HOME = '/tmp';
  }],
};
// The build's script looks for a Module object in the scope it runs in.
const code = require('fs').readFileSync(path.resolve(script), 'utf8');
new Function('Module', 'require', '__dirname', '__filename', code)(Module, require, dir,
                                                                  path.resolve(script));
