// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer's screen opens a menu of all the displays: the layout lays
// some display choices under the screen, where no finger or mouse can reach
// them, so a tap or a click on the screen (or Enter, Space or the menu key
// while it has the focus) lists every display as its choice shows it:
// offered or not, the checked one marked. Taking an item is what taking the
// choice is; the choices stay where the layout puts them.
import type { BuiltBench } from "./controls";

export function installDisplayMenu(screen: HTMLElement, built: BuiltBench, choose: (name: string) => void): void {
  // In the layout's keyboard order, as Tab goes through the choices.
  const options = [...built.controls.entries()]
    .filter(([name]) => built.layout.get(name)?.kind === "option")
    .sort(([a], [b]) => (built.layout.get(a)?.tab ?? 0) - (built.layout.get(b)?.tab ?? 0))
    .map(([name, element]) => ({ name, input: element as HTMLInputElement }));
  const menu = document.createElement("div");
  menu.className = "menu-items display-menu";
  menu.id = "DisplayMenu";
  menu.setAttribute("role", "menu");
  menu.setAttribute("aria-label", "Отображение");
  menu.hidden = true;
  document.body.append(menu);
  const items = options.map(({ name, input }) => {
    const b = document.createElement("button");
    b.type = "button";
    b.id = `${name}Item`;
    b.dataset.display = name;
    b.tabIndex = -1;
    b.setAttribute("role", "menuitemradio");
    const text = document.createElement("span");
    text.textContent = input.parentElement?.textContent?.trim() ?? name;
    b.append(text);
    // Two choices read «Исходного» and two «Усреднен.»: the small panel
    // each lies in tells them apart.
    const panel = input.getAttribute("aria-describedby");
    const panelCaption = panel ? document.getElementById(panel)?.textContent?.trim() : "";
    if (panelCaption) {
      const where = document.createElement("span");
      where.className = "menu-key";
      where.textContent = panelCaption;
      b.append(where);
    }
    b.addEventListener("click", () => take(b));
    menu.append(b);
    return b;
  });

  const close = (focusScreen: boolean) => {
    if (menu.hidden) return;
    menu.hidden = true;
    if (focusScreen) screen.focus({ preventScroll: true });
  };
  const take = (b: HTMLButtonElement) => {
    if (b.getAttribute("aria-disabled") === "true") return;
    const name = b.dataset.display ?? "";
    const wasChecked = b.getAttribute("aria-checked") === "true";
    close(true);
    // As a click on a choice already taken, one taken again changes nothing.
    if (!wasChecked) choose(name);
  };
  // Opens at a point of the page (CSS pixels from the document's corner),
  // kept inside what the window shows.
  const open = (pageX: number, pageY: number) => {
    options.forEach(({ input }, i) => {
      items[i].setAttribute("aria-checked", String(input.checked));
      items[i].setAttribute("aria-disabled", String(input.disabled));
    });
    menu.hidden = false;
    const view = window.visualViewport;
    const left = view ? view.pageLeft : window.scrollX;
    const top = view ? view.pageTop : window.scrollY;
    const width = view ? view.width : document.documentElement.clientWidth;
    const height = view ? view.height : document.documentElement.clientHeight;
    menu.style.left = `${Math.round(Math.max(left, Math.min(pageX, left + width - menu.offsetWidth)))}px`;
    menu.style.top = `${Math.round(Math.max(top, Math.min(pageY, top + height - menu.offsetHeight)))}px`;
    const checked = items.find((b) => b.getAttribute("aria-checked") === "true");
    (checked ?? items.find((b) => b.getAttribute("aria-disabled") !== "true") ?? items[0])?.focus();
  };

  screen.addEventListener("click", (e) => {
    if (!menu.hidden) return close(false);
    open(e.pageX, e.pageY);
  });
  screen.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === "Enter" || e.key === " " || e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
      e.preventDefault();
      const r = screen.getBoundingClientRect();
      open(r.left + window.scrollX, r.top + window.scrollY);
    }
  });
  menu.addEventListener("keydown", (e) => {
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    let to = -1;
    if (e.key === "ArrowDown") to = (at + 1) % items.length;
    else if (e.key === "ArrowUp") to = (at - 1 + items.length) % items.length;
    else if (e.key === "Home") to = 0;
    else if (e.key === "End") to = items.length - 1;
    if (to >= 0) {
      e.preventDefault();
      items[to].focus();
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      if (at >= 0) take(items[at]);
    } else if (e.key === "Escape") {
      // Esc closes the menu and goes no further (it is not «Выход» here).
      e.preventDefault();
      e.stopPropagation();
      close(true);
    } else if (e.key === "Tab") {
      e.preventDefault();
      close(true);
    }
  });
  // A press anywhere else closes the menu.
  document.addEventListener("pointerdown", (e) => {
    const target = e.target as Node;
    if (!menu.hidden && !menu.contains(target) && !screen.contains(target)) close(false);
  });
}
