// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage picture's window (the desktop's GistoGR): a floating panel
// (panel.ts) laid over
// the analyzer's screen with a canvas. It asks the bench for the picture at
// the canvas's size in twips and draws the commands it hands back (clear,
// lines, circles in the palette's colours); the left and right arrows move
// the cursor, any other key draws again in place, as on the desktop. What
// the picture writes on the bench (Label10, Label3, Label18) comes back in
// the answer's view, which the page shows as any other. A tap, a click or a
// drag on the picture takes the cursor to the half-bin under the pointer:
// the bench makes it the arrow keys' moves, so that the journal is the one
// the keys would have written.
import type { CoverageAnswer, Rgb } from "./bench";
import { css } from "./controls";
import { FloatingPanel } from "./panel";

export type CoverageKey = "left" | "right" | "other";

export interface CoverageHost {
  // WebBench.drawCoverage on {width, height} twips; WebBench.coverageKey.
  // The host shows the answer (view, messages) and hands the drawing back
  // through paint().
  draw(size: { width: number; height: number }): void;
  key(key: CoverageKey): void;
  // The cursor to the half-bin under x twips ({"key":"to","x":x}).
  point(x: number): void;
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
  private readonly panel: FloatingPanel;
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
    this.panel = new FloatingPanel(parent, {
      id: "GistoGR",
      className: "chart-panel coverage-panel",
      titleId: "GistoGRTitle",
      closeId: "GistoGRClose",
      onClose: () => this.host.closed(),
    });
    this.element = this.panel.element;
    this.canvas = document.createElement("canvas");
    this.canvas.id = "Picture1";
    this.canvas.className = "coverage-picture";
    this.canvas.tabIndex = 0;
    this.canvas.setAttribute("role", "img");
    this.canvas.setAttribute("aria-label", "Гистограмма оценок среднего и их доверительные интервалы");
    this.canvas.addEventListener("keydown", (e) => this.onKey(e));
    this.followPointer();
    this.element.append(this.canvas);
  }

  get open(): boolean {
    return !this.element.hidden;
  }

  hide(): void {
    this.panel.hide();
  }

  // Opens the window (or keeps it open) with its title, lays it over the
  // screen and asks for the picture, which takes the keyboard.
  show(title: string): void {
    this.panel.setTitle(title);
    this.panel.show();
    this.layOut();
    // The panel scrolls itself into view, title bar first.
    this.canvas.focus({ preventScroll: true });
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
    const ratio = window.devicePixelRatio || 1;
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
    this.canvas.width = Math.round(width * ratio);
    this.canvas.height = Math.round(height * ratio);
    this.panel.placeOver(this.screen);
  }

  // A press on the picture (a mouse's left button, a finger, a pen) takes
  // the cursor to the point, and a drag keeps it under the pointer: at most
  // one request a frame, and only when the pointer reaches another half-bin.
  private followPointer(): void {
    let sentHalfBin: number | null = null;
    let pendingX: number | null = null;
    let frame = 0;
    const tpp = () => 15 / this.total;
    // The picture's x in twips, as the desktop's mouse would give it.
    const twipsAt = (e: PointerEvent) => (e.clientX - this.canvas.getBoundingClientRect().left) * tpp();
    const send = () => {
      frame = 0;
      if (pendingX === null) return;
      const x = pendingX;
      pendingX = null;
      // The bins' width as the bench reckons it (DrawCoveragePicture).
      const binWidth = (parseFloat(this.canvas.style.width) * tpp() - 30) / 64;
      const halfBin = binWidth > 0 ? Math.floor(x / (binWidth / 2) + 0.5) : 0;
      if (halfBin === sentHalfBin) return;
      sentHalfBin = halfBin;
      this.canvas.dataset.asked = String(Number(this.canvas.dataset.asked ?? "0") + 1);
      this.host.point(x);
    };
    const at = (e: PointerEvent) => {
      pendingX = twipsAt(e);
      if (!frame) frame = requestAnimationFrame(send);
    };
    this.canvas.addEventListener("pointerdown", (e) => {
      if (e.pointerType === "mouse" && e.button !== 0) return;
      // The picture's own gesture: no text selection, no scrolling sideways.
      e.preventDefault();
      this.canvas.focus({ preventScroll: true });
      this.canvas.setPointerCapture(e.pointerId);
      sentHalfBin = null;
      at(e);
      const move = (m: PointerEvent) => {
        if (m.pointerId === e.pointerId) at(m);
      };
      const up = (u: PointerEvent) => {
        if (u.pointerId !== e.pointerId) return;
        this.canvas.removeEventListener("pointermove", move);
        this.canvas.removeEventListener("pointerup", up);
        this.canvas.removeEventListener("pointercancel", up);
      };
      this.canvas.addEventListener("pointermove", move);
      this.canvas.addEventListener("pointerup", up);
      this.canvas.addEventListener("pointercancel", up);
    });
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
