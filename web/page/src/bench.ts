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
  setStudyProgress(progress: (pass: number, passes: number) => boolean): void;
  report(): string;
  about(): string;
  restoreJournal(request: string): string;
  delete(): void;
}

export interface EstlabModule {
  WebBench: { new (): WebBenchHandle; layout(): string; scale(request: string): string };
}

declare global {
  // Defined by the emscripten module the worker's source holds before its
  // own code (build.mjs).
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
  // Whether the chart's menu offers the theory curve, and whether it is on.
  theory?: { offered: boolean; shown: boolean };
  // The chart's data as the desktop's CSV file (chartCsv).
  csv?: string;
  view?: BenchView;
  name?: string;
  journal?: string;
  opened?: boolean;
  ranCommand?: boolean;
  drawing?: CoverageCommand[];
  shown?: Record<string, string>;
}

// The bench as the page sees it: a WebBench in a worker (worker.ts), called
// by method name with a request object, its answer parsed. A study runs in
// the worker without freezing the page; its passes come to `onProgress`,
// and stopStudy() is «Остановить»: a study cannot be reached while it runs,
// so the worker is ended and a new one builds the bench again from the
// journal kept before the study, with the study stopped before the pass
// after the last one shown. That is the bench the study would have left had
// it been told to stop then: the model's rule for a stopped study, run again.
export class BenchClient {
  onProgress: (pass: number, passes: number) => void = () => {};
  private worker: Worker;
  // A worker started while a study runs, its module ready for a stop.
  private spare: Worker | null = null;
  private readonly url: string;
  private nextId = 1;
  private readonly pending = new Map<number, (answer: string) => void>();
  private study: { before: Answer; lastPass: number; finish: (answer: Answer[]) => void } | null = null;

  constructor(source: string) {
    this.url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    this.worker = this.spawn();
  }

  call(method: string, request?: object): Promise<Answer> {
    return this.text(method, request).then((text) => JSON.parse(text) as Answer);
  }

  // The same, the answer as the bench wrote it.
  text(method: string, request?: object): Promise<string> {
    return this.raw(method, request === undefined ? undefined : JSON.stringify(request));
  }

  // «Вычисление с.к.о.»: the answers to apply, in order (one; two when the
  // study was stopped: the bench rebuilt, then the stopped study's).
  runStudy(): Promise<Answer[]> {
    this.spare ??= this.spawn();
    return this.call("saveJournal").then(
      (before) =>
        new Promise<Answer[]>((resolve) => {
          const study = { before, lastPass: 0, finish: resolve };
          this.study = study;
          void this.call("act", { do: "study" }).then((answer) => {
            if (this.study === study) {
              this.study = null;
              resolve([answer]);
            }
          });
        }),
    );
  }

  // Whether a running study can be stopped (its journal could be kept).
  get stoppable(): boolean {
    return this.study !== null && this.study.before.journal !== undefined;
  }

  // The pass the last stopped study was stopped before.
  stoppedBefore = 0;

  stopStudy(): void {
    const study = this.study;
    if (!study || study.before.journal === undefined) return;
    this.study = null;
    this.stoppedBefore = study.lastPass + 1;
    this.worker.terminate();
    this.pending.clear();
    this.worker = this.spare ?? this.spawn();
    this.spare = null;
    const rebuilt = this.call("openJournal", { name: study.before.name ?? "", text: study.before.journal });
    void rebuilt.then((opened) => {
      // The same bench, not another one opened.
      delete opened.opened;
      return this.call("act", { do: "study", stopBefore: this.stoppedBefore }).then((stopped) =>
        study.finish([opened, stopped]),
      );
    });
  }

  private raw(method: string, request?: string): Promise<string> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.worker.postMessage({ id, method, request });
    });
  }

  private spawn(): Worker {
    const worker = new Worker(this.url);
    worker.onmessage = (event: MessageEvent) => {
      const data = event.data as { id?: number; answer?: string; progress?: [number, number] };
      if (data.progress) {
        if (this.study) this.study.lastPass = data.progress[0];
        this.onProgress(data.progress[0], data.progress[1]);
      } else if (data.id !== undefined && data.answer !== undefined) {
        const resolve = this.pending.get(data.id);
        this.pending.delete(data.id);
        resolve?.(data.answer);
      }
    };
    worker.onerror = (event) => console.error("estlab: the bench's worker failed:", event.message);
    return worker;
  }
}
