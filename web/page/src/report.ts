// SPDX-License-Identifier: GPL-3.0-or-later
// The lab report of the menu «Печать» as a print view: the rows and texts
// as the bench gives them (WebBench.report(), core/reportcontent.h), the
// pictures of the result windows the page shows (the chart panel's canvas,
// the coverage picture's), then the browser's print dialog, which also
// saves it as PDF. The view stays over the bench until closed, to print
// again.

interface Row {
  name: string;
  value: string;
}

interface ReportData {
  ok: boolean;
  error?: string;
  program: string;
  variant: string;
  parameters: Row[];
  readouts: Row[];
  pictures: { window: "chart" | "coverage"; display: string; title: string }[];
  texts: Record<string, string>;
}

// The date and time as the desktop's report writes them (dd.MM.yyyy HH:mm).
export function reportDate(d: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// The picture a result window of the page shows now, as an image; null when
// the page shows none.
function pictureOf(window: "chart" | "coverage"): string | null {
  const holder = document.getElementById(window === "chart" ? "GrForm" : "GistoGR");
  if (!holder || (holder.hidden && window === "chart")) return null;
  const canvas = holder instanceof HTMLCanvasElement ? holder : holder.querySelector("canvas");
  if (!canvas || canvas.width === 0 || canvas.height === 0) return null;
  try {
    return canvas.toDataURL("image/png");
  } catch {
    return null;
  }
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Numbers as the program writes them ("-1,234E+05", "—") stay whole on one line.
const number = /^[-+0-9,E]+$|^—$/;

function table(id: string, title: string, rows: Row[]): HTMLTableElement {
  const t = element("table", "report-table");
  t.id = id;
  t.createCaption().textContent = title;
  const body = t.createTBody();
  for (const row of rows) {
    const tr = body.insertRow();
    tr.append(element("th", "", row.name));
    const value = element("td", number.test(row.value) ? "report-number" : "", row.value);
    tr.append(value);
  }
  return t;
}

function figure(caption: string, src: string): HTMLElement {
  const f = element("figure", "report-picture");
  const img = element("img", "");
  img.src = src;
  img.alt = caption;
  f.append(element("figcaption", "", caption), img);
  return f;
}

export class ReportView {
  private view: HTMLElement | null = null;

  // Builds the report from the bench's answer to report() (the bench as it
  // stands) and opens the print dialog.
  print(answer: string): void {
    const data = JSON.parse(answer) as ReportData;
    if (!data.ok) {
      console.error("estlab: report refused:", data.error);
      return;
    }
    this.close();
    const t = data.texts;
    const view = element("section", "report");
    view.id = "ReportView";
    view.setAttribute("aria-label", t.heading);
    view.tabIndex = -1;
    const tools = element("div", "report-tools");
    const again = element("button", "", "Печать");
    again.type = "button";
    again.id = "ReportPrint";
    again.addEventListener("click", () => window.print());
    const close = element("button", "", "Закрыть");
    close.type = "button";
    close.id = "ReportClose";
    close.addEventListener("click", () => this.close());
    tools.append(again, close);

    const page = element("div", "report-page");
    page.append(element("h1", "", t.heading), element("p", "report-lab", t.lab));
    const gap = "     ";
    page.append(element("p", "report-about",
      `${t.date}${reportDate(new Date())}${gap}${t.variant}${data.variant}${gap}${t.program}${data.program}`));
    const tables = element("div", "report-tables");
    tables.append(table("ReportParameters", t.parameters, data.parameters), table("ReportReadouts", t.readouts, data.readouts));
    page.append(tables);

    const pictures: HTMLElement[] = [];
    for (const p of data.pictures) {
      const src = pictureOf(p.window);
      if (src) pictures.push(figure(p.title.trim() ? t.window + p.title.trim() : t.untitled, src));
    }
    page.append(pictures[0] ?? element("p", "report-none", t.noWindows));

    const student = element("div", "report-student");
    const field = (caption: string, className: string) => {
      const f = element("div", `report-field ${className}`);
      f.append(element("span", "", caption), element("span", "report-rule"));
      return f;
    };
    const line = element("div", "report-line");
    line.append(field(t.student, "report-name"), field(t.group, "report-group"));
    student.append(line, element("p", "report-conclusions", t.conclusions));
    for (let i = 0; i < 3; ++i) student.append(element("div", "report-blank"));
    page.append(student);
    view.append(tools, page);

    // Each further picture on a page of its own, as the desktop prints it.
    for (const p of pictures.slice(1)) {
      const more = element("div", "report-page report-continued");
      more.append(element("p", "", t.heading + t.continued + data.variant), p);
      view.append(more);
    }
    view.addEventListener("keydown", (e) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        this.close();
      }
    });
    document.body.append(view);
    document.body.classList.add("printing-report");
    this.view = view;
    view.focus();
    // Printed once the pictures are decoded, so that none is left blank.
    void Promise.all([...view.querySelectorAll("img")].map((img) => img.decode().catch(() => undefined))).then(() => {
      if (this.view === view) window.print();
    });
  }

  get open(): boolean {
    return this.view !== null;
  }

  close(): void {
    this.view?.remove();
    this.view = null;
    document.body.classList.remove("printing-report");
  }
}
