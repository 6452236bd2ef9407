// SPDX-License-Identifier: GPL-3.0-or-later
// The bench scaled to the browser's window as the desktop's window is to
// its screen: the scale is the bench's rule (WebBench.scale, BenchScaleToFit
// of core/benchlayout.h) for the window's area and what the page puts around
// the bench (its margins and title across and down, the menu bar growing
// with the font); worked out again on every resize. Below the designed size
// the bench stays at it and the page scrolls.
import type { BuiltBench } from "./controls";

// A CSS pixel is a logical pixel at 96 dots per inch; the browser's zoom
// and the screen's density are the browser's.
const cssDpi = 96;

// `scale`: WebBench.scale's answer to a request (the bench's worker).
export function fitToWindow(scale: (request: object) => Promise<string>, window_: HTMLElement, built: BuiltBench,
                            rescaled: (total: number) => void): void {
  let total = 1;
  const fit = () => {
    const menu = window_.querySelector<HTMLElement>(".menubar");
    const style = getComputedStyle(window_);
    const marginX = parseFloat(style.marginLeft) + parseFloat(style.marginRight);
    const marginY = parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    const menuHeight = menu?.offsetHeight ?? 0;
    const request = {
      width: document.documentElement.clientWidth,
      height: document.documentElement.clientHeight,
      dpi: cssDpi,
      frameWidth: window_.offsetWidth + marginX - built.root.offsetWidth,
      titleHeight: window_.offsetHeight + marginY - built.root.offsetHeight - menuHeight,
      menuHeight: menuHeight / total,
    };
    void scale(request).then((text) => {
      const answer = JSON.parse(text) as { ok: boolean; total?: number };
      if (!answer.ok || answer.total === undefined || answer.total === total) return;
      total = answer.total;
      built.scale(total);
      document.body.dataset.scale = String(total);
      rescaled(total);
    });
  };
  let pending = false;
  window.addEventListener("resize", () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      fit();
    });
  });
  document.body.dataset.scale = "1";
  fit();
}
