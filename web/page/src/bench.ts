// SPDX-License-Identifier: GPL-3.0-or-later
// What the page knows of the WebAssembly module (web/bind): WebBench's
// methods, JSON texts in and out (web/api/webbench.h says what each holds).
// The types below only name the members the page reads; every rule of the
// bench stays behind them.

export interface WebBenchHandle {
  start(request: string): string;
  act(request: string): string;
  drawCoverage(request: string): string;
  coverageKey(request: string): string;
  saveJournal(): string;
  openJournal(request: string): string;
  restoreJournal(request: string): string;
  delete(): void;
}

export interface EstlabModule {
  WebBench: { new (): WebBenchHandle; layout(): string; scale(request: string): string };
}

declare global {
  // Defined by the emscripten module the page inlines before its own code.
  // eslint-disable-next-line no-var
  var createEstlabModule: (options?: object) => Promise<EstlabModule>;
}

export type Rgb = [number, number, number];

export interface LayoutControl {
  name: string;
  kind: "panel" | "frame" | "button" | "combo" | "option" | "check" | "label" | "readout" | "picture" | "line";
  left: number;
  top: number;
  width: number;
  height: number;
  text: string;
  enabled: boolean;
  tab: number | null;
  items?: string[];
}

export interface LayoutMenuItem {
  name: string;
  text: string;
  key: string;
  checkable: boolean;
}

export interface Layout {
  title: string;
  scale: { twipsPerPixel: number; pointSize: number; benchWidth: number; benchHeight: number };
  colours: Record<string, Rgb>;
  palette: Record<string, Rgb>;
  containers: { name: string | null; controls: LayoutControl[] }[];
  menus: { name: string; title: string; items: (LayoutMenuItem | null)[] }[];
}

export interface ChartData {
  title: string;
  xTitle: string;
  yTitle: string;
  kind: "curves" | "histogram";
  sets: { name: string; style: "measured" | "theory" }[];
  pointsPerSet: number;
  values: (number | null)[];
  labels: string[];
  step: number;
  halfStep: number;
  markers: boolean;
}

export interface BenchView {
  lists: Record<string, { text: string; enabled: boolean }>;
  displaysOffered: Record<string, boolean>;
  display: string | null;
  task: string | null;
  severalCurves: boolean;
  readouts: Record<string, string>;
  chartOpen: boolean;
  coverageOpen: boolean;
  coverageTitle: string;
}

// The coverage picture's commands, in twips: ["clear"],
// ["line", x1, y1, x2, y2, colour], ["circle", x, y, r, colour].
export type CoverageCommand = (string | number)[];

export interface Answer {
  ok: boolean;
  error?: string;
  messages?: string[];
  reason?: string;
  closeChart?: boolean;
  closeCoverage?: boolean;
  drawChart?: boolean;
  drawCoverage?: boolean;
  coverageTitle?: string | null;
  chart?: ChartData | null;
  chartTitle?: string;
  view?: BenchView;
  name?: string;
  journal?: string;
  opened?: boolean;
  ranCommand?: boolean;
  drawing?: CoverageCommand[];
  shown?: Record<string, string>;
}

// One call of the bench with a request object, its answer parsed.
export function call(method: (request: string) => string, request: object): Answer {
  return JSON.parse(method(JSON.stringify(request))) as Answer;
}
