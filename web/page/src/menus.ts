// SPDX-License-Identifier: GPL-3.0-or-later
// The window's menu bar as the layout gives it: each menu a button opening
// a list of items (menu roles for assistive technology), items by object
// name, the task items checkable, and their keys.
import type { Layout, LayoutMenuItem } from "./bench";

// The items the page serves so far; the others are shown disabled.
const served = new Set([
  "menyYsred", "menyC_K_O_time", "menyC_K_O_n", "menyVariant", "menySaveJournal", "menyOpenJournal", "menyRestoreJournal",
  "menyHelp", "menyAbout", "menyManual", "menyPrintReport", "menySaveReport",
  "menyTeacherKeys", "menyTeacherMark",
]);

export interface Menus {
  // Marks the checked task item (an object name, or none).
  check(task: string | null): void;
  // Runs the item a key stands for; false when the key is no item's.
  shortcut(e: KeyboardEvent): boolean;
}

export function buildMenus(layout: Layout, parent: HTMLElement, run: (name: string) => void): Menus {
  const bar = document.createElement("nav");
  bar.className = "menubar";
  bar.setAttribute("role", "menubar");
  parent.append(bar);
  const checkable: HTMLElement[] = [];
  const keyed: { item: LayoutMenuItem; element: HTMLButtonElement }[] = [];
  let openList: HTMLElement | null = null;
  const close = () => {
    if (openList) openList.hidden = true;
    openList = null;
  };
  document.addEventListener("click", (e) => {
    if (openList && !(e.target as HTMLElement).closest(".menu")) close();
  });
  // Esc closes an open menu and goes no further (it is not «Выход» then),
  // the focus back on the menu's title.
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !openList) return;
    const title = openList.parentElement?.querySelector<HTMLElement>(":scope > button");
    close();
    title?.focus();
    e.preventDefault();
  });

  for (const menu of layout.menus) {
    const box = document.createElement("div");
    box.className = "menu";
    const title = document.createElement("button");
    title.type = "button";
    title.id = menu.name;
    title.textContent = menu.title;
    title.setAttribute("role", "menuitem");
    title.setAttribute("aria-haspopup", "menu");
    const list = document.createElement("div");
    list.className = "menu-items";
    list.setAttribute("role", "menu");
    list.setAttribute("aria-label", menu.title);
    list.hidden = true;
    title.addEventListener("click", () => {
      const wasOpen = openList === list;
      close();
      if (wasOpen) return;
      run(`${menu.name}:open`);
      list.hidden = false;
      openList = list;
      list.querySelector<HTMLButtonElement>("button:not([disabled])")?.focus();
    });
    for (const item of menu.items) {
      if (!item) {
        const line = document.createElement("hr");
        line.setAttribute("role", "separator");
        list.append(line);
        continue;
      }
      const b = document.createElement("button");
      b.type = "button";
      b.id = item.name;
      b.setAttribute("role", item.checkable ? "menuitemradio" : "menuitem");
      const text = document.createElement("span");
      text.textContent = item.text;
      const key = document.createElement("span");
      key.className = "menu-key";
      key.textContent = keyText(item.key);
      b.append(text, key);
      b.disabled = !served.has(item.name);
      b.addEventListener("click", () => {
        close();
        run(item.name);
      });
      if (item.checkable) {
        b.setAttribute("aria-checked", "false");
        checkable.push(b);
      }
      if (item.key) keyed.push({ item, element: b });
      list.append(b);
    }
    box.append(title, list);
    bar.append(box);
  }

  return {
    check(task) {
      for (const b of checkable) b.setAttribute("aria-checked", String(b.id === task));
    },
    shortcut(e) {
      for (const { item, element } of keyed) {
        if (!element.disabled && matches(item.key, e)) {
          run(item.name);
          return true;
        }
      }
      return false;
    },
  };
}

function keyText(key: string): string {
  switch (key) {
    case "save": return "Ctrl+S";
    case "open": return "Ctrl+O";
    case "print": return "Ctrl+P";
    default: return key;
  }
}

function matches(key: string, e: KeyboardEvent): boolean {
  const text = keyText(key);
  if (!text) return false;
  if (text === "F1") return e.key === "F1";
  const letter = text.slice(-1).toLowerCase();
  return e.ctrlKey && !e.altKey && e.code === `Key${letter.toUpperCase()}`;
}
