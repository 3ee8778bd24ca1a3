// Parses every line of a file with the katex package's parser (__parse), the
// other side of bench/compare-math.
//   node katex-parse.js KATEX_DIR FILE            parse once (whole process)
//   node katex-parse.js KATEX_DIR FILE --repeat N best time of N passes
'use strict';
const katex = require(process.argv[2]);
const fs = require('fs');
const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((l) => l.length > 0);
const repeat = process.argv[4] === '--repeat' ? Number(process.argv[5]) : 1;
// Display mode, so that alignment environments parse as they do in a block.
const options = {displayMode: true, strict: 'ignore', throwOnError: false};
let best = Infinity;
let errors = 0;
for (let r = 0; r < repeat; r++) {
  const start = process.hrtime.bigint();
  for (const line of lines) {
    try {
      katex.__parse(line, options);
    } catch (e) {
      errors++;
    }
  }
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
}
console.log(`formulas=${lines.length} errors=${errors / repeat} best_ms=${best.toFixed(3)}`);
