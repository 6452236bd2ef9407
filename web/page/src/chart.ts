// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: a floating panel (panel.ts) that draws the chart the bench hands
// over (ChartContent, core/chartcontent.h) with uPlot, as it stands: title,
// axis titles, the sets one after another, empty points left as gaps.
import uPlot from "uplot";
import type { ChartData } from "./bench";
import { FloatingPanel } from "./panel";

// Measured sets in colours of their own, in this order; theory sets black
// and dashed.
const setColours = ["#0000ff", "#ff0000", "#008000", "#ff00ff", "#808000", "#008080", "#800000", "#000080"];

export class ChartPanel {
  readonly element: HTMLElement;
  private readonly panel: FloatingPanel;
  private readonly body: HTMLElement;
  private plot: uPlot | null = null;
  // The chart's values as a table for a screen reader (visually hidden).
  private readonly values: HTMLElement;

  // `screen`: the analyzer's screen the panel lies over when it shows.
  constructor(parent: HTMLElement, private readonly screen: HTMLElement | null, onClose: () => void) {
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
  }

  get open(): boolean {
    return !this.element.hidden;
  }

  hide(): void {
    this.panel.hide();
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
    if (!chart) {
      this.panel.placeOver(this.screen);
      return;
    }
    const n = chart.pointsPerSet;
    // Point k lies at k + 1, its label (if any) under it, as on the desktop.
    const xs = Array.from({ length: n }, (_, i) => i + 1);
    const data: (number | null)[][] = [xs];
    const series: uPlot.Series[] = [{ label: chart.xTitle }];
    chart.sets.forEach((set, k) => {
      const ys: (number | null)[] = [];
      for (let i = 0; i < n; ++i) {
        const at = k * n + i;
        ys.push(at < chart.values.length ? chart.values[at] : null);
      }
      data.push(ys);
      const theory = set.style === "theory";
      const colour = theory ? "#000000" : setColours[k % setColours.length];
      const s: uPlot.Series = {
        label: set.name || chart.yTitle,
        stroke: colour,
        width: 1.5,
        dash: theory ? [6, 4] : undefined,
        spanGaps: false,
        points: { show: chart.markers && !theory && n <= 50 },
      };
      if (chart.kind === "histogram") {
        s.paths = uPlot.paths.bars!({ size: [0.9, 100] });
        s.fill = colour + "55";
      }
      series.push(s);
    });
    const label = (x: number): string =>
      chart.labels.length > 0 ? (chart.labels[x - 1] ?? "") : String(x);
    // Labels and grid lines every `step` points: from the first point when
    // the points carry labels, at the multiples of the step when numbered.
    const splitAt = (x: number): boolean =>
      chart.labels.length > 0 ? (x - 1) % chart.step === 0 : x % chart.step === 0;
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
        scales: { x: { time: false } },
        legend: { show: chart.sets.some((s) => s.name !== "") },
        axes: [
          {
            label: chart.xTitle,
            splits: chart.step > 0 ? () => xs.filter(splitAt) : undefined,
            values: (_u, splits) => splits.map((i) => label(Math.round(i))),
          },
          { label: chart.yTitle },
        ],
        series,
      },
      data as uPlot.AlignedData,
      this.body,
    );
    // The drawing is named by the chart's title; its values follow as a table.
    const canvas = this.body.querySelector("canvas");
    canvas?.setAttribute("role", "img");
    canvas?.setAttribute("aria-label", chart.title);
    this.values.append(valuesTable(chart, data, series.slice(1).map((s) => String(s.label ?? "")), label));
    // Laid out again with the chart's size, so that it is kept in view.
    this.panel.placeOver(this.screen);
  }
}

// Rows shown at once; a longer chart shows its first rows and a button that
// shows them all (a study against N has up to 30 720 points).
const shownRows = 200;

// The chart's values as a table a screen reader can read: the x axis's
// title and each set's name as column headers, a row per point.
function valuesTable(chart: ChartData, data: (number | null)[][], names: string[],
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
  const number = (v: number | null) => (v === null ? "—" : String(v).replace(".", ","));
  const rows = (from: number, to: number) => {
    for (let i = from; i < to; ++i) {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      th.textContent = label(data[0][i] as number);
      tr.append(th);
      for (let k = 1; k < data.length; ++k) {
        const td = document.createElement("td");
        td.textContent = number(data[k][i]);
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
