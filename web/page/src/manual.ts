// SPDX-License-Identifier: GPL-3.0-or-later
// «Методические указания»: the lab manual (data/manual/index.html with its
// pictures, inlined by build.mjs) in a new browser tab from a blob URL, so
// that it opens from file:// with no network; where the browser refuses a
// new tab, in a panel beside the bench.

declare const ESTLAB_MANUAL_HTML: string;
// Named once: the build puts the text in at each use of the name.
const manualHtml = ESTLAB_MANUAL_HTML;

let manualUrl: string | null = null;

export function openManual(): void {
  manualUrl ??= URL.createObjectURL(new Blob([manualHtml], { type: "text/html;charset=utf-8" }));
  const opened = window.open(manualUrl, "_blank");
  if (!opened) showPanel();
}

function showPanel(): void {
  const existing = document.getElementById("ManualPanel");
  if (existing) {
    existing.hidden = false;
    return;
  }
  const panel = document.createElement("section");
  panel.id = "ManualPanel";
  panel.className = "manual-panel";
  const bar = document.createElement("div");
  bar.className = "chart-bar";
  const title = document.createElement("h2");
  title.textContent = "Методические указания";
  const close = document.createElement("button");
  close.className = "chart-close";
  close.textContent = "×";
  close.setAttribute("aria-label", "Закрыть");
  close.addEventListener("click", () => {
    panel.hidden = true;
  });
  bar.append(title, close);
  const frame = document.createElement("iframe");
  frame.title = "Методические указания";
  frame.srcdoc = manualHtml;
  panel.append(bar, frame);
  document.body.append(panel);
}
