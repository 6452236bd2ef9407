// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the browser edition as one HTML file that opens from file:// with
// no server and no network: the page's code (esbuild bundle of src/main.ts
// with uPlot), uPlot's and the page's CSS, and the WebAssembly module
// (emscripten's single-file estlab-web.js, the WebAssembly and the
// coefficient files inside) as the text of the bench's worker, all inlined;
// and the lab manual (data/manual/index.html) with its pictures as data:
// URLs, which the page opens from a blob URL.
// Usage: node build.mjs MODULE_JS OUTPUT_HTML
import { build } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [moduleJs, output] = process.argv.slice(2);
if (!moduleJs || !output) {
  console.error("usage: node build.mjs MODULE_JS OUTPUT_HTML");
  process.exit(64);
}

// The manual's pictures inside it, so that it needs no file beside it.
const manualDir = join(here, "../../data/manual");
const manual = readFileSync(join(manualDir, "index.html"), "utf8").replace(
  /(<img\b[^>]*\bsrc=")(images\/[^"]+\.png)(")/g,
  (_, before, src, after) =>
    `${before}data:image/png;base64,${readFileSync(join(manualDir, src)).toString("base64")}${after}`,
);
if (/src="images\//.test(manual)) {
  console.error("build.mjs: a picture of the manual is not inlined");
  process.exit(1);
}

const options = {
  bundle: true,
  format: "iife",
  target: ["chrome100", "firefox102"],
  minify: true,
  legalComments: "none",
  write: false,
};
// The bench runs in a worker (src/worker.ts) made from a text the page holds:
// the module, then the worker's code.
const module = readFileSync(moduleJs, "utf8");
const worker = await build({ ...options, entryPoints: [join(here, "src/worker.ts")] });
const workerSource = `${module}\n${worker.outputFiles[0].text}`;
const bundle = await build({
  ...options,
  entryPoints: [join(here, "src/main.ts")],
  define: { ESTLAB_WORKER_SOURCE: JSON.stringify(workerSource), ESTLAB_MANUAL_HTML: JSON.stringify(manual) },
});
const code = bundle.outputFiles[0].text;
const css = readFileSync(join(here, "node_modules/uplot/dist/uPlot.min.css"), "utf8") +
  readFileSync(join(here, "src/page.css"), "utf8");

// A script's text ends at the first "</script"; none may stand inside.
const script = (text) => text.replace(/<\/(script)/gi, "<\\/$1");
const style = (text) => text.replace(/<\/(style)/gi, "<\\/$1");

const html = `<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>estlab</title>
<style>${style(css)}</style>
</head>
<body>
<main id="estlab"></main>
<script>${script(code)}</script>
</body>
</html>
`;
writeFileSync(output, html);
