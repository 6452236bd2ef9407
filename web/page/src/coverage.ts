// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage picture's window (the desktop's GistoGR): a panel laid over
// the analyzer's screen with a canvas. It asks the bench for the picture at
// the canvas's size in twips and draws the commands it hands back (clear,
// lines, circles in the palette's colours); the left and right arrows move
// the cursor, any other key draws again in place, as on the desktop. What
// the picture writes on the bench (Label10, Label3, Label18) comes back in
// the answer's view, which the page shows as any other.
import type { CoverageAnswer, Rgb } from "./bench";
import { css } from "./controls";

export type CoverageKey = "left" | "right" | "other";

export interface CoverageHost {
  // WebBench.drawCoverage on {width, height} twips; WebBench.coverageKey.
  // The host shows the answer (view, messages) and hands the drawing back
  // through paint().
  draw(size: { width: number; height: number }): void;
  key(key: CoverageKey): void;
  // The student closed the window.
  closed(): void;
}

// The window's client area on the desktop, in twips (GistoGR's size).
const clientWidthTwips = 6015;
const clientHeightTwips = 3870;
// The picture's background: the window's base colour.
const background = "#ffffff";

export class CoveragePanel {
  readonly element: HTMLElement;
  private readonly titleBar: HTMLElement;
  private readonly canvas: HTMLCanvasElement;
  private total = 1;

  // `screen`: the analyzer's screen the window lies over; `palette`: the
  // layout's colours by palette index.
  constructor(
    parent: HTMLElement,
    private readonly screen: HTMLElement | null,
    private readonly palette: Record<string, Rgb>,
    private readonly host: CoverageHost,
  ) {
    this.element = document.createElement("section");
    this.element.className = "chart-panel coverage-panel";
    this.element.id = "GistoGR";
    this.element.setAttribute("role", "dialog");
    this.element.hidden = true;
    const bar = document.createElement("div");
    bar.className = "chart-bar";
    this.titleBar = document.createElement("h2");
    this.titleBar.id = "GistoGRTitle";
    this.element.setAttribute("aria-labelledby", this.titleBar.id);
    const close = document.createElement("button");
    close.className = "chart-close";
    close.id = "GistoGRClose";
    close.textContent = "×";
    close.setAttribute("aria-label", "Закрыть");
    close.addEventListener("click", () => {
      this.hide();
      this.host.closed();
    });
    bar.append(this.titleBar, close);
    this.canvas = document.createElement("canvas");
    this.canvas.id = "Picture1";
    this.canvas.className = "coverage-picture";
    this.canvas.tabIndex = 0;
    this.canvas.setAttribute("role", "img");
    this.canvas.setAttribute("aria-label", "Гистограмма оценок среднего и их доверительные интервалы");
    this.canvas.addEventListener("keydown", (e) => this.onKey(e));
    this.element.append(bar, this.canvas);
    parent.append(this.element);
  }

  get open(): boolean {
    return !this.element.hidden;
  }

  hide(): void {
    this.element.hidden = true;
  }

  // Opens the window (or keeps it open) with its title, lays it over the
  // screen and asks for the picture, which takes the keyboard.
  show(title: string): void {
    this.titleBar.textContent = title;
    this.element.hidden = false;
    this.layOut();
    this.canvas.focus();
    this.host.draw(this.sizeInTwips());
  }

  // The bench's scale changed: the window follows the screen and, as the
  // desktop's does on a resize, draws anew.
  rescale(total: number): void {
    this.total = total;
    if (!this.open) return;
    this.layOut();
    this.host.draw(this.sizeInTwips());
  }

  // Draws an answer's picture, if it has one.
  paint(answer: CoverageAnswer): void {
    // How many answers of the picture the page has drawn, for whoever
    // drives it (the tests), beside the size it asked for.
    this.canvas.dataset.painted = String(Number(this.canvas.dataset.painted ?? "0") + 1);
    if (!answer.drawing) return;
    const ctx = this.canvas.getContext("2d");
    if (!ctx) return;
    const ratio = window.devicePixelRatio || 1;
    // Device pixels per twip: the bench's scale, then the screen's.
    const k = (this.total / 15) * ratio;
    const at = (v: number) => Math.floor(v * k) + 0.5;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.lineWidth = Math.max(1, Math.round(ratio));
    for (const command of answer.drawing) {
      const [what, ...rest] = command as [string, ...number[]];
      if (what === "clear") {
        ctx.fillStyle = background;
        ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
      } else if (what === "line") {
        const [x1, y1, x2, y2, c] = rest;
        ctx.strokeStyle = this.colour(c);
        ctx.beginPath();
        ctx.moveTo(at(x1), at(y1));
        ctx.lineTo(at(x2), at(y2));
        ctx.stroke();
      } else if (what === "circle") {
        const [x, y, r, c] = rest;
        ctx.strokeStyle = this.colour(c);
        ctx.beginPath();
        ctx.arc(at(x), at(y), Math.max(0.5, r * k), 0, 2 * Math.PI);
        ctx.stroke();
      }
    }
  }

  private colour(index: number): string {
    const rgb = this.palette[String(index)];
    return rgb ? css(rgb) : "#000000";
  }

  // Over the analyzer's screen, the client area of the desktop's window at
  // the bench's scale.
  private layOut(): void {
    const tpp = 15 / this.total;
    const width = Math.round(clientWidthTwips / tpp);
    const height = Math.round(clientHeightTwips / tpp);
    if (this.screen) {
      const r = this.screen.getBoundingClientRect();
      this.element.style.left = `${Math.round(r.left + window.scrollX)}px`;
      this.element.style.top = `${Math.round(r.top + window.scrollY)}px`;
    }
    const ratio = window.devicePixelRatio || 1;
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
    this.canvas.width = Math.round(width * ratio);
    this.canvas.height = Math.round(height * ratio);
  }

  // The picture's size in twips, as the desktop reckons it: its pixels
  // times the twips per pixel. The page writes it on the canvas for
  // whoever checks the picture (the tests).
  private sizeInTwips(): { width: number; height: number } {
    const tpp = 15 / this.total;
    const size = {
      width: parseFloat(this.canvas.style.width) * tpp,
      height: parseFloat(this.canvas.style.height) * tpp,
    };
    this.canvas.dataset.twips = `${size.width},${size.height}`;
    this.canvas.dataset.asked = String(Number(this.canvas.dataset.asked ?? "0") + 1);
    return size;
  }

  private onKey(e: KeyboardEvent): void {
    // Tab moves on; the menus' keys (with Ctrl, Alt or a function key) are
    // the window's too, as the desktop lends them to its result windows.
    if (e.key === "Tab" || e.ctrlKey || e.altKey || e.metaKey || /^F\d+$/.test(e.key)) return;
    e.preventDefault();
    e.stopPropagation();
    this.canvas.dataset.asked = String(Number(this.canvas.dataset.asked ?? "0") + 1);
    this.host.key(e.key === "ArrowLeft" ? "left" : e.key === "ArrowRight" ? "right" : "other");
  }
}
