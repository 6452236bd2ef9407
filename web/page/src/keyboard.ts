// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's keys beyond Tab (whose order the controls carry): Esc presses
// «Выход» when nothing else takes it, as the desktop's main window does
// (MainWindow::keyPressEvent); the arrow keys move between the display
// choices, each of which is a Tab stop of its own. And how the page shows a
// bench that was left with «Выход».
import type { BuiltBench } from "./controls";

export function installKeyboard(built: BuiltBench, exit: () => void): void {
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
