// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's keys beyond Tab (whose order the controls carry): Esc presses
// «Выход» when nothing else takes it, as the desktop's main window does
// (MainWindow::keyPressEvent); the arrow keys move between the display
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
    if ((document.activeElement as HTMLElement | null)?.closest(".chart-panel")) return;
    e.preventDefault();
    exitButton?.click();
  });

  // Tab and Shift+Tab go through the bench's controls in the layout's
  // keyboard order, then the menu bar's titles, whatever the browser makes
  // of the order numbers (firefox, coming round from the end of the page,
  // skips the lower ones); beyond the first and the last the browser's own
  // way leads out of the page.
  const order = [...built.controls.entries()]
    .filter(([name]) => built.layout.get(name)?.tab !== null && built.layout.get(name)?.tab !== undefined)
    .sort(([a], [b]) => (built.layout.get(a)?.tab ?? 0) - (built.layout.get(b)?.tab ?? 0))
    .map(([, element]) => element);
  order.push(...(menuBar?.querySelectorAll<HTMLElement>(":scope > .menu > button") ?? []));
  const takes = (e: HTMLElement) => !(e as HTMLButtonElement).disabled && e.offsetParent !== null;
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Tab" || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    if (document.querySelector("dialog[open]")) return;
    const at = order.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    const step = e.shiftKey ? -1 : 1;
    for (let i = at + step; i >= 0 && i < order.length; i += step) {
      if (takes(order[i])) {
        e.preventDefault();
        order[i].focus();
        return;
      }
    }
  });

  // The display choices in the keyboard order; the arrows go to the next
  // or previous one that is offered.
  const options = [...built.controls.entries()]
    .filter(([name]) => built.layout.get(name)?.kind === "option")
    .map(([, element]) => element as HTMLInputElement)
    .sort((a, b) => a.tabIndex - b.tabIndex);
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
