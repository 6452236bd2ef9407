// SPDX-License-Identifier: GPL-3.0-or-later
// The browser edition's page: builds the bench's window from the layout,
// forwards each control's event to WebBench.act() under the journal's name
// for it, and shows what the answer says (the view, the messages, the
// chart). Which action a control stands for is the only thing said here;
// what the bench does with it is the bench model's.
import {
  BenchClient,
  BenchFailure,
  type ActRequest,
  type Answered,
  type BenchAnswer,
  type BenchView,
  type CoverageAnswer,
  type Layout,
  type Methods,
  type ScaleRequest,
} from "./bench";
import { ChartPanel, download } from "./chart";
import { buildBench, type BuiltBench } from "./controls";
import { CoveragePanel } from "./coverage";
import { installDisplayMenu } from "./displaymenu";
import { fitToWindow } from "./fit";
import { JournalStore, type StoreFailure } from "./journalstore";
import { installKeyboard, showEnded } from "./keyboard";
import { buildMenus, type Menus } from "./menus";
import { MessageBox, ProgressBox } from "./messages";
import { showAbout } from "./about";
import { openManual } from "./manual";
import { ReportView } from "./report";

// The worker's source: the WebAssembly module and worker.ts (build.mjs).
declare const ESTLAB_WORKER_SOURCE: string;

// The buttons' actions, by object name.
const buttonActions: Record<string, string> = {
  BtnSignal: "generate",
  StartCommand: "average",
  SbrCommand: "reset",
};

class Page {
  private readonly bench: BenchClient;
  private readonly built: BuiltBench;
  private readonly menus: Menus;
  private readonly chart: ChartPanel;
  private readonly messages: MessageBox;
  private readonly progress: ProgressBox;
  private readonly report = new ReportView();
  private readonly coverage: CoveragePanel;
  private readonly journals = new JournalStore();
  // The answers are applied one after another, each after its messages
  // were acknowledged, as the desktop's modal boxes make it. Whatever is
  // chained on the queue that fails is shown (failed()) and the queue goes
  // on: a failure never leaves the later inputs waiting.
  private tail: Promise<void> = Promise.resolve();
  private get queue(): Promise<void> {
    return this.tail;
  }
  private set queue(next: Promise<void>) {
    this.tail = next.catch((e: unknown) => this.failed(e));
  }
  // Whether the student was told that the journal cannot be kept here.
  private toldStore = false;
  private answered = 0;
  // While a study runs the bench takes no other input (the study against
  // the step on the desktop lets none through either).
  private studying = false;

  constructor(bench: BenchClient, layout: Layout, host: HTMLElement) {
    this.bench = bench;
    document.title = layout.title;
    const window = document.createElement("div");
    window.className = "window";
    const title = document.createElement("h1");
    title.className = "title";
    title.textContent = layout.title;
    host.append(window);
    window.append(title);
    this.menus = buildMenus(layout, window, (name) => this.menu(name));
    this.built = buildBench(layout, window);
    this.chart = new ChartPanel(
      document.body,
      document.getElementById("FRM1Pic"),
      () => this.act({ do: "chart-closed" }),
      () => this.act({ do: "theory" }),
      () => this.exportChart(),
    );
    this.coverage = new CoveragePanel(document.body, document.getElementById("FRM1Pic"), layout.palette, {
      draw: (size) => this.coverageCall(() => this.bench.call("drawCoverage", size)),
      key: (key) => this.coverageCall(() => this.bench.call("coverageKey", { key })),
      point: (x) => this.coverageCall(() => this.bench.call("coverageKey", { key: "to", x })),
      closed: () => this.act({ do: "coverage-closed" }),
    });
    this.messages = new MessageBox(document.body);
    const studyButton = this.built.controls.get("C_K_O_Command");
    this.progress = new ProgressBox(document.body, (studyButton?.textContent ?? "").trim(), () =>
      this.bench.stopStudy(),
    );
    this.bench.onProgress = (pass, passes) => this.progress.pass(pass, passes);
    this.bind();
    const screen = document.getElementById("FRM1Pic");
    if (screen) installDisplayMenu(screen, this.built, (name) => this.act({ do: "display", display: name }));
    installKeyboard(this.built, window.querySelector(".menubar"), () => this.exit(window));
    fitToWindow((request) => this.bench.text("scale", request as ScaleRequest), window, layout, this.built, (total) =>
      this.coverage.rescale(total),
    );
  }

  // A new bench; resolves once it is shown, false when the request was refused.
  start(request: Methods["start"]["request"]): Promise<boolean> {
    let ok = false;
    this.queue = this.queue.then(() => {
      this.journals.renew();
      return this.bench.call("start", request).then((answer) => {
        ok = answer.ok;
        return this.apply(answer);
      });
    });
    return this.queue.then(() => ok);
  }

  private bind(): void {
    for (const [name, element] of this.built.controls) {
      const kind = this.built.layout.get(name)?.kind;
      if (name === "C_K_O_Command") {
        element.addEventListener("click", () => this.study());
      } else if (kind === "button" && buttonActions[name]) {
        element.addEventListener("click", () => this.act({ do: buttonActions[name] }));
      } else if (kind === "combo") {
        const input = element as HTMLInputElement;
        // An item taken from the drop-down is a choice; anything else typed.
        input.addEventListener("input", (e) => {
          const replaced = (e as InputEvent).inputType === "insertReplacementText" || !(e instanceof InputEvent);
          this.act({ do: replaced ? "choose" : "type", list: name, text: input.value });
        });
        if (name === "ComTkorr") input.addEventListener("blur", () => this.act({ do: "leave", list: name }));
      } else if (kind === "option") {
        element.addEventListener("change", () => this.act({ do: "display", display: name }));
      } else if (kind === "check") {
        element.addEventListener("change", () => this.act({ do: "curves" }));
      }
    }
    document.addEventListener("keydown", (e) => {
      if (this.messages.open || this.report.open) return;
      if (e.key === "F1") {
        e.preventDefault();
        this.act({ do: "help" });
      } else if (this.menus.shortcut(e)) {
        e.preventDefault();
      }
    });
  }

  private menu(name: string): void {
    if (this.studying) return;
    if (name === "menyZad:open") {
      this.act({ do: "task-menu" });
    } else if (name === "menyYsred" || name === "menyC_K_O_n" || name === "menyC_K_O_time") {
      this.act({ do: "task", task: name });
    } else if (name === "menyHelp") {
      this.act({ do: "help" });
    } else if (name === "menyVariant") {
      void this.messages.askVariant().then((variant) => {
        if (variant !== null) void this.start({ variant });
      });
    } else if (name === "menySaveJournal") {
      this.saveJournal();
    } else if (name === "menyOpenJournal") {
      this.openJournal();
    } else if (name === "menyPrintReport" || name === "menySaveReport") {
      // Both to the browser's print dialog, which saves as PDF too.
      this.queue = this.queue.then(() => this.bench.text("report").then((answer) => this.report.print(answer)));
    } else if (name === "menyAbout") {
      this.queue = this.queue.then(() => this.bench.text("about").then((answer) => void showAbout(answer)));
    } else if (name === "menyManual") {
      openManual();
    } else if (name === "menyRestoreJournal") {
      const kept = this.journals.latestOther();
      this.queue = this.queue.then(() =>
        this.bench.call("restoreJournal", kept ?? {}).then((answer) => this.apply(answer)),
      );
    }
  }

  // The coverage window's drawing and keys: the picture, then the answer.
  private coverageCall(call: () => Promise<Answered<CoverageAnswer>>): void {
    this.queue = this.queue.then(() =>
      call().then((answer) => {
        this.coverage.paint(answer.ok ? answer : { ok: true });
        return this.apply(answer);
      }),
    );
  }

  // «Выход»: the journal is kept (after every answer already); the tab
  // closes where the browser lets a page close it, else the bench shows
  // that it has ended.
  private exit(benchWindow: HTMLElement): void {
    this.chart.hide();
    this.coverage.hide();
    window.close();
    setTimeout(() => showEnded(benchWindow), 100);
  }

  private act(request: ActRequest): void {
    if (this.studying) return;
    this.queue = this.queue.then(() => this.bench.call("act", request).then((answer) => this.apply(answer)));
  }

  // «Вычисление с.к.о.»: the study runs in the bench's worker; a long one
  // shows its passes with «Остановить» (ProgressBox).
  private study(): void {
    if (this.studying) return;
    this.queue = this.queue.then(async () => {
      this.studying = true;
      this.progress.begin(this.bench);
      const answers = await this.bench.runStudy().finally(() => {
        this.progress.end();
        this.studying = false;
      });
      // Where a stopped study stopped, for whoever drives the page (the tests).
      if (answers.length > 1) document.body.dataset.stoppedBefore = String(this.bench.stoppedBefore);
      for (const answer of answers) await this.apply(answer);
    });
  }

  // «Экспорт данных (CSV)…» of the chart: the desktop's file, dated by the
  // page's clock as the desktop dates it.
  private exportChart(): void {
    const now = new Date();
    const two = (n: number) => String(n).padStart(2, "0");
    const date = `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()} ${two(now.getHours())}:${two(now.getMinutes())}`;
    this.queue = this.queue.then(() =>
      this.bench.call("chartCsv", { date }).then((answer) => {
        if (answer.ok && answer.csv !== undefined && answer.name) {
          download(new Blob([answer.csv], { type: "text/csv;charset=utf-8" }), answer.name);
        } else if (!answer.ok) {
          console.error("estlab: request refused:", answer.error);
        }
      }),
    );
  }

  private saveJournal(): void {
    this.queue = this.queue.then(() =>
      this.bench.call("saveJournal").then((answer) => {
        if (answer.ok && answer.journal !== undefined && answer.name) {
          const link = document.createElement("a");
          link.href = URL.createObjectURL(new Blob([answer.journal], { type: "application/octet-stream" }));
          link.download = answer.name;
          link.click();
          setTimeout(() => URL.revokeObjectURL(link.href), 1000);
        }
        return this.apply(answer);
      }),
    );
  }

  private openJournal(): void {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".estlab";
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) return;
      void file.text().then((text) => {
        this.queue = this.queue.then(() =>
          this.bench.call("openJournal", { name: file.name, text }).then((answer) => this.apply(answer)),
        );
      });
    });
    input.click();
  }

  // Shows an answer: the view at once, then the chart, then the messages.
  private async apply(answer: Answered<BenchAnswer>): Promise<void> {
    if (!answer.ok) {
      // A request the bench refused: the page's own fault, not the student's.
      console.error("estlab: request refused:", answer.error);
      return;
    }
    if (answer.opened) this.journals.renew();
    if (answer.view) this.show(answer.view);
    if (answer.closeChart) this.chart.hide();
    if (answer.drawChart) this.chart.show(answer.chart ?? null, answer.chartTitle ?? "");
    if (answer.view && !answer.view.chartOpen) this.chart.hide();
    if (answer.theory) this.chart.setTheory(answer.theory.offered, answer.theory.shown);
    if (answer.closeCoverage || (answer.view && !answer.view.coverageOpen)) this.coverage.hide();
    if (answer.drawCoverage || (answer.view?.coverageOpen && !this.coverage.open)) {
      this.coverage.show(answer.coverageTitle ?? answer.view?.coverageTitle ?? "");
    }
    if (answer.view) this.nameCoverage();
    // Kept after every answer, for «Вернуть последний опыт».
    const notKept = this.journals.save(await this.bench.call("saveJournal"));
    // How many answers the page has shown, for whoever drives it (the tests).
    document.body.dataset.answers = String(++this.answered);
    // What is wrong goes with the first message: the command's.
    let reason = answer.reason ?? "";
    for (const text of answer.messages ?? []) {
      await this.messages.show(text, undefined, reason);
      reason = "";
    }
    if (notKept && !this.toldStore) {
      this.toldStore = true;
      await this.tellNotKept(notKept);
    }
  }

  // Once a page: the browser keeps no journal, so a reload or a closed tab
  // loses the experiment unless the student saves it to a file.
  private tellNotKept(why: StoreFailure): Promise<void> {
    const reason = why === "full" ? "его хранилище для страниц заполнено" : "браузер не даёт странице хранить данные";
    return this.messages.show(
      `Опыт не сохраняется в этом браузере: ${reason}. После перезагрузки страницы или закрытия вкладки ` +
        "его нельзя будет вернуть. Сохраните его в файл: «Задания» → «Сохранить опыт…».",
      { id: "MessageSaveJournal", text: "Сохранить опыт…", run: () => this.saveJournal() },
    );
  }

  // A failure on the queue: the bench's worker could not answer (the bench
  // is rebuilt in a new one from the journal kept before, BenchFailure), or
  // the page failed showing an answer. The student is told, and the bench
  // goes on from the rebuilt one.
  private async failed(e: unknown): Promise<void> {
    this.studying = false;
    console.error("estlab: the bench failed:", e);
    const why = e instanceof Error ? e.message : String(e);
    try {
      if (this.messages.open) this.messages.close();
      const restored = e instanceof BenchFailure && e.rebuilt ? " Опыт продолжается таким, каким был до него." : "";
      await this.messages.show(`Установка не смогла выполнить это действие.${restored} Ошибка: ${why}`);
      if (e instanceof BenchFailure && e.rebuilt) await this.apply(e.rebuilt);
    } catch (again) {
      // Nothing more to show; the queue goes on.
      console.error("estlab: the failure could not be shown:", again);
    }
  }

  // The coverage picture is named by what it shows and by the three
  // read-outs its drawing writes (the cursor's value, the bin count, the
  // green share), with their captions.
  private nameCoverage(): void {
    const picture = document.getElementById("Picture1");
    if (!picture) return;
    const said = ["Label3", "Label18", "Label10"].map((name) => {
      const caption = this.built.layout.get(name)?.caption;
      const text = (caption && this.built.layout.get(caption)?.text) || name;
      return `${text.replace(/\s*:\s*$/, "")}: ${(this.built.controls.get(name)?.textContent ?? "").trim()}`;
    });
    picture.setAttribute("aria-label", `Гистограмма оценок среднего и их доверительные интервалы. ${said.join("; ")}`);
  }

  private show(view: BenchView): void {
    const controls = this.built.controls;
    for (const [name, list] of Object.entries(view.lists)) {
      const input = controls.get(name) as HTMLInputElement | undefined;
      if (!input) continue;
      if (input.value !== list.text) input.value = list.text;
      input.disabled = !list.enabled;
    }
    for (const [name, offered] of Object.entries(view.displaysOffered)) {
      const input = controls.get(name) as HTMLInputElement | undefined;
      if (!input) continue;
      input.disabled = !offered;
      input.checked = view.display === name;
    }
    const check = controls.get("Check1") as HTMLInputElement | undefined;
    if (check) check.checked = view.severalCurves;
    for (const [name, text] of Object.entries(view.readouts)) this.built.setReadout(name, text);
    this.menus.check(view.task);
  }
}

// The bench a page opens: ?variant=K or ?seed=S, else a seed of its own.
function startRequest(): Methods["start"]["request"] {
  const params = new URLSearchParams(location.search);
  const variant = params.get("variant");
  if (variant !== null) return { variant: Number(variant) };
  const seed = params.get("seed");
  if (seed !== null) return { seed };
  const words = crypto.getRandomValues(new Uint32Array(2));
  return { seed: ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString() };
}

async function main(): Promise<void> {
  const host = document.getElementById("estlab") ?? document.body;
  const bench = new BenchClient(ESTLAB_WORKER_SOURCE);
  const layout: Layout = await bench.call("layout");
  const page = new Page(bench, layout, host);
  // The bench works from here on (the tests wait for this mark).
  if (await page.start(startRequest())) document.body.dataset.ready = "true";
}

void main();
