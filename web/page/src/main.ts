// SPDX-License-Identifier: GPL-3.0-or-later
// The browser edition's page: builds the bench's window from the layout,
// forwards each control's event to WebBench.act() under the journal's name
// for it, and shows what the answer says (the view, the messages, the
// chart). Which action a control stands for is the only thing said here;
// what the bench does with it is the bench model's.
import { call, type Answer, type BenchView, type EstlabModule, type Layout, type WebBenchHandle } from "./bench";
import { ChartPanel } from "./chart";
import { buildBench, type BuiltBench } from "./controls";
import { CoveragePanel } from "./coverage";
import { fitToWindow } from "./fit";
import { JournalStore } from "./journalstore";
import { installKeyboard, showEnded } from "./keyboard";
import { buildMenus, type Menus } from "./menus";
import { MessageBox } from "./messages";

// The buttons' actions, by object name.
const buttonActions: Record<string, string> = {
  BtnSignal: "generate",
  StartCommand: "average",
  C_K_O_Command: "study",
  SbrCommand: "reset",
};

class Page {
  private readonly bench: WebBenchHandle;
  private readonly built: BuiltBench;
  private readonly menus: Menus;
  private readonly chart: ChartPanel;
  private readonly messages: MessageBox;
  private readonly coverage: CoveragePanel;
  private readonly journals = new JournalStore();
  // The answers are applied one after another, each after its messages
  // were acknowledged, as the desktop's modal boxes make it.
  private queue: Promise<void> = Promise.resolve();
  private answered = 0;

  constructor(module: EstlabModule, layout: Layout, host: HTMLElement) {
    this.bench = new module.WebBench();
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
    this.chart = new ChartPanel(document.body, document.getElementById("FRM1Pic"), () =>
      this.act({ do: "chart-closed" }),
    );
    this.coverage = new CoveragePanel(document.body, document.getElementById("FRM1Pic"), layout.palette, {
      draw: (size) => this.coverageCall((r) => this.bench.drawCoverage(r), size),
      key: (key) => this.coverageCall((r) => this.bench.coverageKey(r), { key }),
      closed: () => this.act({ do: "coverage-closed" }),
    });
    this.messages = new MessageBox(document.body);
    this.bind();
    installKeyboard(this.built, window.querySelector(".menubar"), () => this.exit(window));
    fitToWindow(module, window, this.built, (total) => this.coverage.rescale(total));
  }

  // A new bench; resolves once it is shown, false when the request was refused.
  start(request: object): Promise<boolean> {
    let ok = false;
    this.queue = this.queue.then(() => {
      this.journals.renew();
      const answer = call((r) => this.bench.start(r), request);
      ok = answer.ok;
      return this.apply(answer);
    });
    return this.queue.then(() => ok);
  }

  private bind(): void {
    for (const [name, element] of this.built.controls) {
      const kind = this.built.layout.get(name)?.kind;
      if (kind === "button" && buttonActions[name]) {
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
      if (this.messages.open) return;
      if (e.key === "F1") {
        e.preventDefault();
        this.act({ do: "help" });
      } else if (this.menus.shortcut(e)) {
        e.preventDefault();
      }
    });
  }

  private menu(name: string): void {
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
    } else if (name === "menyRestoreJournal") {
      const kept = this.journals.latestOther();
      this.queue = this.queue.then(() => this.apply(call((r) => this.bench.restoreJournal(r), kept ?? {})));
    }
  }

  // The coverage window's drawing and keys: the picture, then the answer.
  private coverageCall(method: (request: string) => string, request: object): void {
    this.queue = this.queue.then(() => {
      const answer = call(method, request);
      this.coverage.paint(answer);
      return this.apply(answer);
    });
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

  private act(request: object): void {
    this.queue = this.queue.then(() => this.apply(call((r) => this.bench.act(r), request)));
  }

  private saveJournal(): void {
    const answer = JSON.parse(this.bench.saveJournal()) as Answer;
    if (answer.journal !== undefined && answer.name) {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([answer.journal], { type: "application/octet-stream" }));
      link.download = answer.name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }
    void this.apply(answer);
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
          this.apply(call((r) => this.bench.openJournal(r), { name: file.name, text })),
        );
      });
    });
    input.click();
  }

  // Shows an answer: the view at once, then the chart, then the messages.
  private async apply(answer: Answer): Promise<void> {
    if (!answer.ok) {
      // A request the bench refused: the page's own fault, not the student's.
      console.error("estlab: request refused:", answer.error);
      return;
    }
    if (answer.opened) this.journals.renew();
    if (answer.view) this.show(answer.view);
    this.journals.save(JSON.parse(this.bench.saveJournal()) as Answer);
    if (answer.closeChart) this.chart.hide();
    if (answer.drawChart) this.chart.show(answer.chart ?? null, answer.chartTitle ?? "");
    if (answer.view && !answer.view.chartOpen) this.chart.hide();
    if (answer.closeCoverage || (answer.view && !answer.view.coverageOpen)) this.coverage.hide();
    if (answer.drawCoverage || (answer.view?.coverageOpen && !this.coverage.open)) {
      this.coverage.show(answer.coverageTitle ?? answer.view?.coverageTitle ?? "");
    }
    // How many answers the page has shown, for whoever drives it (the tests).
    document.body.dataset.answers = String(++this.answered);
    for (const text of answer.messages ?? []) await this.messages.show(text);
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
    for (const [name, text] of Object.entries(view.readouts)) {
      const out = controls.get(name);
      if (out) out.textContent = text;
    }
    this.menus.check(view.task);
  }
}

// The bench a page opens: ?variant=K or ?seed=S, else a seed of its own.
function startRequest(): object {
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
  const module = await globalThis.createEstlabModule();
  const layout = JSON.parse(module.WebBench.layout()) as Layout;
  const page = new Page(module, layout, host);
  // The bench works from here on (the tests wait for this mark).
  if (await page.start(startRequest())) document.body.dataset.ready = "true";
}

void main();
