// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's tools of the page, from the menu «Задания»: the answer
// key of a list of variants (a table to print, the CSV file to save) and the
// marking of the students' journals, dropped on the page or chosen (journal
// files, or the zip of a Moodle assignment's submissions), with or without
// Moodle's grading worksheet. Every number, verdict and byte of the files
// comes from the module's WebTeacher (web/api/webteacher.h), which makes
// the files `estlab-cli key` and `estlab-cli mark` make; the page reads the
// files, unpacks a zip (fflate) and shows the CSV it was handed as a table.
// WebTeacher runs in a worker of its own, so that marking a class leaves the
// bench free.
import { unzipSync } from "fflate";
import type { Layout } from "./bench";
import { download } from "./chart";
import type { TeacherMethod } from "./teachercalls";

// The items the page adds to the menu «Задания», below its journals (the
// desktop program has no such tools), and the menu they go into.
export const teacherMenuName = "menyZad";
export const teacherMenuItems = [
  null,
  { name: "menyTeacherKeys", text: "Ключ ответов…", key: "", checkable: false },
  { name: "menyTeacherMark", text: "Проверка журналов…", key: "", checkable: false },
];

// A submissions zip is refused beyond these, as the companion refuses one:
// more entries than a download holds, a journal larger than a journal may
// be (core/journalfile.h's bound); and its journals together larger than a
// page should hold in memory.
const zipMaxEntries = 20000;
const zipMaxEntryBytes = 64 << 20;
const zipMaxTotalBytes = 512 << 20;

// ------------------------------------------------------------ the worker

// The module's WebTeacher in a worker of its own, made from the bench's
// worker source (worker.ts answers {teacher, args} messages).
class TeacherClient {
  private worker: Worker | null = null;
  private nextId = 1;
  private readonly pending = new Map<number, { resolve: (a: unknown) => void; reject: (why: Error) => void }>();

  constructor(private readonly source: string) {}

  call(method: TeacherMethod, ...args: (string | Uint8Array)[]): Promise<unknown> {
    const worker = this.worker ?? this.spawn();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      worker.postMessage({ id, teacher: method, args });
    });
  }

  async json<A>(method: TeacherMethod, request: object): Promise<A> {
    return JSON.parse((await this.call(method, JSON.stringify(request))) as string) as A;
  }

  private spawn(): Worker {
    const url = URL.createObjectURL(new Blob([this.source], { type: "text/javascript" }));
    const worker = new Worker(url);
    worker.onmessage = (event: MessageEvent) => {
      const data = event.data as { id?: number; answer?: unknown; error?: string };
      if (data.id === undefined) return;
      const call = this.pending.get(data.id);
      this.pending.delete(data.id);
      if (data.error === undefined) {
        call?.resolve(data.answer);
        return;
      }
      call?.reject(new Error(data.error));
      // The module may not be sound after an exception: the next call
      // starts another (each marking hands its journals over anew).
      this.lost(data.error);
    };
    // A worker that failed is let go: the next call starts another.
    worker.onerror = (event) => {
      event.preventDefault();
      this.lost(event.message || "ошибка в потоке проверки");
    };
    this.worker = worker;
    return worker;
  }

  private lost(why: string): void {
    this.worker?.terminate();
    this.worker = null;
    for (const call of this.pending.values()) call.reject(new Error(why));
    this.pending.clear();
  }
}

// ------------------------------------------------------------ CSV tables

// A CSV file of the program (core/csv.h) as a table: the '#' notes, the
// header and the rows.
export interface CsvTable {
  notes: string[];
  header: string[];
  rows: string[][];
}

const utf8 = new TextDecoder("utf-8");

export function readCsv(bytes: Uint8Array): CsvTable {
  const text = utf8.decode(bytes).replace(/^\uFEFF/, "");
  const records: string[][] = [];
  const notes: string[] = [];
  let i = 0;
  while (i < text.length) {
    if (text[i] === "#") {
      const end = text.indexOf("\r\n", i);
      notes.push(text.slice(i, end < 0 ? text.length : end).replace(/^# ?/, ""));
      i = end < 0 ? text.length : end + 2;
      continue;
    }
    const fields: string[] = [];
    let field = "";
    for (;;) {
      if (text[i] === '"') {
        // A quoted field: a quote inside is doubled.
        ++i;
        for (;;) {
          const q = text.indexOf('"', i);
          if (q < 0) {
            field += text.slice(i);
            i = text.length;
            break;
          }
          field += text.slice(i, q);
          i = q + 1;
          if (text[i] !== '"') break;
          field += '"';
          ++i;
        }
      }
      const stop = text.slice(i).search(/;|\r\n/);
      if (stop < 0) {
        field += text.slice(i);
        i = text.length;
        fields.push(field);
        break;
      }
      field += text.slice(i, i + stop);
      i += stop;
      fields.push(field);
      field = "";
      if (text[i] === ";") {
        ++i;
        continue;
      }
      i += 2;
      break;
    }
    records.push(fields);
  }
  return { notes, header: records[0] ?? [], rows: records.slice(1) };
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className = "", text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The table of a CSV file; the last note, which names the file's format,
// is no part of what the table says.
function tableOf(id: string, title: string, csv: CsvTable): HTMLElement {
  // A region of its own, which the keyboard scrolls when the table is wider.
  const box = element("div", "teacher-result");
  box.tabIndex = 0;
  box.setAttribute("role", "region");
  box.setAttribute("aria-label", title);
  const notes = element("ul", "teacher-notes");
  for (const note of csv.notes.slice(0, -1)) notes.append(element("li", "", note));
  const t = element("table", "teacher-table");
  t.id = id;
  t.createCaption().textContent = title;
  const head = t.createTHead().insertRow();
  for (const h of csv.header) {
    const th = element("th", "", h);
    th.scope = "col";
    head.append(th);
  }
  const body = t.createTBody();
  for (const row of csv.rows) {
    const tr = body.insertRow();
    row.forEach((cell, k) => {
      const td = tr.insertCell();
      td.textContent = cell;
      if (/^-?[0-9]+(,[0-9]+)?(E[-+][0-9]+)?$/.test(cell)) td.className = "teacher-number";
      else if (k === 0) td.className = "teacher-first";
      else if (cell.length > 40) td.className = "teacher-long";
    });
  }
  box.append(notes, t);
  return box;
}

// ------------------------------------------------------------ forms

interface Field {
  key: string;
  caption: string;
  input: HTMLInputElement;
}

// The key's texts, each beside its caption, filled with the list's text at
// the bench's start-up (the layout's), as estlab-cli takes them by default.
function parameterFields(prefix: string, layout: Layout, withVariants: boolean): { box: HTMLElement; fields: Field[] } {
  const startText = (name: string) => {
    for (const c of layout.containers) {
      // The bench's texts stand as the desktop's lists show them (" 16").
      for (const control of c.controls) if (control.name === name) return control.text.trim();
    }
    return "";
  };
  const rows: [string, string, string, string][] = [
    ["N", "N (отсчетов в реализации)", startText("ComN"), "N"],
    ["M", "M (число реализаций)", startText("ComM"), "M"],
    ["step", "Шаг между отсчетами", startText("ComTysred"), "Step"],
    ["beta", "Доверительная вероятность", startText("ComBeta"), "Beta"],
    ["tau", "Время корреляции", startText("ComTkorr"), "Tau"],
  ];
  if (withVariants) rows.unshift(["variants", "Варианты", "1-30", "Variants"]);
  const box = element("div", "teacher-fields");
  const fields: Field[] = [];
  for (const [key, caption, value, id] of rows) {
    const label = element("label", "teacher-field");
    const input = element("input");
    input.id = `${prefix}${id}`;
    input.type = "text";
    input.value = value;
    input.autocomplete = "off";
    input.spellcheck = false;
    label.append(element("span", "", caption), input);
    box.append(label);
    fields.push({ key, caption, input });
  }
  return { box, fields };
}

function requestOf(fields: Field[]): Record<string, string> {
  const r: Record<string, string> = {};
  for (const f of fields) r[f.key] = f.input.value;
  return r;
}

// The field a refusal names is marked and takes the focus.
function showRefusal(fields: Field[], message: HTMLElement, answer: { field?: string; message?: string; error?: string }) {
  message.textContent = answer.message ?? `Запрос не принят: ${answer.error ?? ""}`;
  for (const f of fields) {
    const wrong = f.key === answer.field;
    f.input.setAttribute("aria-invalid", String(wrong));
    if (wrong) f.input.focus();
  }
}

function clearRefusal(fields: Field[], message: HTMLElement) {
  message.textContent = "";
  for (const f of fields) f.input.removeAttribute("aria-invalid");
}

function button(id: string, text: string, onClick: () => void): HTMLButtonElement {
  const b = element("button", "", text);
  b.type = "button";
  b.id = id;
  b.addEventListener("click", onClick);
  return b;
}

// ------------------------------------------------------------ files

interface Picked {
  name: string;
  bytes: Uint8Array;
  // Where a submissions download holds it (a zip's entry), which tells
  // whose it is; a file chosen alone: its name.
  path?: string;
}

// The page's own order of files: by name (in UTF-16 code units, which
// order as the companion's bytes do outside the astral planes), as the
// companion orders a download's.
const byName = (a: Picked, b: Picked) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

// A name the zip does not flag as UTF-8: UTF-8 still when it is (as many
// writers leave it), else the DOS Cyrillic code page that Windows writes
// zips in for a Russian user.
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
const dosCyrillic = new TextDecoder("ibm866");
function zipName8(bytes: Uint8Array): string {
  try {
    return strictUtf8.decode(bytes);
  } catch {
    return dosCyrillic.decode(bytes);
  }
}

// The journals (`*.estlab`) of the submissions zip `zipName`, each named
// "ZIP/ENTRY" as the companion names an archive's files, ordered by name;
// its other files are not unpacked. A zip that is not one or passes the
// bounds is refused with why.
export function journalsOfZip(zipName: string, zip: Uint8Array): Picked[] {
  let entries = 0;
  let total = 0;
  let refused = "";
  const files = unzipSync(zip, {
    filenameDecoder: zipName8,
    filter: (file) => {
      ++entries;
      const journal = !file.name.endsWith("/") && /\.estlab$/i.test(file.name);
      if (journal) total += file.originalSize;
      const parts = file.name.split("/");
      if (entries > zipMaxEntries) refused ||= `в архиве больше ${zipMaxEntries} файлов`;
      else if (file.name.startsWith("/") || parts.includes("..")) refused ||= `имя «${file.name}» ведет за пределы архива`;
      else if (journal && file.originalSize > zipMaxEntryBytes) refused ||= `файл «${file.name}» больше, чем может быть журнал`;
      else if (total > zipMaxTotalBytes) refused ||= "журналы архива больше, чем страница может распаковать";
      return !refused && journal;
    },
  });
  if (refused) throw new Error(refused);
  return Object.entries(files).map(([name, bytes]) => ({ name: `${zipName}/${name}`, bytes, path: name })).sort(byName);
}

// A file's bytes as the browser saves them (its own copy: memory the
// module's worker made is not a Blob's).
function csvBlob(bytes: Uint8Array): Blob {
  return new Blob([new Uint8Array(bytes) as Uint8Array<ArrayBuffer>], { type: "text/csv" });
}

async function bytesOf(file: File): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}


// What WebTeacher.mark() says of a worksheet filled (web/api/webteacher.h).
interface WorksheetAnswer {
  notSubmissions: string[];
  withoutJournal: string[];
  notFilled: string[];
  withoutRow: string[];
  setAside: string[];
  feedbackColumn: boolean;
}

// ------------------------------------------------------------ the views

abstract class TeacherView {
  protected readonly view: HTMLElement;
  protected readonly page: HTMLElement;
  protected readonly message: HTMLElement;

  constructor(id: string, title: string, protected readonly client: TeacherClient, private readonly closed: () => void) {
    // A modal view over the bench (which is inert meanwhile): Tab and
    // Shift+Tab go round its own controls.
    this.view = element("section", "teacher");
    this.view.id = id;
    this.view.setAttribute("role", "dialog");
    this.view.setAttribute("aria-modal", "true");
    this.view.setAttribute("aria-label", title);
    this.view.tabIndex = -1;
    this.view.hidden = true;
    this.page = element("div", "teacher-page");
    this.page.append(element("h1", "", title));
    this.message = element("p", "teacher-message");
    this.message.setAttribute("role", "alert");
    // A file dropped on a view never replaces the page (the browser would
    // open it in the page's place): each view takes it or leaves it.
    for (const type of ["dragover", "drop"]) this.view.addEventListener(type, (e) => e.preventDefault());
    this.view.addEventListener("keydown", (e) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        this.close();
      } else if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) {
        const stops = [...this.view.querySelectorAll<HTMLElement>("button, input, [tabindex='0']")].filter(
          (c) => c.tabIndex >= 0 && !(c as HTMLButtonElement).disabled && c.offsetParent !== null);
        const at = stops.indexOf(document.activeElement as HTMLElement);
        const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : -1) : at === stops.length - 1 || at < 0 ? 0 : -1;
        if (next >= 0 && stops[next]) {
          e.preventDefault();
          stops[next].focus();
        }
      }
    });
    document.body.append(this.view);
  }

  open(): void {
    this.view.hidden = false;
    document.body.classList.add("teacher-open");
    this.view.focus();
  }

  close(): void {
    this.view.hidden = true;
    document.body.classList.remove("teacher-open", "printing-teacher");
    this.closed();
  }

  get isOpen(): boolean {
    return !this.view.hidden;
  }

  protected print(): void {
    document.body.classList.add("printing-teacher");
    window.print();
    document.body.classList.remove("printing-teacher");
  }

  // Marks how many answers the view has shown, for whoever drives the page.
  protected answered(): void {
    this.view.dataset.answers = String(Number(this.view.dataset.answers ?? 0) + 1);
  }
}

class KeysView extends TeacherView {
  private readonly fields: Field[];
  private readonly result = element("div", "teacher-results");
  private csv: Uint8Array | null = null;
  private readonly printButton: HTMLButtonElement;
  private readonly saveButton: HTMLButtonElement;

  constructor(layout: Layout, client: TeacherClient, closed: () => void) {
    super("TeacherKeys", "Ключ ответов", client, closed);
    const form = element("form", "teacher-form");
    const { box, fields } = parameterFields("Keys", layout, true);
    this.fields = fields;
    const make = element("button", "", "Составить ключ");
    make.type = "submit";
    make.id = "KeysMake";
    form.append(box, make);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      void this.make();
    });
    this.printButton = button("KeysPrint", "Печать", () => this.print());
    this.saveButton = button("KeysSave", "Сохранить CSV…", () => {
      if (this.csv) download(csvBlob(this.csv), "ключ.csv");
    });
    const tools = element("div", "teacher-tools");
    tools.append(this.printButton, this.saveButton, button("KeysClose", "Закрыть", () => this.close()));
    this.enable(false);
    this.page.append(form, this.message, this.result);
    this.view.append(tools, this.page);
  }

  private enable(ready: boolean): void {
    this.printButton.disabled = !ready;
    this.saveButton.disabled = !ready;
  }

  private async make(): Promise<void> {
    clearRefusal(this.fields, this.message);
    this.message.textContent = "Ключ составляется…";
    try {
      const answer = await this.client.json<{ ok: boolean; csv?: string; field?: string; message?: string; error?: string }>(
        "keys", requestOf(this.fields));
      if (!answer.ok || answer.csv === undefined) {
        this.csv = null;
        this.result.replaceChildren();
        this.enable(false);
        showRefusal(this.fields, this.message, answer);
        return;
      }
      this.csv = new TextEncoder().encode(answer.csv);
      const table = readCsv(this.csv);
      this.result.replaceChildren(tableOf("KeysTable", "Ключ ответов", table));
      this.message.textContent = "";
      this.enable(true);
    } catch (e) {
      this.message.textContent = `Ключ не составлен: ${String(e)}`;
    } finally {
      this.answered();
    }
  }
}

class MarkView extends TeacherView {
  private readonly fields: Field[];
  private readonly result = element("div", "teacher-results");
  private readonly chosen = element("p", "teacher-chosen");
  private journals: Picked[] = [];
  private worksheet: Picked | null = null;
  private profile: Picked | null = null;
  private readonly profileName = element("span", "teacher-profile-name");
  private csv: Uint8Array | null = null;
  private filled: Uint8Array | null = null;
  private readonly buttons: Record<"print" | "save" | "saveWorksheet" | "dropWorksheet" | "dropProfile", HTMLButtonElement>;
  private readonly worksheetName = element("span", "teacher-worksheet-name");

  constructor(layout: Layout, client: TeacherClient, closed: () => void) {
    super("TeacherMark", "Проверка журналов", client, closed);
    const form = element("form", "teacher-form");
    const { box, fields } = parameterFields("Mark", layout, false);
    this.fields = fields;

    const journalsInput = this.fileInput("MarkFiles", ".estlab,.zip,.csv,.profile", true);
    const worksheetInput = this.fileInput("MarkWorksheetFile", ".csv", false);
    const profileInput = this.fileInput("MarkProfileFile", ".profile,.txt", false);
    const drop = element("div", "teacher-drop");
    drop.id = "MarkDrop";
    drop.append(
      element("p", "", "Перетащите сюда журналы (.estlab), архив ответов из Moodle (.zip), ведомость оценок (.csv) " +
        "и профиль проверки (.profile)"),
      button("MarkChoose", "Выбрать файлы…", () => journalsInput.click()),
      journalsInput,
    );
    // Files dropped anywhere on the view are taken, the zone shown as the
    // place while they are dragged over it.
    drop.addEventListener("dragover", () => drop.classList.add("teacher-drop-over"));
    drop.addEventListener("dragleave", () => drop.classList.remove("teacher-drop-over"));
    this.view.addEventListener("drop", (e) => {
      drop.classList.remove("teacher-drop-over");
      void this.take(Array.from(e.dataTransfer?.files ?? []));
    });
    journalsInput.addEventListener("change", () => {
      void this.take(Array.from(journalsInput.files ?? []));
      journalsInput.value = "";
    });
    profileInput.addEventListener("change", () => {
      const file = profileInput.files?.[0];
      profileInput.value = "";
      if (file) void bytesOf(file).then((bytes) => {
        this.setProfile({ name: file.name, bytes });
        this.answered();
      });
    });
    worksheetInput.addEventListener("change", () => {
      const file = worksheetInput.files?.[0];
      worksheetInput.value = "";
      if (file) void bytesOf(file).then((bytes) => this.setWorksheet({ name: file.name, bytes }));
    });

    const sheet = element("div", "teacher-worksheet");
    this.buttons = {
      print: button("MarkPrint", "Печать", () => this.print()),
      save: button("MarkSave", "Сохранить CSV…", () => {
        if (this.csv) download(csvBlob(this.csv), "проверка.csv");
      }),
      saveWorksheet: button("MarkSaveWorksheet", "Сохранить ведомость…", () => {
        if (this.filled && this.worksheet) download(csvBlob(this.filled), this.worksheet.name);
      }),
      dropWorksheet: button("MarkDropWorksheet", "Убрать ведомость", () => this.setWorksheet(null)),
      dropProfile: button("MarkDropProfile", "Профиль по умолчанию", () => this.setProfile(null)),
    };
    // The marking profile: the lab manual's procedure unless a teacher's
    // own is chosen; the default one saved to start from.
    const profileRow = element("div", "teacher-worksheet");
    profileRow.append(
      button("MarkChooseProfile", "Профиль проверки…", () => profileInput.click()),
      profileInput,
      this.profileName,
      this.buttons.dropProfile,
      button("MarkSaveProfile", "Сохранить профиль по умолчанию…", () => {
        void this.client.call("defaultProfile").then((text) =>
          download(new Blob([text as string], { type: "text/plain" }), "методические-указания.profile"));
      }),
    );
    sheet.append(
      button("MarkChooseWorksheet", "Ведомость оценок Moodle…", () => worksheetInput.click()),
      worksheetInput,
      this.worksheetName,
      this.buttons.dropWorksheet,
    );
    const run = element("button", "", "Проверить");
    run.type = "submit";
    run.id = "MarkRun";
    const clear = button("MarkClear", "Убрать журналы", () => {
      this.journals = [];
      this.showChosen();
    });
    const actions = element("div", "teacher-actions");
    actions.append(run, clear);
    form.append(box, drop, this.chosen, profileRow, sheet, actions);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      void this.mark();
    });
    const tools = element("div", "teacher-tools");
    tools.append(this.buttons.print, this.buttons.save, this.buttons.saveWorksheet,
      button("MarkClose", "Закрыть", () => this.close()));
    this.page.append(form, this.message, this.result);
    this.view.append(tools, this.page);
    this.setWorksheet(null);
    this.setProfile(null);
    this.showChosen();
    this.showResult(null);
  }

  private fileInput(id: string, accept: string, multiple: boolean): HTMLInputElement {
    const input = element("input", "teacher-file");
    input.type = "file";
    input.id = id;
    input.accept = accept;
    input.multiple = multiple;
    input.tabIndex = -1;
    input.setAttribute("aria-hidden", "true");
    return input;
  }

  // Files dropped or chosen: a zip's journals, a CSV file as the worksheet,
  // any other file as a journal (one that is none gets its row, refused).
  private async take(files: File[]): Promise<void> {
    const added: Picked[] = [];
    const refused: string[] = [];
    for (const file of files) {
      const bytes = await bytesOf(file);
      if (/\.zip$/i.test(file.name)) {
        try {
          added.push(...journalsOfZip(file.name, bytes));
        } catch (e) {
          refused.push(`Архив «${file.name}» не прочитан: ${e instanceof Error ? e.message : String(e)}`);
        }
      } else if (/\.csv$/i.test(file.name)) {
        this.setWorksheet({ name: file.name, bytes });
      } else if (/\.profile$/i.test(file.name)) {
        this.setProfile({ name: file.name, bytes });
      } else {
        added.push({ name: file.name, bytes });
      }
    }
    const names = new Set(added.map((f) => f.name));
    this.journals = [...this.journals.filter((f) => !names.has(f.name)), ...added].sort(byName);
    this.showChosen();
    this.message.textContent = refused.join(" ");
    this.answered();
  }

  private setProfile(profile: Picked | null): void {
    this.profile = profile;
    this.profileName.textContent = profile ? `Профиль: ${profile.name}` : "Профиль: по методическим указаниям";
    this.buttons.dropProfile.hidden = !profile;
  }

  private setWorksheet(sheet: Picked | null): void {
    this.worksheet = sheet;
    this.worksheetName.textContent = sheet ? `Ведомость: ${sheet.name}` : "Без ведомости";
    this.buttons.dropWorksheet.hidden = !sheet;
  }

  private showChosen(): void {
    const n = this.journals.length;
    this.chosen.textContent = n === 0 ? "Журналы не выбраны" : `Журналов: ${n} (${this.journals.map((f) => f.name).join(", ")})`;
  }

  private showResult(csv: CsvTable | null): void {
    this.result.replaceChildren(...(csv ? [tableOf("MarkTable", "Проверка журналов", csv)] : []));
    this.buttons.print.disabled = !csv;
    this.buttons.save.disabled = !csv;
    this.buttons.saveWorksheet.hidden = !this.filled;
  }

  private async mark(): Promise<void> {
    clearRefusal(this.fields, this.message);
    this.csv = null;
    this.filled = null;
    this.showResult(null);
    if (this.journals.length === 0) {
      this.message.textContent = "Выберите журналы или архив ответов.";
      this.answered();
      return;
    }
    this.message.textContent = `Проверяется журналов: ${this.journals.length}…`;
    try {
      await this.client.call("clearJournals");
      for (const f of this.journals) await this.client.call("addJournal", f.name, f.path ?? f.name, f.bytes);
      await this.client.call("setProfile", this.profile?.name ?? "", this.profile?.bytes ?? new Uint8Array());
      await this.client.call("setWorksheet", this.worksheet?.name ?? "", this.worksheet?.bytes ?? new Uint8Array());
      const answer = await this.client.json<{
        ok: boolean; files?: number; refused?: number; field?: string; message?: string; error?: string;
        worksheet?: WorksheetAnswer;
      }>("mark", requestOf(this.fields));
      if (!answer.ok) {
        showRefusal(this.fields, this.message, answer);
        return;
      }
      this.csv = (await this.client.call("markCsv")) as Uint8Array;
      if (answer.worksheet) this.filled = (await this.client.call("markWorksheet")) as Uint8Array;
      const lines = [`Проверено журналов: ${answer.files ?? 0}, не принято: ${answer.refused ?? 0}.`];
      const w = answer.worksheet;
      if (w) {
        const list = (title: string, items: string[]) => {
          if (items.length) lines.push(`${title}: ${items.join("; ")}.`);
        };
        lines.push("Ведомость заполнена: «Сохранить ведомость…» сохраняет её для загрузки в Moodle.");
        if (!w.feedbackColumn) lines.push("В ведомости нет столбца отзывов: заполнены только оценки.");
        list("Не названы как ответы Moodle, не оценены", w.notSubmissions);
        list("Строки без журнала", w.withoutJournal);
        list("Строки не заполнены", w.notFilled);
        list("Журналы участников без строки в ведомости", w.withoutRow);
        list("Не оценены: у участника есть журнал с оценкой выше", w.setAside);
      }
      this.message.textContent = lines.join("\n");
      this.showResult(readCsv(this.csv));
    } catch (e) {
      this.message.textContent = `Журналы не проверены: ${e instanceof Error ? e.message : String(e)}`;
    } finally {
      this.answered();
    }
  }
}

// The two views, opened from the menu's items.
export class TeacherTools {
  private readonly keys: KeysView;
  private readonly marking: MarkView;

  // `bench`: the bench's window, which takes no input while a view is open.
  constructor(layout: Layout, workerSource: string, private readonly bench: HTMLElement) {
    const client = new TeacherClient(workerSource);
    const closed = () => {
      if (!this.isOpen) this.bench.inert = false;
    };
    this.keys = new KeysView(layout, client, closed);
    this.marking = new MarkView(layout, client, closed);
  }

  // Whether `name` is an item of the teacher's menu; opens its view.
  open(name: string): boolean {
    const view = name === "menyTeacherKeys" ? this.keys : name === "menyTeacherMark" ? this.marking : null;
    if (!view) return false;
    (view === this.keys ? this.marking : this.keys).close();
    this.bench.inert = true;
    view.open();
    return true;
  }

  get isOpen(): boolean {
    return this.keys.isOpen || this.marking.isOpen;
  }
}
