// SPDX-License-Identifier: GPL-3.0-or-later
// «Методические указания»: the lab manual (data/manual/index.html with its
// pictures, inlined by build.mjs) in a new browser tab from a blob URL, so
// that it opens from file:// with no network; where the browser refuses a
// new tab, in a floating panel (panel.ts) beside the bench.
import { FloatingPanel } from "./panel";

declare const ESTLAB_MANUAL_HTML: string;
// Named once: the build puts the text in at each use of the name.
const manualHtml = ESTLAB_MANUAL_HTML;

let manualUrl: string | null = null;

export function openManual(): void {
  manualUrl ??= URL.createObjectURL(new Blob([manualHtml], { type: "text/html;charset=utf-8" }));
  const opened = window.open(manualUrl, "_blank");
  if (!opened) showPanel();
}

let panel: FloatingPanel | null = null;

// At the top right of what the window shows, as high as it.
function showPanel(): void {
  if (!panel) {
    panel = new FloatingPanel(document.body, { id: "ManualPanel", className: "manual-panel", onClose: () => {} });
    panel.setTitle("Методические указания");
    const frame = document.createElement("iframe");
    frame.title = "Методические указания";
    frame.srcdoc = manualHtml;
    panel.element.append(frame);
  }
  panel.show();
  const view = window.visualViewport;
  const right = view ? view.pageLeft + view.width : window.scrollX + document.documentElement.clientWidth;
  panel.moveTo(right - panel.element.offsetWidth - 8, (view ? view.pageTop : window.scrollY) + 8);
}
