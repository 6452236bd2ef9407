// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's main window built from the layout table (core/benchlayout.h,
// WebBench::layout): every control an absolutely placed element whose id is
// its object name, at its place in twips scaled to pixels, in the stacking
// and keyboard order the table gives. The elements follow one another in
// reading order (the table's `readingOrder`: rows from the top, each from
// the left), so that a screen reader reads the bench as it stands; the
// stacking is kept by z-index.
import type { Layout, LayoutControl, Rgb } from "./bench";
import { Combo } from "./combo";

export function css(c: Rgb): string {
  return `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
}

// What the page's binding needs of the controls it built.
export interface BuiltBench {
  root: HTMLElement;
  // The element that takes the events and shows the state, by object name:
  // the button, the combo's input, the option's or check box's input, the
  // read-out, the analyzer's screen.
  controls: Map<string, HTMLElement>;
  layout: Map<string, LayoutControl>;
  // The lists, by object name.
  combos: Map<string, Combo>;
  // Places and sizes every control, and sets the font, at a total scale
  // (core/benchlayout.h: twips to pixels rounded, the font in points).
  scale(total: number): void;
  // Shows a read-out's text (the hidden true mean's painted, not as text).
  setReadout(name: string, text: string): void;
}

export function buildBench(layout: Layout, parent: HTMLElement): BuiltBench {
  const colours = layout.colours;
  const root = document.createElement("div");
  root.className = "bench";
  root.style.background = css(colours.window);
  root.style.color = css(colours.text);
  root.style.setProperty("--panel", css(colours.panel));
  root.style.setProperty("--screen", css(colours.screen));
  root.style.setProperty("--readout", css(colours.readOut));
  root.style.setProperty("--focus", css(colours.focus));
  root.style.setProperty("--line", css(colours.line));
  parent.append(root);

  const placed: { box: HTMLElement; c: LayoutControl }[] = [];
  const scale = (total: number) => {
    // TwipsToPixelsAt: twips over the twips per pixel, to the nearest pixel.
    const tpp = layout.scale.twipsPerPixel / total;
    const px = (twips: number) => Math.round(twips / tpp);
    root.style.width = `${px(layout.scale.benchWidth)}px`;
    root.style.height = `${px(layout.scale.benchHeight)}px`;
    root.style.fontSize = `${layout.scale.pointSize * total}pt`;
    document.documentElement.style.setProperty("--bench-scale", String(total));
    for (const { box, c } of placed) {
      if (c.kind === "line") {
        placeLine(box, c, px);
        continue;
      }
      box.style.left = `${px(c.left)}px`;
      box.style.top = `${px(c.top)}px`;
      // A read-out grows to the right to show its number whole, as on the
      // desktop; never narrower than its place.
      if (c.kind === "readout") {
        box.style.minWidth = `${px(c.width)}px`;
      } else {
        box.style.width = `${px(c.width)}px`;
      }
      box.style.height = `${px(c.height)}px`;
    }
    hidden?.paint();
  };
  let hidden: HiddenReadout | null = null;
  const setReadout = (name: string, text: string) => {
    if (hidden && name === layout.hiddenReadout) {
      hidden.show(text);
      return;
    }
    const out = built.controls.get(name);
    if (!out) return;
    out.textContent = text;
    // Announced as its caption and its number.
    const caption = captions.label.get(name);
    if (caption) out.setAttribute("aria-label", `${caption}: ${text.trim()}`);
  };
  const built: BuiltBench = { root, controls: new Map(), layout: new Map(), combos: new Map(), scale, setReadout };
  const boxes = new Map<string, HTMLElement>();  // containers by name
  const captions = captionsOf(layout);

  for (const container of layout.containers) {
    const holder = container.name === null ? root : boxes.get(container.name);
    if (!holder) throw new Error(`the container ${container.name} comes before its panel`);
    const count = container.controls.length;
    const order = container.readingOrder ?? container.controls.map((_, i) => i);
    for (const index of order) {
      const c = container.controls[index];
      built.layout.set(c.name, c);
      let box: HTMLElement;
      if (c.name === layout.hiddenReadout) {
        hidden = new HiddenReadout(c);
        box = hidden.box;
        built.controls.set(c.name, box);
      } else {
        box = makeControl(c, built, captions);
      }
      placed.push({ box, c });
      // The first control listed lies above the others.
      box.style.zIndex = String(count - index);
      if (c.textColour) box.style.color = css(c.textColour);
      if (c.fieldColour) (built.controls.get(c.name) as HTMLElement).style.background = css(c.fieldColour);
      holder.append(box);
      if (c.kind === "panel" || c.kind === "frame") boxes.set(c.name, box);
    }
  }
  scale(1);
  return built;
}

function placeLine(box: HTMLElement, c: LayoutControl, px: (t: number) => number): void {
  // A line gives its two ends.
  const x1 = px(c.left), y1 = px(c.top), x2 = px(c.width), y2 = px(c.height);
  box.style.left = `${Math.min(x1, x2) - 1}px`;
  box.style.top = `${Math.min(y1, y2) - 1}px`;
  box.style.width = `${Math.max(Math.abs(x2 - x1), 2)}px`;
  box.style.height = `${Math.max(Math.abs(y2 - y1), 2)}px`;
}

function makeControl(c: LayoutControl, built: BuiltBench, captions: Captions): HTMLElement {
  // The keyboard order is the layout's numbers, which keyboard.ts follows;
  // in the page every control is a plain stop of the Tab key.
  const tab = c.tab !== null;
  let box: HTMLElement;
  switch (c.kind) {
    case "panel":
    case "frame": {
      box = document.createElement("div");
      box.className = c.kind;
      box.id = c.name;
      if (c.kind === "panel") {
        box.setAttribute("role", "group");
        box.setAttribute("aria-label", c.text);
        const caption = document.createElement("span");
        caption.className = "caption";
        caption.id = `${c.name}-caption`;
        caption.textContent = c.text;
        box.append(caption);
      }
      return done(box);
    }
    case "button": {
      const b = document.createElement("button");
      b.type = "button";
      b.id = c.name;
      b.textContent = c.text;
      b.disabled = !c.enabled;
      box = b;
      built.controls.set(c.name, b);
      return done(box);
    }
    case "combo": {
      box = document.createElement("div");
      box.className = "combo";
      const combo = new Combo(c.name, captions.label.get(c.name) ?? c.name, c.items ?? []);
      combo.input.value = c.text;
      combo.disabled = !c.enabled;
      box.append(combo.input, combo.arrow);
      built.controls.set(c.name, combo.input);
      built.combos.set(c.name, combo);
      return done(box);
    }
    case "option":
    case "check": {
      box = document.createElement("label");
      box.className = c.kind;
      const input = document.createElement("input");
      // Each display choice a stop of the Tab key of its own, as on the
      // desktop: no group name (the bench's view says which is checked).
      input.type = c.kind === "option" ? "radio" : "checkbox";
      input.id = c.name;
      input.disabled = !c.enabled;
      const text = document.createElement("span");
      text.textContent = c.text;
      box.append(input, text);
      // Which small panel of the analyzer it lies in: two options are
      // «Исходного» and two «Усреднен.».
      const panel = captions.panel.get(c.name);
      if (panel) input.setAttribute("aria-describedby", `${panel}-caption`);
      built.controls.set(c.name, input);
      return done(box);
    }
    case "label": {
      box = document.createElement("div");
      box.className = "label";
      box.id = c.name;
      box.textContent = c.text;
      return done(box);
    }
    case "readout": {
      const out = document.createElement("output");
      out.className = "readout";
      out.id = c.name;
      out.textContent = c.text;
      // Named by its caption and its number, «Оценка среднего <Xo>:
      // 4,469728», as the number changes (setReadout).
      const caption = captions.label.get(c.name);
      if (caption) out.setAttribute("aria-label", `${caption}: ${c.text.trim()}`);
      box = out;
      built.controls.set(c.name, out);
      return done(box);
    }
    case "picture": {
      box = document.createElement("div");
      box.className = "picture";
      box.id = c.name;
      box.setAttribute("role", "img");
      box.setAttribute("aria-label", "Экран анализатора");
      if (tab) box.tabIndex = 0;
      built.controls.set(c.name, box);
      return done(box);
    }
    case "line": {
      box = document.createElement("div");
      box.className = "line";
      box.id = c.name;
      box.setAttribute("aria-hidden", "true");
      return done(box);
    }
  }
  function done(e: HTMLElement): HTMLElement {
    e.classList.add("control");
    return e;
  }
}

interface Captions {
  // A list's caption (the layout table's caption label), without its colon.
  label: Map<string, string>;
  // An option's small panel of the analyzer, by the option's name.
  panel: Map<string, string>;
}

function captionsOf(layout: Layout): Captions {
  const byName = new Map<string, LayoutControl>();
  for (const container of layout.containers) for (const c of container.controls) byName.set(c.name, c);
  const label = new Map<string, string>();
  const panel = new Map<string, string>();
  for (const c of byName.values()) {
    const caption = c.caption ? byName.get(c.caption) : undefined;
    if (caption) label.set(c.name, caption.text.replace(/\s*:\s*$/, ""));
    if (c.panel) panel.set(c.name, c.panel);
  }
  return { label, panel };
}

// The true mean under the analyzer's screen: its number painted on a
// canvas, so that it is in no text of the page (no screen reader, search or
// selection reaches it) and yet stands where the layout places it. Its text
// is kept as the element's `shownText` property (not an attribute), for
// whoever drives the page (the tests).
class HiddenReadout {
  readonly box: HTMLElement;
  private readonly canvas: HTMLCanvasElement;
  private text: string;

  constructor(c: LayoutControl) {
    this.box = document.createElement("div");
    this.box.className = "readout control";
    this.box.id = c.name;
    this.box.setAttribute("aria-hidden", "true");
    this.canvas = document.createElement("canvas");
    this.canvas.className = "readout-paint";
    this.box.append(this.canvas);
    this.text = c.text;
    Object.defineProperty(this.box, "shownText", { get: () => this.text });
  }

  show(text: string): void {
    this.text = text;
    this.paint();
  }

  // Drawn in the read-out's own font; the box grows to the right to show
  // the number whole, as the other read-outs do.
  paint(): void {
    const style = getComputedStyle(this.box);
    const ratio = window.devicePixelRatio || 1;
    const context = this.canvas.getContext("2d");
    if (!context) return;
    const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    context.font = font;
    const width = Math.ceil(context.measureText(this.text).width) + 2;
    const height = Math.max(1, this.box.clientHeight);
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
    this.canvas.width = Math.max(1, Math.round(width * ratio));
    this.canvas.height = Math.max(1, Math.round(height * ratio));
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.font = font;
    context.fillStyle = style.color;
    context.textBaseline = "middle";
    context.clearRect(0, 0, width, height);
    context.fillText(this.text, 0, height / 2);
  }
}
