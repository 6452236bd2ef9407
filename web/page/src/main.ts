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
import { TeacherTools, teacherMenuItems, teacherMenuName } from "./teacher";

// The worker's source: the WebAssembly module and worker.ts (build.mjs).
declare const ESTLAB_WORKER_SOURCE: string;
// Named once: the build writes the text in at every mention, and it is
// 1,8 MB (the bench's and the teacher's workers start from the same text).
const workerSource: string = ESTLAB_WORKER_SOURCE;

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
  private readonly teacher: TeacherTools;
  private readonly coverage: CoveragePanel;
  private readonly journals = new JournalStore();
  // The answers are applied one after another, each after its messages
  // were acknowledged, as the desktop's modal boxes make it. Whatever is
  // chained on the queue that fails is shown (failed()) and the queue goes
  // on: a failure never leaves the later inputs waiting.
  private tail: Promise<void> = Promise.resolve();
  // Steps of the queue not finished yet: while there are any, what is
  // typed into a list waits its turn (bindList).
  private unfinished = 0;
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
    // The teacher's items are the page's own: the desktop has no such tools.
    const menus = layout.menus.map((m) =>
      m.name === teacherMenuName ? { ...m, items: [...m.items, ...teacherMenuItems] } : m);
    this.menus = buildMenus({ ...layout, menus }, window, (name) => this.menu(name));
    this.teacher = new TeacherTools(layout, workerSource, window);
    this.built = buildBench(layout, window);
    this.chart = new ChartPanel(
      document.body,
      document.getElementById("FRM1Pic"),
      () => this.act({ do: "chart-closed" }),
      () => this.act({ do: "theory" }),
      () => this.exportChart(),
      (area) => this.bench.call("zoom", area).then((answer) => (answer.ok ? answer.zoom : null)),
      layout.chartLook,
    );
    this.coverage = new CoveragePanel(document.body, document.getElementById("FRM1Pic"), layout.palette, {
      draw: (size) => this.coverageCall(() => this.bench.call("drawCoverage", size)),
      key: (key) => this.coverageCall(() => this.bench.call("coverageKey", { key })),
      point: (x) => this.coverageCall(() => this.bench.call("coverageKey", { key: "to", x })),
      closed: () => this.act({ do: "coverage-closed" }),
    });
    this.messages = new MessageBox(document.body);
    const studyButton = this.built.controls.get("C_K_O_Command");
    this.progress = new ProgressBox(document.body, layout.dialogs, (studyButton?.textContent ?? "").trim(), () =>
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

  private get queue(): Promise<void> {
    return this.tail;
  }

  private set queue(next: Promise<void>) {
    ++this.unfinished;
    const tail = next.catch((e: unknown) => this.failed(e));
    this.tail = tail;
    void tail.then(() => void --this.unfinished);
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

  // The list whose typed text the bench is answering (its guard's message
  // may be open), and how an edit is queued for each list.
  private typingInto: HTMLInputElement | null = null;
  private readonly typeInto = new Map<HTMLInputElement, (edit: Edit) => void>();
  private readonly moveIn = new Map<HTMLInputElement, (move: (input: HTMLInputElement) => void) => void>();
  // Told when the page writes the bench's text into a list's field.
  private readonly written = new Map<HTMLInputElement, () => void>();

  private bind(): void {
    // Keys typed on while the guard's message for the keys before is open
    // still go into the field, after those (the message's own keys, Enter,
    // Space and Esc, stay its own).
    document.addEventListener("keydown", (e) => {
      const input = this.typingInto;
      if (!input || !this.messages.open || e.altKey || e.metaKey || e.isComposing) return;
      const move = caretMove(e);
      if (move) {
        e.preventDefault();
        e.stopPropagation();
        this.moveIn.get(input)?.(move);
        return;
      }
      if (e.ctrlKey) return;
      const edit: Edit | null =
        e.key === "Backspace" ? { type: "deleteContentBackward", data: "" }
        : e.key === "Delete" ? { type: "deleteContentForward", data: "" }
        : [...e.key].length === 1 && e.key !== " " ? { type: "insertText", data: e.key }
        : null;
      if (!edit) return;
      e.preventDefault();
      e.stopPropagation();
      this.typeInto.get(input)?.(edit);
    }, true);

    for (const [name, element] of this.built.controls) {
      const kind = this.built.layout.get(name)?.kind;
      if (name === "C_K_O_Command") {
        element.addEventListener("click", () => this.study());
      } else if (kind === "button" && buttonActions[name]) {
        element.addEventListener("click", () => this.act({ do: buttonActions[name] }));
      } else if (kind === "combo") {
        this.bindList(name, element as HTMLInputElement);
      } else if (kind === "option") {
        element.addEventListener("change", () => this.act({ do: "display", display: name }));
      } else if (kind === "check") {
        element.addEventListener("change", () => this.act({ do: "curves" }));
      }
    }
    document.addEventListener("keydown", (e) => {
      if (this.messages.open || this.report.open || this.teacher.isOpen) return;
      if (e.key === "F1") {
        e.preventDefault();
        this.act({ do: "help" });
      } else if (this.menus.shortcut(e)) {
        e.preventDefault();
      }
    });
  }

  // A list: an item taken from its drop-down is a choice; an edit of its
  // text is typed. Each keystroke is handled to its end before the next, as
  // on the desktop: an edit made while the bench has not yet answered
  // everything before it waits in the queue, and is made then on the text
  // the bench left in the field (the keyboard guard may have put another
  // back). So the field is never written while the student's keys are on
  // their way.
  private bindList(name: string, input: HTMLInputElement): void {
    // Where the caret stood after the last edit the page made: a browser
    // may move it when the field gets the focus back from a message.
    let caret: [number, number, "forward" | "backward" | "none"] | null = null;
    // The field's text as the page last knew it, and whether the browser
    // announced the edit it is making (an editing command does not).
    let known = input.value;
    let announced = false;
    const keep = () => {
      caret = [input.selectionStart ?? 0, input.selectionEnd ?? 0, input.selectionDirection ?? "none"];
      known = input.value;
    };
    const restore = () => {
      if (caret) input.setSelectionRange(...caret);
    };
    const typed = (text: string) => {
      this.typingInto = input;
      return this.bench
        .call("act", { do: "type", list: name, text })
        .then((answer) => this.apply(answer))
        .finally(() => {
          this.typingInto = null;
          if (document.activeElement === input) restore();
        });
    };
    // A step of the queue made on the field: from where the caret was left.
    const step = (made: () => boolean) => {
      this.queue = this.queue.then(() => {
        restore();
        const changed = made();
        keep();
        return changed ? typed(input.value) : undefined;
      });
    };
    this.typeInto.set(input, (edit) => step(() => applyEdit(input, edit)));
    this.moveIn.set(input, (move) =>
      step(() => {
        move(input);
        return false;
      }),
    );
    this.written.set(input, keep);
    input.addEventListener("pointerdown", () => (caret = null));
    input.addEventListener("beforeinput", (e) => {
      if (this.studying) {
        e.preventDefault();
        return;
      }
      if (this.unfinished === 0 || e.isComposing) {
        // Its input event follows in the same task, if the text changes.
        announced = true;
        setTimeout(() => (announced = false));
        return;
      }
      e.preventDefault();
      this.typeInto.get(input)?.({ type: e.inputType, data: e.data ?? e.dataTransfer?.getData("text/plain") ?? "" });
    });
    input.addEventListener("input", () => {
      if (!announced && this.unfinished > 0) {
        // Made unannounced while the bench is busy: undone, and made again
        // in its turn on the text the bench leaves.
        const edit = editBetween(known, input.value);
        input.value = known;
        restore();
        this.typeInto.get(input)?.(edit);
        return;
      }
      announced = false;
      keep();
      const text = input.value;
      this.queue = this.queue.then(() => typed(text));
    });
    // The keys that move the caret or select wait with the edits.
    input.addEventListener("keydown", (e) => {
      if (this.unfinished === 0 || e.defaultPrevented || e.altKey || e.metaKey) return;
      const move = caretMove(e);
      if (!move) return;
      e.preventDefault();
      this.moveIn.get(input)?.(move);
    });
    input.addEventListener("keydown", (e) => {
      // The caret's keys handled by the browser (nothing waiting).
      if (this.unfinished === 0 && caretMove(e)) caret = null;
    });
    const combo = this.built.combos.get(name);
    if (combo) {
      combo.onTake = (item) => {
        if (this.studying) return;
        this.queue = this.queue.then(() => {
          input.value = item;
          keep();
          return this.bench.call("act", { do: "choose", list: name, text: item }).then((answer) => this.apply(answer));
        });
      };
    }
    // Leaving the correlation-time list for another control of the bench
    // clears the study; a message taking the focus, or another window, does
    // not: the focus comes back to the list from there.
    if (name === "ComTkorr") {
      input.addEventListener("blur", (e) => {
        const to = e.relatedTarget as HTMLElement | null;
        if (!document.hasFocus() || to?.closest("dialog") || document.querySelector("dialog[open]")) return;
        this.act({ do: "leave", list: name });
      });
    }
  }

  private menu(name: string): void {
    if (this.teacher.open(name)) return;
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
    // A list's text as the bench left it. Whatever the student typed since
    // waits in the queue (bindList), so a text that differs is the bench's
    // own: a choice, a guard's, a journal's.
    for (const [name, list] of Object.entries(view.lists)) {
      const input = controls.get(name) as HTMLInputElement | undefined;
      if (!input) continue;
      if (input.value !== list.text) {
        input.value = list.text;
        this.written.get(input)?.();
      }
      const combo = this.built.combos.get(name);
      if (combo) combo.disabled = !list.enabled;
      else input.disabled = !list.enabled;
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

// An edit of a field's text as the browser announces it (beforeinput).
interface Edit {
  type: string;
  data: string;
  // Where it replaces the text (an edit found by comparing texts), else at
  // the selection.
  at?: [number, number];
}

// The edit that made `after` of `before`: what lies between their common
// beginning and end.
function editBetween(before: string, after: string): Edit {
  let head = 0;
  while (head < before.length && head < after.length && before[head] === after[head]) ++head;
  let tail = 0;
  while (tail < before.length - head && tail < after.length - head &&
         before[before.length - 1 - tail] === after[after.length - 1 - tail]) ++tail;
  const data = after.slice(head, after.length - tail);
  // A plain insertion goes where the caret is, as a typed key would.
  if (head === before.length - tail) return { type: "insertText", data };
  return { type: "insertReplacementText", data, at: [head, before.length - tail] };
}

// Makes an edit on the field's text at its selection, as the browser would
// have; true when the text changed. Edits the page does not know (undo,
// redo) are dropped rather than guessed.
function applyEdit(input: HTMLInputElement, edit: Edit): boolean {
  const text = input.value;
  let start = input.selectionStart ?? text.length;
  let end = input.selectionEnd ?? start;
  if (edit.at) [start, end] = edit.at.map((i) => Math.min(i, text.length));
  let insert = "";
  if (edit.type.startsWith("insert")) {
    insert = edit.data.replace(/[\r\n]+/g, "");
  } else if (edit.type.startsWith("delete")) {
    const back = edit.type.endsWith("Backward");
    if (start === end && (back || edit.type.endsWith("Forward"))) {
      // Code points, not halves of a pair.
      const side = back ? [...text.slice(0, start)].reverse() : [...text.slice(end)];
      const n = edit.type.includes("Line") ? side.length : edit.type.includes("Word") ? wordLength(side) : Math.min(1, side.length);
      const width = side.slice(0, n).join("").length;
      if (back) start -= width;
      else end += width;
    }
  } else {
    return false;
  }
  const after = text.slice(0, start) + insert + text.slice(end);
  if (after === text) return false;
  input.value = after;
  const caret = start + insert.length;
  input.setSelectionRange(caret, caret);
  return true;
}

// The characters up to the end of the next word: spaces, then the word.
function wordLength(chars: string[]): number {
  let n = 0;
  while (n < chars.length && /\s/.test(chars[n])) ++n;
  while (n < chars.length && !/\s/.test(chars[n])) ++n;
  return n;
}

// What a caret or selection key does to a field, for the keys that wait
// with the edits: the arrows by a character, Home, End, Ctrl+A (a Shift
// extends the selection); null for any other key.
function caretMove(e: KeyboardEvent): ((input: HTMLInputElement) => void) | null {
  if (e.ctrlKey && !e.shiftKey && e.code === "KeyA") return (input) => input.setSelectionRange(0, input.value.length);
  if (e.ctrlKey || !["ArrowLeft", "ArrowRight", "Home", "End"].includes(e.key)) return null;
  const key = e.key;
  const extend = e.shiftKey;
  return (input) => {
    const length = input.value.length;
    const start = input.selectionStart ?? length;
    const end = input.selectionEnd ?? start;
    const backward = input.selectionDirection === "backward";
    const head = backward ? start : end;
    const anchor = backward ? end : start;
    let to: number;
    if (key === "Home") to = 0;
    else if (key === "End") to = length;
    else if (!extend && start !== end) to = key === "ArrowLeft" ? start : end;
    else to = Math.max(0, Math.min(length, head + (key === "ArrowLeft" ? -1 : 1)));
    if (!extend) input.setSelectionRange(to, to);
    else if (to < anchor) input.setSelectionRange(to, anchor, "backward");
    else input.setSelectionRange(anchor, to, "forward");
  };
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
  const bench = new BenchClient(workerSource);
  const layout: Layout = await bench.call("layout");
  const page = new Page(bench, layout, host);
  // The bench works from here on (the tests wait for this mark).
  if (await page.start(startRequest())) document.body.dataset.ready = "true";
}

void main();
