// SPDX-License-Identifier: GPL-3.0-or-later
// What the page knows of the WebAssembly module (web/bind): WebBench's
// methods, JSON texts in and out (web/api/webbench.h says what each holds).
// The types below only name the members the page reads; every rule of the
// bench stays behind them.

// The WebBench methods a page calls, by name, with what each takes and
// answers; the worker dispatches from this map and the page's calls are typed
// by it, so a method of WebBench reaches the page by one entry here.
// `on`: "bench" for a method of the WebBench the worker holds, "module" for
// a static one. A method whose request is `void` is called with none (the
// binding counts the arguments).
interface Method<On extends "bench" | "module", Request, Answer> {
  on: On;
  // Types only: what the request and the answer are.
  request?: Request;
  answer?: Answer;
}
const onBench = <Request, Answer>(): Method<"bench", Request, Answer> => ({ on: "bench" });
const onModule = <Request, Answer>(): Method<"module", Request, Answer> => ({ on: "module" });

export const methods = {
  layout: onModule<void, Layout>(),
  scale: onModule<ScaleRequest, Answered<ScaleAnswer>>(),
  start: onBench<{ seed: string } | { variant: number }, Answered<BenchAnswer>>(),
  act: onBench<ActRequest, Answered<BenchAnswer>>(),
  drawCoverage: onBench<{ width: number; height: number }, Answered<CoverageAnswer>>(),
  coverageKey: onBench<{ key: "left" | "right" | "other" } | { key: "to"; x: number }, Answered<CoverageAnswer>>(),
  saveJournal: onBench<void, Answered<JournalAnswer>>(),
  openJournal: onBench<{ name: string; text: string }, Answered<BenchAnswer>>(),
  restoreJournal: onBench<{ name: string; text: string } | Record<string, never>, Answered<BenchAnswer>>(),
  // These two are read whole by report.ts and about.ts (BenchClient.text).
  report: onBench<void, Answered<{ ok: true }>>(),
  about: onBench<void, { ok: true }>(),
  // The chart's data as the desktop's CSV file, dated by the page's clock.
  chartCsv: onBench<{ date: string }, Answered<BenchAnswer & { name?: string }>>(),
  // A zoom of the chart shown: the area chosen, in the chart's values.
  zoom: onBench<{ xLo: number; xHi: number; yLo: number; yHi: number }, Answered<{ ok: true; zoom: ZoomData }>>(),
};

export type Methods = {
  [M in keyof typeof methods]: (typeof methods)[M] extends Method<"bench" | "module", infer Request, infer Answer>
    ? { request: Request; answer: Answer }
    : never;
};
export type MethodName = keyof Methods;
// The methods called with a request, and those called without one.
type WithRequest = { [M in MethodName]: Methods[M]["request"] extends void ? never : M }[MethodName];
type WithoutRequest = Exclude<MethodName, WithRequest>;

export type WebBenchHandle = {
  [M in MethodName as (typeof methods)[M]["on"] extends "bench" ? M : never]: Methods[M]["request"] extends void
    ? () => string
    : (request: string) => string;
} & {
  setStudyProgress(progress: (pass: number, passes: number) => boolean): void;
  // The values of the chart the last answer drew, handed over once.
  takeChartValues(): Float32Array | null;
  delete(): void;
};

export interface EstlabModule {
  // The teacher's keys and marking (teacher.ts).
  WebTeacher: { new (): import("./teachercalls").TeacherHandle };
  WebBench: { new (): WebBenchHandle } & {
    [M in MethodName as (typeof methods)[M]["on"] extends "module" ? M : never]: Methods[M]["request"] extends void
      ? () => string
      : (request: string) => string;
  };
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
  // The label that captions a list or read-out (its object name).
  caption?: string;
  // The small panel whose caption describes a display option.
  panel?: string;
  // A colour beyond the kind's: a label's text, a list's field.
  textColour?: Rgb;
  fieldColour?: Rgb;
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
  // The true mean's read-out, which no screen reader or search may reach.
  hiddenReadout: string;
  chartLook: ChartLook;
  // Each container's controls, and their indices in reading order.
  containers: { name: string | null; controls: LayoutControl[]; readingOrder?: number[] }[];
  menus: { name: string; title: string; items: (LayoutMenuItem | null)[] }[];
  dialogs: DialogTexts;
}

// How the charts look, as the desktop draws them (core/chartlook.h): the
// measured sets' colours in order, the theory curve's, the lines' width,
// the histogram's fill opacity (of 255), the grid's colour and the dash and
// gap of its lines between the labelled ticks.
export interface ChartLook {
  setColours: Rgb[];
  theory: Rgb;
  lineWidth: number;
  barFillAlpha: number;
  grid: Rgb;
  gridDash: [number, number];
}

// The texts of the page's own dialogs, as the desktop's: their title, the
// study's stop button, its progress line after the caption of what runs
// (the texts before the pass, before the count of passes and after it) and
// the line once a stop is asked for.
export interface DialogTexts {
  title: string;
  stop: string;
  passLine: [string, string, string];
  stopping: string;
}

export interface ChartData {
  title: string;
  xTitle: string;
  yTitle: string;
  kind: "curves" | "histogram";
  sets: { name: string; style: "measured" | "theory" }[];
  pointsPerSet: number;
  // The sets' values one after another, an empty point NaN: sent beside the
  // answer's text as floats (its "valueCount" says how many), put here by
  // BenchClient.
  values: Float32Array;
  valueCount?: number;
  labels: string[];
  step: number;
  halfStep: number;
  markers: boolean;
  axes: ChartAxesData;
}

// The chart's axes as the desktop draws them (web/api/chartaxesjson.h).
export interface ChartAxesData {
  x: { lo: number; hi: number; step: number; minor: boolean; spacings: number[] };
  y: { lo: number; hi: number; ticks: number[]; labels: string[] };
}

// A zoomed chart's axes as the desktop draws them (WebBench's zoom): each
// axis's range, its ticks and their labels.
export interface ZoomData {
  x: { lo: number; hi: number; ticks: number[]; labels: string[] };
  y: { lo: number; hi: number; ticks: number[]; labels: string[] };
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

// What every answer of the bench holds that is not refused (web/api/webbench.h):
// the messages in order, which result windows close or draw, the view.
export interface BenchAnswer {
  ok: true;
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
  // A journal opened: a new bench from here on.
  opened?: boolean;
}

// A request the bench refused (the page's own fault, not the student's).
export interface Refusal {
  ok: false;
  error: string;
}
export type Answered<A> = A | Refusal;

export interface CoverageAnswer extends BenchAnswer {
  drawing?: CoverageCommand[];
  shown?: Record<string, string>;
}

// «Сохранить опыт…»: the journal and the name the desktop proposes, or only
// the messages of a journal that cannot be saved.
export interface JournalAnswer extends BenchAnswer {
  name?: string;
  journal?: string;
  ranCommand?: boolean;
}

export interface ScaleRequest {
  width: number;
  height: number;
  dpi: number;
  frameWidth: number;
  titleHeight: number;
  menuHeight: number;
}

export interface ScaleAnswer {
  ok: true;
  dpi: number;
  fill: number;
  total: number;
}

// One action of the student, in the journal's vocabulary.
export interface ActRequest {
  do: string;
  list?: string;
  text?: string;
  display?: string;
  task?: string;
  stopBefore?: number;
}

// A call the worker could not answer: an exception in it, an answer that is
// not one, the worker gone. The bench was built again in a new worker from
// the journal kept before the call; `rebuilt` is that bench's answer (null
// when there was no bench to build yet), for the page to show.
export class BenchFailure extends Error {
  constructor(message: string, readonly rebuilt: BenchAnswer | null) {
    super(message);
  }
}

// A call's answer as the worker posts it: the text, and the values of the
// chart it drew, if any, apart.
interface Posted {
  text: string;
  values: Float32Array | null;
}

// An answer's text parsed, the chart's values put in their place; throws on
// an answer that is not an object or whose values are not the count its
// chart names.
function parseAnswer(text: string, values: Float32Array | null): unknown {
  const answer = JSON.parse(text) as { chart?: ChartData | null } | null;
  // Every answer is an object (the layout's has no "ok").
  if (typeof answer !== "object" || answer === null) throw new Error(text);
  const chart = answer.chart;
  if (chart) {
    const count = chart.valueCount ?? -1;
    if (count === 0 && values === null) {
      chart.values = new Float32Array(0);
    } else if (values !== null && values.length === count) {
      chart.values = values;
    } else {
      throw new Error(`the chart's ${count} values came as ${values?.length ?? "none"}`);
    }
  }
  return answer;
}

// The bench as the page sees it: a WebBench in a worker (worker.ts), called
// by method name with a request object, its answer parsed. A study runs in
// the worker without freezing the page; its passes come to `onProgress`,
// and stopStudy() is «Остановить»: a study cannot be reached while it runs,
// so the worker is ended and a new one builds the bench again from the
// journal kept before the study, with the study stopped before the pass
// after the last one shown. That is the bench the study would have left had
// it been told to stop then: the model's rule for a stopped study, run again.
// A call the worker cannot answer (an exception, a malformed answer, the
// worker failing) rebuilds the bench the same way, from the last journal
// the page was answered (the page asks for it after every answer), and
// rejects with a BenchFailure: the bench stays usable.
export class BenchClient {
  onProgress: (pass: number, passes: number) => void = () => {};
  private worker: Worker;
  // A worker started while a study runs, its module ready for a stop.
  private spare: Worker | null = null;
  private readonly url: string;
  private nextId = 1;
  private readonly pending = new Map<number, { resolve: (answer: Posted) => void; reject: (why: string | BenchFailure) => void }>();
  private study: {
    before: JournalAnswer | null;
    lastPass: number;
    finish: (answers: Answered<BenchAnswer>[]) => void;
    fail: (why: unknown) => void;
  } | null = null;
  // The last journal saveJournal answered: the bench a failed call rebuilds.
  private kept: JournalAnswer | null = null;
  // The rebuilding after a failure, which later calls wait for.
  private rebuilding: Promise<BenchAnswer | null> | null = null;

  constructor(source: string) {
    this.url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    this.worker = this.spawn();
  }

  call<M extends WithoutRequest>(method: M): Promise<Methods[M]["answer"]>;
  call<M extends WithRequest>(method: M, request: Methods[M]["request"]): Promise<Methods[M]["answer"]>;
  call<M extends MethodName>(method: M, request?: Methods[M]["request"]): Promise<Methods[M]["answer"]> {
    return this.send(method, request as object | undefined).then(({ text, values }) => {
      let answer: Methods[M]["answer"];
      try {
        answer = parseAnswer(text, values) as Methods[M]["answer"];
      } catch {
        return this.failed(`ответ «${text.slice(0, 80)}» не разобран`);
      }
      if (method === "saveJournal" && (answer as Answered<JournalAnswer>).ok && (answer as JournalAnswer).journal !== undefined) {
        this.kept = answer as JournalAnswer;
      }
      return answer;
    });
  }

  // The same, the answer as the bench wrote it (for those who read it whole).
  text<M extends WithoutRequest>(method: M): Promise<string>;
  text<M extends WithRequest>(method: M, request: Methods[M]["request"]): Promise<string>;
  text<M extends MethodName>(method: M, request?: Methods[M]["request"]): Promise<string> {
    return this.send(method, request as object | undefined).then(({ text }) => text);
  }

  // «Вычисление с.к.о.»: the answers to apply, in order (one; two when the
  // study was stopped: the bench rebuilt, then the stopped study's).
  runStudy(): Promise<Answered<BenchAnswer>[]> {
    this.spare ??= this.spawn();
    return new Promise<Answered<BenchAnswer>[]>((resolve, reject) => {
      const study: NonNullable<typeof this.study> = { before: null, lastPass: 0, finish: resolve, fail: reject };
      this.study = study;
      // The journal before the study (the bench a stop rebuilds) is asked
      // with it, not waited for: the worker answers it before the study's
      // first pass. Where it fails, its failure (which brings the rebuilt
      // bench) is the study's.
      const saved = this.call("saveJournal").then((answer) => {
        if (answer.ok) study.before = answer;
      });
      saved.catch(() => undefined);
      this.call("act", { do: "study" }).then(
        (answer) => {
          if (this.study === study) {
            this.study = null;
            resolve([answer]);
          }
        },
        (why: unknown) =>
          void saved.then(
            () => {
              if (this.study === study || this.study === null) reject(why);
            },
            (first: unknown) => reject(first),
          ),
      );
    });
  }

  // Whether a running study can be stopped (its journal could be kept).
  get stoppable(): boolean {
    return this.study?.before?.journal !== undefined;
  }

  // The pass the last stopped study was stopped before.
  stoppedBefore = 0;

  stopStudy(): void {
    const study = this.study;
    if (!study?.before?.journal) return;
    this.study = null;
    this.stoppedBefore = study.lastPass + 1;
    this.rebuild(study.before)
      .then((opened) => {
        if (!opened) throw new Error("the journal before the study was not opened again");
        return this.call("act", { do: "study", stopBefore: this.stoppedBefore }).then((stopped) =>
          study.finish([opened, stopped]),
        );
      })
      .catch((why: unknown) => study.fail(why instanceof BenchFailure ? why : new BenchFailure(String(why), null)));
  }

  // A new worker with the bench of `journal` (none: no bench yet); the calls
  // waiting on the old one are forgotten. Answers the bench's opening.
  private rebuild(journal: JournalAnswer | null): Promise<BenchAnswer | null> {
    this.worker.terminate();
    this.pending.clear();
    this.worker = this.spare ?? this.spawn();
    this.spare = null;
    if (journal?.journal === undefined) return Promise.resolve(null);
    return this.post("openJournal", { name: journal.name ?? "", text: journal.journal }).then(({ text, values }) => {
      const opened = parseAnswer(text, values) as Answered<BenchAnswer>;
      if (!opened.ok) return null;
      // The same bench, not another one opened.
      delete opened.opened;
      return opened;
    });
  }

  // A call the worker could not answer: every call waiting on it fails, the
  // bench is rebuilt from the last journal kept, and the call rejects.
  private failed(why: string): Promise<never> {
    const waiting = [...this.pending.values()];
    this.study = null;
    const rebuilt = this.rebuild(this.kept).catch(() => null);
    this.rebuilding = rebuilt;
    void rebuilt.then(() => {
      if (this.rebuilding === rebuilt) this.rebuilding = null;
    });
    // The others fail as they are: one rebuilding is enough, and the first
    // failure brings the rebuilt bench to the page.
    for (const call of waiting) call.reject(new BenchFailure(why, null));
    return rebuilt.then((answer) => Promise.reject(new BenchFailure(why, answer)));
  }

  // One call; a failure of it rebuilds the bench (failed()).
  private send(method: MethodName, request?: object): Promise<Posted> {
    const post = (): Promise<Posted> =>
      this.post(method, request).catch((why: unknown) => {
        if (why instanceof BenchFailure) throw why;
        return this.failed(String(why));
      });
    return this.rebuilding ? this.rebuilding.then(post, post) : post();
  }

  // One message to the worker, answered by its text or rejected with why not.
  private post(method: MethodName, request?: object): Promise<Posted> {
    const id = this.nextId++;
    return new Promise<Posted>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, method, request: request === undefined ? undefined : JSON.stringify(request) });
    });
  }

  private spawn(): Worker {
    const worker = new Worker(this.url);
    worker.onmessage = (event: MessageEvent) => {
      if (worker !== this.worker && worker !== this.spare) return;
      const data = event.data as {
        id?: number;
        answer?: string;
        values?: Float32Array | null;
        error?: string;
        progress?: [number, number];
      };
      if (data.progress) {
        if (this.study) this.study.lastPass = data.progress[0];
        this.onProgress(data.progress[0], data.progress[1]);
      } else if (data.id !== undefined) {
        const call = this.pending.get(data.id);
        this.pending.delete(data.id);
        if (typeof data.answer === "string") {
          call?.resolve({ text: data.answer, values: data.values instanceof Float32Array ? data.values : null });
        } else {
          call?.reject(data.error ?? "ответ без текста");
        }
      }
    };
    // The worker failed outside a call, or a message could not be read:
    // whatever it was doing is lost.
    const lost = (why: string) => {
      if (worker !== this.worker) return;
      const first = this.pending.values().next().value;
      if (first) first.reject(why);
      else void this.failed(why).catch(() => undefined);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      lost(event.message || "ошибка в потоке установки");
    };
    worker.onmessageerror = () => lost("сообщение потока установки не прочитано");
    return worker;
  }
}
