// SPDX-License-Identifier: GPL-3.0-or-later
// The bench fitted to the browser's window, worked out again on every
// resize and turn of the screen. Where the window is too narrow for the
// desktop's layout at readable text (column.ts: a phone held upright), the
// bench becomes a column of its instruments. Elsewhere the bench is scaled
// as the desktop's window is to its screen: the scale is the bench's rule
// (WebBench.scale, BenchScaleToFit of core/benchlayout.h) for the window's
// area and what the page puts around the bench (its margins and title
// across and down, the menu bar growing with the font); on a touch screen
// never below the scale of readable text, and the page pans. Below the
// designed size the bench stays at it and the page scrolls.
import type { Layout } from "./bench";
import { ColumnLayout, readableScale, wantsColumn } from "./column";
import type { BuiltBench } from "./controls";

// A CSS pixel is a logical pixel at 96 dots per inch; the browser's zoom
// and the screen's density are the browser's.
const cssDpi = 96;
// The coverage window's client area on the desktop, in twips, and the
// designed twips per pixel: on the column its picture takes the screen's
// width, as a scale of its own.
const coverageWidthTwips = 6015;

// `scale`: WebBench.scale's answer to a request (the bench's worker);
// `rescaled`: the scale the result windows are drawn at.
export function fitToWindow(scale: (request: object) => Promise<string>, window_: HTMLElement, layout: Layout,
                            built: BuiltBench, rescaled: (total: number) => void): void {
  const column = new ColumnLayout(layout, built);
  const touch = matchMedia("(pointer: coarse)");
  let total = 1;
  let shown = 0;  // the scale the result windows were last told
  const tell = (t: number) => {
    if (t === shown) return;
    shown = t;
    rescaled(t);
  };
  const fit = () => {
    const width = document.documentElement.clientWidth;
    if (wantsColumn(layout, width)) {
      window_.classList.add("column-window");
      document.body.classList.add("column-layout");
      column.enter();
      document.body.dataset.scale = "column";
      const screen = document.getElementById("FRM1Pic");
      const across = screen ? screen.getBoundingClientRect().width : width;
      document.documentElement.style.setProperty("--result-width", `${across}px`);
      document.documentElement.style.setProperty("--bench-scale", "1");
      tell((across * layout.scale.twipsPerPixel) / coverageWidthTwips);
      return;
    }
    const wasColumn = column.applied;
    column.leave();
    window_.classList.remove("column-window");
    document.body.classList.remove("column-layout");
    document.documentElement.style.removeProperty("--result-width");
    if (wasColumn) built.scale(total);
    const menu = window_.querySelector<HTMLElement>(".menubar");
    const style = getComputedStyle(window_);
    const marginX = parseFloat(style.marginLeft) + parseFloat(style.marginRight);
    const marginY = parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    const menuHeight = menu?.offsetHeight ?? 0;
    const request = {
      width,
      height: document.documentElement.clientHeight,
      dpi: cssDpi,
      frameWidth: window_.offsetWidth + marginX - built.root.offsetWidth,
      titleHeight: window_.offsetHeight + marginY - built.root.offsetHeight - menuHeight,
      menuHeight: menuHeight / total,
    };
    void scale(request).then((text) => {
      const answer = JSON.parse(text) as { ok: boolean; total?: number };
      if (!answer.ok || answer.total === undefined || column.applied) return;
      const wanted = touch.matches ? Math.max(answer.total, readableScale(layout)) : answer.total;
      if (wanted !== total || wasColumn) {
        total = wanted;
        built.scale(total);
      }
      document.body.dataset.scale = String(total);
      tell(total);
    });
  };
  let pending = false;
  const later = () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      fit();
    });
  };
  window.addEventListener("resize", later);
  touch.addEventListener("change", later);
  document.body.dataset.scale = "1";
  shown = 1;
  fit();
}
