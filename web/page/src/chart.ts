// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: a floating panel (panel.ts) that draws the chart the bench hands
// over (ChartContent, core/chartcontent.h) with uPlot, as it stands: title,
// axis titles, the sets one after another, empty points left as gaps. Its
// context menu (a right-click, or a long-press, which the panel turns into
// `contextmenu`) has the desktop's chart items: the picture copied or saved as PNG, the
// data exported as the desktop's CSV file (WebBench's chartCsv), the zoom
// reset, the grid, and on the spread chart the theory curve, which the
// bench turns on or off and draws (WebBench's "theory"). As on the desktop,
// a drag across the plot zooms into the area dragged (the bench gives its
// range and labels, WebBench's zoom) and a double-click shows the full view.
import uPlot from "uplot";
import { chartAxes, css, type DrawnLabels } from "./axes";
import type { ChartData, ChartLook, ZoomData } from "./bench";
import { floatText } from "./floattext";
import { FloatingPanel } from "./panel";


// The menu's texts, as the desktop's chart menu words them.
const copyPictureText = "Копировать изображение";
const savePictureText = "Сохранить изображение…";
const exportDataText = "Экспорт данных (CSV)…";
const resetZoomText = "Сбросить масштаб";
const gridText = "Сетка";
const theoryText = "Теоретическая кривая";
const pictureFileName = "график.png";

export class ChartPanel {
  readonly element: HTMLElement;
  private readonly panel: FloatingPanel;
  private readonly body: HTMLElement;
  private plot: uPlot | null = null;
  // The chart's values as a table for a screen reader (visually hidden).
  private readonly values: HTMLElement;
  private chart: ChartData | null = null;
  private grid = true;
  private readonly menu: ChartMenu;

  // `screen`: the analyzer's screen the panel lies over when it shows;
  // `onTheory`: «Теоретическая кривая» chosen from the menu; `onExport`:
  // «Экспорт данных (CSV)…».
  constructor(
    parent: HTMLElement,
    private readonly screen: HTMLElement | null,
    onClose: () => void,
    onTheory: () => void,
    onExport: () => void,
    private readonly onZoom: (area: { xLo: number; xHi: number; yLo: number; yHi: number }) => Promise<ZoomData | null>,
    // The sets' colours and the grid's look, the desktop's.
    private readonly look: ChartLook,
  ) {
    this.panel = new FloatingPanel(parent, {
      id: "GrForm",
      className: "chart-panel",
      titleId: "GrFormTitle",
      onClose: () => {
        this.hide();
        onClose();
      },
    });
    this.element = this.panel.element;
    this.body = document.createElement("div");
    this.body.className = "chart-body";
    this.values = document.createElement("div");
    this.values.className = "chart-values";
    this.element.append(this.body, this.values);
    this.menu = new ChartMenu(parent, {
      copy: () => this.copyPicture(),
      save: () => this.savePicture(),
      exportData: onExport,
      resetZoom: () => this.redraw(),
      grid: () => {
        this.grid = !this.grid;
        this.redraw();
      },
      theory: onTheory,
    });
    this.body.addEventListener("contextmenu", (e) => {
      e.preventDefault();
      // A menu key gives no place: the menu opens at the chart's corner.
      const r = this.body.getBoundingClientRect();
      const x = e.clientX || r.left + 8;
      const y = e.clientY || r.top + 8;
      this.menu.open(x, y, this.chart !== null, this.grid);
    });
  }

  // Whether the menu offers the theory curve (the spread chart shown) and
  // whether it is on, as the bench says after each answer.
  setTheory(offered: boolean, shown: boolean): void {
    this.menu.setTheory(offered, shown);
  }

  // The area the student dragged, in the chart's values, asked of the bench;
  // its answer shown on the same plot if it is still there. An area smaller
  // than 4 pixels either way is no zoom, as on the desktop.
  private zoomTo(u: uPlot, show: (zoom: ZoomData) => void): void {
    const { left, top, width, height } = u.select;
    u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
    if (width < 4 || height < 4) return;
    const area = {
      xLo: u.posToVal(left, "x"),
      xHi: u.posToVal(left + width, "x"),
      yLo: u.posToVal(top + height, "y"),
      yHi: u.posToVal(top, "y"),
    };
    void this.onZoom(area).then((zoom) => {
      if (!zoom || this.plot !== u) return;
      show(zoom);
      u.batch(() => {
        u.setScale("x", { min: zoom.x.lo, max: zoom.x.hi });
        u.setScale("y", { min: zoom.y.lo, max: zoom.y.hi });
      });
    }, () => {});
  }

  // The chart drawn again as it stands, at full extent (the zoom reset).
  private redraw(): void {
    if (this.chart) this.show(this.chart, this.chart.title);
  }

  private pictureBlob(): Promise<Blob | null> {
    const canvas = this.body.querySelector("canvas");
    if (!canvas) return Promise.resolve(null);
    return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
  }

  private copyPicture(): void {
    void this.pictureBlob().then((blob) => {
      if (!blob || typeof ClipboardItem === "undefined") return;
      // Refused where the browser keeps its clipboard from the page.
      navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]).catch(() => {});
    });
  }

  private savePicture(): void {
    void this.pictureBlob().then((blob) => {
      if (!blob) return;
      download(blob, pictureFileName);
    });
  }


  get open(): boolean {
    return !this.element.hidden;
  }

  hide(): void {
    this.panel.hide();
    this.menu.close(false);
    this.chart = null;
    this.plot?.destroy();
    this.plot = null;
    this.values.replaceChildren();
  }

  // Shows the panel with a chart, or, where the bench could not work one
  // out, with its title only.
  show(chart: ChartData | null, title: string): void {
    this.panel.show();
    this.plot?.destroy();
    this.plot = null;
    this.panel.setTitle(chart ? chart.title : title);
    this.values.replaceChildren();
    this.chart = chart;
    if (!chart) {
      this.panel.placeOver(this.screen);
      return;
    }
    const n = chart.pointsPerSet;
    // Point k lies at k + 1, its label (if any) under it, as on the desktop.
    const xs = Array.from({ length: n }, (_, i) => i + 1);
    const data: uPlot.AlignedData[number][] = [xs];
    const series: uPlot.Series[] = [{ label: chart.xTitle }];
    chart.sets.forEach((set, k) => {
      // A set without empty points is charted from the floats as they came;
      // uPlot leaves a null as a gap (an empty point comes as NaN).
      const from = Math.min(k * n, chart.values.length);
      const floats = chart.values.subarray(from, Math.min(from + n, chart.values.length));
      let ys: uPlot.AlignedData[number] = floats;
      if (floats.length < n || floats.some(Number.isNaN)) {
        const gaps = new Array<number | null>(n).fill(null);
        floats.forEach((v, i) => (gaps[i] = Number.isNaN(v) ? null : v));
        ys = gaps;
      }
      data.push(ys);
      const theory = set.style === "theory";
      // Measured sets in colours of their own, in the desktop's order; the
      // theory curve black and dashed.
      const rgb = theory ? this.look.theory : this.look.setColours[k % this.look.setColours.length]!;
      const s: uPlot.Series = {
        label: set.name || chart.yTitle,
        stroke: css(rgb),
        width: this.look.lineWidth,
        dash: theory ? [6, 4] : undefined,
        spanGaps: false,
        points: { show: chart.markers && !theory && n <= 50 },
      };
      if (chart.kind === "histogram") {
        s.paths = uPlot.paths.bars!({ size: [0.9, 100] });
        s.fill = css(rgb, this.look.barFillAlpha);
      }
      series.push(s);
    });
    const label = (x: number): string =>
      chart.labels.length > 0 ? (chart.labels[x - 1] ?? "") : String(x);
    // The zoom shown (null: the full view), and the labels the axes drew.
    let zoom: ZoomData | null = null;
    const drawn: DrawnLabels = { x: [], y: [] };
    let width = Math.min(720, window.innerWidth - 40);
    let height = Math.round(width * 0.6);
    if (this.screen) {
      const r = this.screen.getBoundingClientRect();
      width = Math.max(200, Math.round(r.width) - 12);
      height = Math.max(150, Math.round(r.height) - 12 - this.panel.titleBar.offsetHeight);
    }
    this.plot = new uPlot(
      {
        width,
        height,
        ...chartAxes(chart, this.grid, label, () => zoom, drawn, this.look),
        legend: { show: chart.sets.some((s) => s.name !== "") },
        series,
        cursor: {
          // An area in both directions, as the desktop's rubber band; the
          // zoom itself is the bench's answer.
          drag: { x: true, y: true, setScale: false },
          bind: {
            dblclick: (_u, _target, handler) => (e: MouseEvent) => {
              zoom = null;
              return handler(e);
            },
          },
        },
        hooks: {
          setSelect: [(u) => this.zoomTo(u, (z) => (zoom = z))],
          // What the axes show, for what cannot read a canvas.
          draw: [(u) => {
            this.body.dataset.axes = JSON.stringify({
              zoomed: zoom !== null,
              x: { lo: u.scales.x.min, hi: u.scales.x.max, labels: drawn.x },
              y: { lo: u.scales.y.min, hi: u.scales.y.max, labels: drawn.y },
            });
          }],
        },
      },
      data as uPlot.AlignedData,
      this.body,
    );
    // The legend (named sets: the theory curve, several curves) goes under
    // the plot: the plot gives up its height, so that the window still lies
    // over the screen alone and not over «Сброс» below it.
    // uPlot lays out its sizes in the next frame.
    const plot = this.plot;
    if (this.screen) {
      requestAnimationFrame(() => {
        const below = plot.root.offsetHeight - height;
        if (this.plot === plot && below > 0) plot.setSize({ width, height: Math.max(150, height - below) });
      });
    }
    // The drawing is named by the chart's title; its values follow as a table.
    const canvas = this.body.querySelector("canvas");
    canvas?.setAttribute("role", "img");
    canvas?.setAttribute("aria-label", chart.title);
    // Laid out again with the chart's size, so that it is kept in view.
    this.panel.placeOver(this.screen);
    // The table (visually hidden) when the page is next idle, after the
    // chart is painted: its rows are the most of what a chart lays out, and
    // no one sees them.
    whenIdle(() => {
      if (this.plot !== plot) return;
      this.values.append(valuesTable(chart, data, series.slice(1).map((s) => String(s.label ?? "")), label));
    });
  }
}

// Runs `f` when the browser is idle, within half a second (a browser
// without idle callbacks: after 50 ms).
function whenIdle(f: () => void): void {
  if (typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(f, { timeout: 500 });
  } else {
    setTimeout(f, 50);
  }
}

// Rows shown at once; a longer chart shows its first rows and a button that
// shows them all (a study against N has up to 30 720 points).
const shownRows = 200;

// The chart's values as a table a screen reader can read: the x axis's
// title and each set's name as column headers, a row per point.
function valuesTable(chart: ChartData, data: uPlot.AlignedData[number][], names: string[],
                     label: (x: number) => string): HTMLElement {
  const table = document.createElement("table");
  const caption = document.createElement("caption");
  caption.textContent = `Таблица значений: ${chart.title}`;
  const head = document.createElement("tr");
  for (const text of [chart.xTitle, ...names.map((n) => n || chart.yTitle)]) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = text;
    head.append(th);
  }
  const thead = document.createElement("thead");
  thead.append(head);
  const body = document.createElement("tbody");
  const number = (v: number | null) => (v === null ? "—" : floatText(v).replace(".", ","));
  const rows = (from: number, to: number) => {
    for (let i = from; i < to; ++i) {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      th.textContent = label(data[0][i] as number);
      tr.append(th);
      for (let k = 1; k < data.length; ++k) {
        const td = document.createElement("td");
        td.textContent = number(data[k][i] ?? null);
        tr.append(td);
      }
      body.append(tr);
    }
  };
  const n = data[0].length;
  rows(0, Math.min(n, shownRows));
  table.append(caption, thead, body);
  if (n <= shownRows) return table;
  const all = document.createElement("button");
  all.type = "button";
  all.className = "chart-values-all";
  all.textContent = `Показать все строки (${n})`;
  all.addEventListener("click", () => {
    rows(shownRows, n);
    all.remove();
  });
  const box = document.createElement("div");
  box.append(table, all);
  return box;
}

// Hands a file to the browser's downloads.
export function download(blob: Blob, name: string): void {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

interface ChartMenuActions {
  copy(): void;
  save(): void;
  exportData(): void;
  resetZoom(): void;
  grid(): void;
  theory(): void;
}

// The chart's context menu as a menu of the WAI-ARIA pattern: role menu,
// its items menuitem or menuitemcheckbox, the arrows (Home, End) move
// among the items that can be taken, Enter or Space takes one, Esc and Tab
// close the menu only (the focus back where it was), a click elsewhere
// closes it.
class ChartMenu {
  private readonly element: HTMLElement;
  private readonly pictureItems: HTMLButtonElement[];
  private readonly gridItem: HTMLButtonElement;
  private readonly theoryItem: HTMLButtonElement;
  private returnFocus: HTMLElement | null = null;

  constructor(parent: HTMLElement, actions: ChartMenuActions) {
    this.element = document.createElement("div");
    this.element.className = "menu-items chart-menu";
    this.element.id = "GrFormMenu";
    this.element.setAttribute("role", "menu");
    this.element.setAttribute("aria-label", "ГРАФИКИ");
    this.element.hidden = true;
    const item = (id: string, text: string, run: () => void, checkbox = false): HTMLButtonElement => {
      const b = document.createElement("button");
      b.type = "button";
      b.id = id;
      b.tabIndex = -1;
      b.setAttribute("role", checkbox ? "menuitemcheckbox" : "menuitem");
      if (checkbox) b.setAttribute("aria-checked", "false");
      const span = document.createElement("span");
      span.textContent = text;
      b.append(span);
      b.addEventListener("click", () => {
        this.close(true);
        run();
      });
      this.element.append(b);
      return b;
    };
    this.pictureItems = [
      item("GrFormCopy", copyPictureText, () => actions.copy()),
      item("GrFormSave", savePictureText, () => actions.save()),
      item("GrFormExport", exportDataText, () => actions.exportData()),
    ];
    const line = document.createElement("hr");
    line.setAttribute("role", "separator");
    this.element.append(line);
    item("GrFormResetZoom", resetZoomText, () => actions.resetZoom());
    this.gridItem = item("GrFormGrid", gridText, () => actions.grid(), true);
    this.theoryItem = item("GrFormTheory", theoryText, () => actions.theory(), true);
    this.theoryItem.hidden = true;
    parent.append(this.element);

    this.element.addEventListener("keydown", (e) => {
      const items = this.takeable();
      const at = items.indexOf(document.activeElement as HTMLButtonElement);
      const focus = (i: number) => items[(i + items.length) % items.length]?.focus();
      if (e.key === "ArrowDown") {
        focus(at + 1);
      } else if (e.key === "ArrowUp") {
        focus(at < 0 ? -1 : at - 1);
      } else if (e.key === "Home") {
        focus(0);
      } else if (e.key === "End") {
        focus(-1);
      } else if (e.key === "Escape") {
        this.close(true);
      } else if (e.key === "Tab") {
        this.close(true);
      } else {
        return;
      }
      // Esc closes the menu and goes no further: it is not «Выход» then.
      e.preventDefault();
      e.stopPropagation();
    });
    document.addEventListener(
      "pointerdown",
      (e) => {
        if (!this.element.hidden && !this.element.contains(e.target as Node)) this.close(false);
      },
      true,
    );
  }

  setTheory(offered: boolean, shown: boolean): void {
    this.theoryItem.hidden = !offered;
    this.theoryItem.setAttribute("aria-checked", String(shown));
  }

  // Opens at (x, y) of the viewport; before a drawing there is nothing to
  // copy, save or export.
  open(x: number, y: number, drawn: boolean, grid: boolean): void {
    for (const b of this.pictureItems) b.disabled = !drawn;
    this.gridItem.setAttribute("aria-checked", String(grid));
    this.returnFocus = document.activeElement as HTMLElement | null;
    this.element.hidden = false;
    // Kept inside what the screen shows: on a page wider than a phone's
    // screen, the part in sight is panned across a wider layout viewport.
    const w = this.element.offsetWidth;
    const h = this.element.offsetHeight;
    const view = window.visualViewport;
    const left = view ? view.offsetLeft : 0;
    const top = view ? view.offsetTop : 0;
    const width = view ? view.width : window.innerWidth;
    const height = view ? view.height : window.innerHeight;
    this.element.style.left = `${Math.max(left, Math.min(x, left + width - w))}px`;
    this.element.style.top = `${Math.max(top, Math.min(y, top + height - h))}px`;
    this.takeable()[0]?.focus();
  }

  close(refocus: boolean): void {
    if (this.element.hidden) return;
    this.element.hidden = true;
    if (refocus) this.returnFocus?.focus();
    this.returnFocus = null;
  }

  private takeable(): HTMLButtonElement[] {
    return Array.from(this.element.querySelectorAll<HTMLButtonElement>("button")).filter(
      (b) => !b.disabled && !b.hidden,
    );
  }
}
