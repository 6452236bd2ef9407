// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's keys: Tab and Shift+Tab go round the controls in the layout's
// keyboard order (the page's elements carry no order of their own); Esc
// presses «Выход» when nothing else takes it, as the desktop's main window
// does (MainWindow::keyPressEvent); the arrow keys move between the display
// choices, each of which is a Tab stop of its own. And how the page shows a
// bench that was left with «Выход».
import type { BuiltBench } from "./controls";

export function installKeyboard(built: BuiltBench, menuBar: HTMLElement | null, exit: () => void): void {
  const exitButton = built.controls.get("ExitCommand");
  exitButton?.addEventListener("click", exit);
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || e.defaultPrevented || e.ctrlKey || e.altKey || e.shiftKey || e.metaKey) return;
    // A message, a question or an open menu takes Esc itself; a result
    // window is a window of its own on the desktop, whose keys never reach
    // the bench.
    if (document.querySelector("dialog[open]")) return;
    // An open drop-down of a list closes on its own Esc (combo.ts).
    if (document.querySelector(".combo-list:not([hidden])")) return;
    if ((document.activeElement as HTMLElement | null)?.closest(".chart-panel")) return;
    e.preventDefault();
    exitButton?.click();
  });

  // Tab and Shift+Tab go through the bench's controls in the layout's
  // keyboard order, then the menu bar's titles, and round again, as the
  // desktop's window does; from nowhere (the page just opened, a click on
  // the background) Tab starts at the first, Shift+Tab at the last.
  const tabOf = (name: string) => built.layout.get(name)?.tab ?? null;
  const order = [...built.controls.entries()]
    .filter(([name]) => tabOf(name) !== null)
    .sort(([a], [b]) => (tabOf(a) ?? 0) - (tabOf(b) ?? 0))
    .map(([, element]) => element);
  order.push(...(menuBar?.querySelectorAll<HTMLElement>(":scope > .menu > button") ?? []));
  const takes = (e: HTMLElement) => !(e as HTMLButtonElement).disabled && e.offsetParent !== null;
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Tab" || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    if (document.querySelector("dialog[open]")) return;
    const focused = document.activeElement;
    const at = order.indexOf(focused as HTMLElement);
    const nowhere = !focused || focused === document.body || focused === document.documentElement;
    if (at < 0 && !nowhere) return;
    const step = e.shiftKey ? -1 : 1;
    const from = at >= 0 ? at : e.shiftKey ? order.length : -1;
    for (let k = 1; k <= order.length; ++k) {
      const next = order[(((from + step * k) % order.length) + order.length) % order.length];
      if (takes(next)) {
        e.preventDefault();
        next.focus();
        return;
      }
    }
  });

  // The display choices in the keyboard order; the arrows go to the next
  // or previous one that is offered.
  const options = [...built.controls.entries()]
    .filter(([name]) => built.layout.get(name)?.kind === "option")
    .sort(([a], [b]) => (tabOf(a) ?? 0) - (tabOf(b) ?? 0))
    .map(([, element]) => element as HTMLInputElement);
  for (const option of options) {
    option.addEventListener("keydown", (e) => {
      const step = e.key === "ArrowDown" || e.key === "ArrowRight" ? 1 : e.key === "ArrowUp" || e.key === "ArrowLeft" ? -1 : 0;
      if (!step) return;
      e.preventDefault();
      const offered = options.filter((o) => !o.disabled);
      const at = offered.indexOf(option);
      offered[(at + step + offered.length) % offered.length]?.focus();
    });
  }
}

// The bench left with «Выход»: nothing on it answers any more, and a line
// says that the work is kept and how to go on with it.
export function showEnded(benchWindow: HTMLElement): void {
  benchWindow.inert = true;
  benchWindow.classList.add("ended");
  const note = document.createElement("p");
  note.id = "BenchEnded";
  note.className = "ended-note";
  note.setAttribute("role", "status");
  note.textContent = "Работа сохранена, вкладку можно закрыть. Чтобы продолжить её, откройте страницу снова " +
    "и выберите «Задания» → «Вернуть последний опыт».";
  benchWindow.before(note);
  note.tabIndex = -1;
  note.focus();
}
