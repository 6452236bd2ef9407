// SPDX-License-Identifier: GPL-3.0-or-later
// The bench as a column of its instruments, for a screen too narrow for
// the desktop's layout at readable text (a phone held upright): each panel
// of the window one block of the column, in the order of their places
// (generator, averager, analyzer, read-outs), then the commands that lie
// outside every panel. Inside a block the controls flow in rows by their
// top, then their left coordinate, a caption and its list on one row; the
// controls inside a small panel or frame follow its caption as a group;
// the analyzer's screen comes first in its block at the column's width.
// Nothing is rebuilt: the same elements are placed on the grid of their
// block (CSS grid rows and columns, `.bench.column` in page.css), so every
// binding of the page keeps working; the only element moved is a control
// of the window that lies over a panel (the screen), into that panel while
// the column lasts.
import type { Layout, LayoutControl } from "./bench";
import type { BuiltBench } from "./controls";

// The least text size the desktop's layout is shown at on a touch screen,
// in CSS pixels; narrower than half the bench at this size, the column.
export const readableTextPx = 12;
// A CSS pixel at 96 dots per inch, a point at 72.
const pxPerPoint = 96 / 72;
// Grid columns of a block: a row of one, two, three or four controls
// divides them evenly; a caption and its list or read-out take 7 and 5.
const gridColumns = 12;
// Controls whose tops differ by no more than this (twips) share a row.
const rowTolerance = 120;

// The total scale at which the bench's text is `readableTextPx` or more
// (rounded up, so that the font never falls below it).
export function readableScale(layout: Layout): number {
  return Math.ceil((readableTextPx / (layout.scale.pointSize * pxPerPoint)) * 1000) / 1000;
}

// Whether a viewport `width` CSS pixels wide shows the bench as a column:
// where less than half the bench's width at readable text fits across, a
// student would pan more than read.
export function wantsColumn(layout: Layout, width: number): boolean {
  const readableWidth = (layout.scale.benchWidth / layout.scale.twipsPerPixel) * readableScale(layout);
  return width < readableWidth / 2;
}

// One element's place on its block's grid.
export interface ColumnItem {
  // The control's object name; a small panel's caption is `<panel>-caption`.
  name: string;
  row: number;
  column: number;
  span: number;
  // The row begins a group of controls of its own.
  starts?: boolean;
}

export interface ColumnBlock {
  // The panel of the window, or null for the controls outside every panel.
  name: string | null;
  items: ColumnItem[];
}

export interface ColumnPlan {
  blocks: ColumnBlock[];
  // Controls of the window that go into a panel while the column lasts.
  moved: Map<string, string>;
}

interface Placed {
  c: LayoutControl;
  left: number;
  top: number;
  container: string | null;
}

// The blocks and their rows, from the layout's containers and places alone.
export function planColumn(layout: Layout): ColumnPlan {
  const at = new Map<string, Placed>();
  for (const container of layout.containers) {
    const base = container.name === null ? { left: 0, top: 0 } : at.get(container.name) ?? { left: 0, top: 0 };
    for (const c of container.controls) {
      at.set(c.name, { c, left: base.left + c.left, top: base.top + c.top, container: container.name });
    }
  }
  const inside = (p: Placed, box: Placed) => {
    const x = p.left + p.c.width / 2, y = p.top + p.c.height / 2;
    return x >= box.left && x < box.left + box.c.width && y >= box.top && y < box.top + box.c.height;
  };
  const isBox = (p: Placed) => p.c.kind === "panel" || p.c.kind === "frame";
  // The panel of the window a control belongs to: its container's, up to the
  // window; a control of the window itself, the panel it lies over.
  const topPanels = [...at.values()].filter((p) => p.container === null && isBox(p));
  const blockOf = (p: Placed): string | null => {
    let q = p;
    while (q.container !== null) q = at.get(q.container) as Placed;
    if (q !== p) return q.c.name;
    return topPanels.find((t) => t !== p && inside(p, t))?.c.name ?? null;
  };
  const moved = new Map<string, string>();
  const members = new Map<string | null, Placed[]>();
  for (const p of at.values()) {
    if (p.c.kind === "line" || (p.container === null && isBox(p))) continue;
    const block = blockOf(p);
    if (p.container === null && block !== null) moved.set(p.c.name, block);
    if (!members.has(block)) members.set(block, []);
    (members.get(block) as Placed[]).push(p);
  }
  const order = [...topPanels].sort((a, b) => a.top - b.top || a.left - b.left).map((p) => p.c.name as string | null);
  order.push(null);
  const blocks: ColumnBlock[] = [];
  for (const name of order) {
    const list = members.get(name) ?? [];
    if (name !== null || list.length > 0) blocks.push({ name, items: planBlock(name, list, inside, isBox) });
  }
  return { blocks, moved };
}

function planBlock(name: string | null, list: Placed[], inside: (p: Placed, box: Placed) => boolean,
                   isBox: (p: Placed) => boolean): ColumnItem[] {
  const groups = list.filter(isBox);
  const screen = list.find((p) => p.c.kind === "picture");
  // What the screen covers stays under it (the hidden true mean).
  const covered = list.filter((p) => screen && (p.c.kind === "readout" || p.c.kind === "label") && inside(p, screen));
  // Each element with the group it follows: a small panel's caption and the
  // controls inside the panel sort by the panel's place first.
  interface Entry {
    name: string;
    kind: LayoutControl["kind"] | "caption";
    group: Placed | null;
    top: number;
    left: number;
    caption?: string;  // the label that captions a list or read-out (the layout's)
  }
  const entries: Entry[] = [];
  for (const p of list) {
    if (p === screen || covered.includes(p)) continue;
    if (isBox(p)) {
      if (p.c.kind === "panel") entries.push({ name: `${p.c.name}-caption`, kind: "caption", group: p, top: -1, left: -1 });
      continue;
    }
    const group = groups.find((g) => inside(p, g)) ?? null;
    entries.push({ name: p.c.name, kind: p.c.kind, group, top: p.top, left: p.left, caption: p.c.caption });
  }
  const key = (e: Entry) => [e.group?.top ?? e.top, e.group?.left ?? e.left, e.top, e.left];
  entries.sort((a, b) => {
    const ka = key(a), kb = key(b);
    for (let i = 0; i < ka.length; ++i) if (ka[i] !== kb[i]) return ka[i] - kb[i];
    return 0;
  });
  const rows: Entry[][] = [];
  for (const e of entries) {
    const row = rows[rows.length - 1];
    const first = row?.[0];
    // A display choice has a row of its own: a list of choices reads down,
    // and their texts are too long for two across a phone.
    if (first && e.kind !== "caption" && first.kind !== "caption" && e.kind !== "option" && first.kind !== "option" &&
        first.group === e.group && Math.abs(e.top - first.top) <= rowTolerance) {
      row.push(e);
    } else {
      rows.push([e]);
    }
  }
  const items: ColumnItem[] = [];
  let row = 1;
  if (name !== null) items.push({ name: `${name}-caption`, row: row++, column: 1, span: gridColumns });
  if (screen) {
    for (const p of [screen, ...covered]) items.push({ name: p.c.name, row, column: 1, span: gridColumns });
    ++row;
  }
  let previous: Placed | null | undefined;
  for (const r of rows) {
    r.sort((a, b) => a.left - b.left);
    // A list or read-out beside its caption (the layout's pairs).
    const captioned = r.length === 2 && r[1].caption === r[0].name;
    const spans = captioned ? [7, 5] : r.map((_, i) => Math.floor(gridColumns / r.length) + (i < gridColumns % r.length ? 1 : 0));
    let column = 1;
    // The first row of another group of choices, a frame's without a
    // caption or the controls after a small panel, is set off by a rule as
    // a caption is.
    const starts = r.length === 1 && r[0].kind !== "caption" && previous !== undefined && previous !== r[0].group;
    previous = r[0].group;
    r.forEach((e, i) => {
      items.push({ name: e.name, row, column, span: spans[i], starts });
      column += spans[i];
    });
    ++row;
  }
  return items;
}

// Puts the bench into the column and back. `applied` tells which it shows.
export class ColumnLayout {
  private readonly plan: ColumnPlan;
  private readonly homes = new Map<HTMLElement, { parent: Node; next: Node | null }>();
  applied = false;

  constructor(layout: Layout, private readonly built: BuiltBench) {
    this.plan = planColumn(layout);
  }

  // The element an item stands for: the control's box (a list's and an
  // option's wrapper), or a panel's caption.
  private box(name: string): HTMLElement | null {
    const e = document.getElementById(name);
    return (e?.closest<HTMLElement>(".control, .caption") ?? null);
  }

  // Into the column: the boxes lose their places in twips and take their
  // cells; the caller lays the desktop's places out again on leaving (the
  // bench's scale).
  enter(): void {
    if (this.applied) return;
    this.applied = true;
    const root = this.built.root;
    for (const [name, panel] of this.plan.moved) {
      const e = this.box(name), into = document.getElementById(panel);
      if (!e || !into) continue;
      this.homes.set(e, { parent: e.parentNode as Node, next: e.nextSibling });
      into.append(e);
    }
    root.classList.add("column");
    for (const p of ["width", "height", "font-size"]) root.style.removeProperty(p);
    for (const e of root.querySelectorAll<HTMLElement>(".control")) {
      for (const p of ["left", "top", "width", "height", "min-width"]) e.style.removeProperty(p);
    }
    let row = 1;
    for (const block of this.plan.blocks) {
      const rows = Math.max(0, ...block.items.map((i) => i.row));
      if (block.name !== null) {
        const panel = document.getElementById(block.name);
        if (panel) panel.style.gridRow = String(row++);
        place(block.items, (n) => this.box(n), 0);
      } else {
        place(block.items, (n) => this.box(n), row - 1);
        row += rows;
      }
    }
  }

  leave(): void {
    if (!this.applied) return;
    this.applied = false;
    const root = this.built.root;
    root.classList.remove("column");
    for (const e of root.querySelectorAll<HTMLElement>(".control, .caption")) {
      e.style.removeProperty("grid-row");
      e.style.removeProperty("grid-column");
      delete e.dataset.columnStart;
    }
    for (const [e, home] of this.homes) home.parent.insertBefore(e, home.next);
    this.homes.clear();
  }
}

function place(items: ColumnItem[], box: (name: string) => HTMLElement | null, rowOffset: number): void {
  for (const item of items) {
    const e = box(item.name);
    if (!e) continue;
    e.style.gridRow = String(item.row + rowOffset);
    e.style.gridColumn = `${item.column} / span ${item.span}`;
    if (item.starts) e.dataset.columnStart = "";
  }
}

// The width a result window (chart, coverage picture) takes on the column:
// the analyzer's screen's, in CSS pixels; null while the desktop's layout
// shows (a result window then keeps its own size over the screen). The
// same figure is the CSS variable --result-width of the document's root.
export function resultWidth(): number | null {
  const value = document.documentElement.style.getPropertyValue("--result-width");
  return value ? parseFloat(value) : null;
}
