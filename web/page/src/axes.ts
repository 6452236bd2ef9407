// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's axes for uPlot, as the bench works them out (the chart's
// `axes`, core/chartaxis.h through WebBench), so that the page labels a
// chart as the desktop does: the vertical axis's span, ticks and texts as
// given; the horizontal axis's labels every `step` points (from the first
// point when the points carry labels, at the multiples of the step when
// numbered), thinned out by the first of the bench's spacings that leaves
// room for them, and a grid line at every step (every half step when the
// axis has minor ticks). A zoom shows the range, ticks and labels the bench
// gives for it (WebBench's zoom, core/chartaxis.h ZoomedChartOf), the
// desktop's zoom rule, with a grid line at each tick.
import uPlot from "uplot";
import type { ChartData, ChartLook, Rgb, ZoomData } from "./bench";

// The axes' values and the width they are measured in.
const axisFont = '12px "DejaVu Sans", sans-serif';

let measure: CanvasRenderingContext2D | null = null;
function textWidth(text: string): number {
  measure ??= document.createElement("canvas").getContext("2d");
  if (!measure) return 7 * text.length;
  measure.font = axisFont;
  return measure.measureText(text).width;
}

// The labels each axis drew last, from the lowest (a canvas keeps no text).
export interface DrawnLabels {
  x: string[];
  y: string[];
}

// The scales and the two axes of a chart; `label` writes the label of x;
// `zoomed` is the zoom shown, or null for the full view; `drawn` gets the
// labels as they are drawn.
export function chartAxes(
  chart: ChartData,
  grid: boolean,
  label: (x: number) => string,
  zoomed: () => ZoomData | null,
  drawn: DrawnLabels,
  look: ChartLook,
): { scales: uPlot.Scales; axes: uPlot.Axis[] } {
  const { x, y } = chart.axes;
  const labelled = chart.labels.length > 0;
  // As wide as the widest label, and the gap of two digits the desktop leaves.
  const widest = labelled
    ? Math.max(0, ...chart.labels.map(textWidth))
    : Math.max(textWidth(String(Math.round(x.lo))), textWidth(String(Math.round(x.hi))));
  const needed = widest + textWidth("00");
  const span = x.hi - x.lo;
  const labelEvery = (u: uPlot): number => {
    const plotWidth = u.bbox.width / uPlot.pxRatio;
    if (!(plotWidth > 0) || !(span > 0)) return 1;
    const perStep = (plotWidth * x.step) / span;
    return x.spacings.find((every) => perStep * every >= needed) ?? x.spacings[x.spacings.length - 1] ?? 1;
  };
  // Labelled points lie at k + 1, k = 0, step, 2 step, ...; numbered ones
  // at the multiples of the step.
  const isLabelled = (v: number, every: number): boolean => {
    const stride = x.step * every;
    return labelled ? Math.round(v - 1) % stride === 0 : Math.round(v) % stride === 0;
  };
  // The labelled ticks, with solid grid lines; in the full view of
  // numbered points, the unlabelled steps (and half steps when the axis has
  // minor ticks) between them get dashed lines of their own.
  const splits = (u: uPlot, _i: number, min: number, max: number): number[] => {
    const zoom = zoomed();
    if (zoom) return zoom.x.ticks;
    const every = labelEvery(u);
    const out: number[] = [];
    if (labelled) {
      for (let k = 0; k < chart.labels.length; k += x.step * every) {
        if (k + 1 >= min && k + 1 <= max) out.push(k + 1);
      }
      return out;
    }
    return numberedLines(min, max).filter((v) => isLabelled(v, every));
  };
  const between = (u: uPlot, _i: number, min: number, max: number): number[] => {
    if (zoomed() || labelled) return [];
    const every = labelEvery(u);
    return numberedLines(min, max).filter((v) => !isLabelled(v, every));
  };
  const numberedLines = (min: number, max: number): number[] => {
    const out: number[] = [];
    const line = x.minor ? x.step / 2 : x.step;
    for (let v = Math.ceil(min / line - 1e-9) * line; v <= max + 1e-9; v += line) out.push(v);
    return out;
  };
  const gridColour = css(look.grid);
  const solid = { show: grid, stroke: gridColour, width: 1 };
  const ySplits = (): number[] => zoomed()?.y.ticks ?? y.ticks;
  const yWidest = Math.max(0, ...y.labels.map(textWidth));
  const shown = (texts: (string | null)[], axis: "x" | "y"): (string | null)[] => {
    drawn[axis] = texts.filter((t): t is string => t !== null);
    return texts;
  };
  return {
    scales: {
      // The full view, or the zoom shown, whenever uPlot ranges a scale.
      x: { time: false, range: (): uPlot.Range.MinMax => {
        const zoom = zoomed();
        return zoom ? [zoom.x.lo, zoom.x.hi] : [x.lo, x.hi];
      } },
      y: { range: (): uPlot.Range.MinMax => {
        const zoom = zoomed();
        return zoom ? [zoom.y.lo, zoom.y.hi] : [y.lo, y.hi];
      } },
    },
    axes: [
      {
        label: chart.xTitle,
        font: axisFont,
        splits,
        values: (u, vs) => {
          const zoom = zoomed();
          if (zoom) return shown(vs.map((_v, i) => zoom.x.labels[i] ?? null), "x");
          const every = labelEvery(u);
          return shown(vs.map((v) => (isLabelled(v, every) ? label(Math.round(v)) : null)), "x");
        },
        grid: solid,
      },
      {
        // The dashed lines between the labelled ticks, without labels or ticks.
        scale: "x",
        side: 2,
        splits: between,
        values: (_u, vs) => vs.map(() => ""),
        size: 0,
        gap: 0,
        ticks: { show: false },
        grid: { show: grid, stroke: gridColour, width: 1, dash: look.gridDash },
      },
      {
        label: chart.yTitle,
        font: axisFont,
        splits: ySplits,
        values: (_u, vs) => {
          const labels = zoomed()?.y.labels ?? y.labels;
          return shown(vs.map((_v, i) => labels[i] ?? ""), "y");
        },
        // The ticks, the gap and the widest label.
        size: () => Math.ceil(Math.max(yWidest, ...(zoomed()?.y.labels ?? []).map(textWidth))) + 10 + 5 + 4,
        grid: solid,
      },
    ],
  };
}

// A colour of the bench's as CSS.
export function css([r, g, b]: Rgb, alpha = 255): string {
  return alpha === 255 ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${alpha / 255})`;
}
