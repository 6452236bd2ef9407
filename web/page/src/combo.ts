// SPDX-License-Identifier: GPL-3.0-or-later
// A bench list as an editable combo box (the WAI-ARIA combobox pattern):
// the text field keeps the focus, an arrow button beside it opens a
// drop-down of every item, never filtered by the text shown, the shown one
// highlighted. The drop-down lies outside the bench, fixed above everything
// and within the window; Alt+↓ and F4 open it, ↑/↓ move in it, Enter or a click
// takes an item, Esc and a click elsewhere close it and do nothing more.
export class Combo {
  readonly input: HTMLInputElement;
  readonly arrow: HTMLButtonElement;
  private readonly list: HTMLElement;
  private readonly options: HTMLElement[] = [];
  private active = -1;
  // A press outside the open drop-down closes it and goes no further: the
  // click that follows it is swallowed too.
  private swallowClick = false;
  // An item taken from the drop-down (the bench's choice).
  onTake: (item: string) => void = () => {};

  constructor(name: string, label: string, private readonly items: readonly string[]) {
    const input = document.createElement("input");
    input.id = name;
    input.type = "text";
    input.autocomplete = "off";
    input.spellcheck = false;
    input.setAttribute("role", "combobox");
    input.setAttribute("aria-label", label);
    input.setAttribute("aria-autocomplete", "none");
    input.setAttribute("aria-expanded", "false");
    this.input = input;

    const list = document.createElement("ul");
    list.id = `${name}-items`;
    list.className = "combo-list";
    list.setAttribute("role", "listbox");
    list.setAttribute("aria-label", label);
    list.hidden = true;
    input.setAttribute("aria-controls", list.id);
    items.forEach((item, i) => {
      const option = document.createElement("li");
      option.id = `${name}-item-${i}`;
      option.setAttribute("role", "option");
      option.setAttribute("aria-selected", "false");
      option.textContent = item;
      // The field keeps the focus (leaving the correlation-time list clears
      // the study; picking from its drop-down does not).
      option.addEventListener("mousedown", (e) => e.preventDefault());
      option.addEventListener("mousemove", () => this.highlight(i));
      option.addEventListener("click", () => this.choose(i));
      this.options.push(option);
      list.append(option);
    });
    // In the page's main region, outside the bench, whose boxes clip.
    (document.querySelector("main") ?? document.body).append(list);
    this.list = list;

    const arrow = document.createElement("button");
    arrow.type = "button";
    arrow.id = `${name}-arrow`;
    arrow.className = "combo-arrow";
    arrow.tabIndex = -1;
    arrow.setAttribute("aria-label", `${label}: пункты списка`);
    arrow.setAttribute("aria-controls", list.id);
    arrow.setAttribute("aria-expanded", "false");
    arrow.addEventListener("mousedown", (e) => e.preventDefault());
    arrow.addEventListener("click", () => {
      if (input.disabled) return;
      if (document.activeElement !== input) input.focus();
      if (this.isOpen) this.close();
      else this.open();
    });
    this.arrow = arrow;

    input.addEventListener("keydown", (e) => this.key(e));
    input.addEventListener("blur", () => this.close());
    // Typing closes the drop-down; the key goes into the field.
    input.addEventListener("beforeinput", () => this.close());
    window.addEventListener("pointerdown", (e) => this.outside(e), true);
    window.addEventListener("mousedown", (e) => this.outside(e), true);
    window.addEventListener("touchstart", (e) => this.outside(e), { capture: true, passive: false });
    window.addEventListener("keydown", () => (this.swallowClick = false), true);
    window.addEventListener("click", (e) => {
      if (!this.swallowClick) return;
      this.swallowClick = false;
      e.preventDefault();
      e.stopImmediatePropagation();
    }, true);
    // The drop-down follows its field when the page scrolls or the window
    // changes size (anything else scrolled, a chart, moves it nowhere).
    window.addEventListener("resize", () => {
      if (this.isOpen) this.place();
    });
    document.addEventListener("scroll", (e) => {
      if (this.isOpen && !this.list.contains(e.target as Node)) this.place();
    }, true);
  }

  get isOpen(): boolean {
    return !this.list.hidden;
  }

  set disabled(off: boolean) {
    this.input.disabled = off;
    this.arrow.disabled = off;
    if (off) this.close();
  }

  open(): void {
    if (this.isOpen || this.input.disabled) return;
    this.list.hidden = false;
    this.input.setAttribute("aria-expanded", "true");
    this.arrow.setAttribute("aria-expanded", "true");
    this.place();
    this.highlight(this.shownItem());
  }

  // The item of the text shown: the same text, spaces aside, or the same
  // number (" 16" is the item "16", "0.8" the item "0,8").
  private shownItem(): number {
    const shown = this.input.value.trim();
    const same = this.items.findIndex((item) => item.trim() === shown);
    if (same >= 0) return same;
    const value = numberOf(shown);
    return Number.isNaN(value) ? -1 : this.items.findIndex((item) => numberOf(item.trim()) === value);
  }

  close(): void {
    if (!this.isOpen) return;
    this.list.hidden = true;
    this.input.setAttribute("aria-expanded", "false");
    this.arrow.setAttribute("aria-expanded", "false");
    this.input.removeAttribute("aria-activedescendant");
  }

  // Under the field, or above it where the window has more room there;
  // at least as wide as the field with its arrow, in the bench's font.
  private place(): void {
    const box = (this.input.parentElement ?? this.input).getBoundingClientRect();
    const style = getComputedStyle(this.input);
    const list = this.list.style;
    list.fontSize = style.fontSize;
    list.fontFamily = style.fontFamily;
    list.minWidth = `${box.width}px`;
    const scrolled = this.list.scrollTop;
    list.maxHeight = "";
    list.left = "0px";
    list.top = "0px";
    const width = this.list.offsetWidth;
    const natural = this.list.offsetHeight;
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = document.documentElement.clientHeight;
    const below = viewHeight - box.bottom;
    const above = box.top;
    const down = below >= natural || below >= above;
    const room = Math.max(down ? below : above, 0);
    const height = Math.min(natural, room);
    list.maxHeight = `${height}px`;
    list.top = `${down ? box.bottom : box.top - height}px`;
    list.left = `${Math.max(0, Math.min(box.left, viewWidth - width))}px`;
    this.list.scrollTop = scrolled;
  }

  private highlight(i: number): void {
    if (this.active >= 0) this.options[this.active]?.setAttribute("aria-selected", "false");
    this.active = i;
    const option = this.options[i];
    if (!option) {
      this.input.removeAttribute("aria-activedescendant");
      return;
    }
    option.setAttribute("aria-selected", "true");
    this.input.setAttribute("aria-activedescendant", option.id);
    // Scrolled into the drop-down's view, not the page's.
    const top = option.offsetTop, bottom = top + option.offsetHeight;
    if (top < this.list.scrollTop) this.list.scrollTop = top;
    else if (bottom > this.list.scrollTop + this.list.clientHeight) this.list.scrollTop = bottom - this.list.clientHeight;
  }

  private choose(i: number): void {
    const item = this.items[i];
    this.close();
    if (item !== undefined) this.onTake(item);
  }

  private key(e: KeyboardEvent): void {
    const opener = (e.key === "ArrowDown" && e.altKey) || (e.key === "F4" && !e.altKey);
    if (!this.isOpen) {
      if (opener) {
        e.preventDefault();
        this.open();
      }
      return;
    }
    const last = this.items.length - 1;
    const page = Math.max(1, Math.floor(this.list.clientHeight / (this.options[0]?.offsetHeight || 1)) - 1);
    let next: number | null = null;
    switch (e.key) {
      case "ArrowDown": next = e.altKey ? null : Math.min(this.active + 1, last); break;
      case "ArrowUp": next = e.altKey ? null : Math.max(this.active - 1, 0); break;
      case "PageDown": next = Math.min(this.active + page, last); break;
      case "PageUp": next = Math.max(this.active - page, 0); break;
      case "Home": next = 0; break;
      case "End": next = last; break;
      case "Enter":
        e.preventDefault();
        if (this.active >= 0) this.choose(this.active);
        else this.close();
        return;
      case "Escape":
        // Only the drop-down closes: Esc goes no further (not «Выход»).
        e.preventDefault();
        e.stopPropagation();
        this.close();
        return;
      case "Tab":
        this.close();
        return;
      default:
        if (opener || (e.key === "ArrowUp" && e.altKey)) {
          e.preventDefault();
          this.close();
        }
        return;
    }
    e.preventDefault();
    if (next !== null) this.highlight(next);
    else this.close();
  }

  private outside(e: Event): void {
    if (this.isOpen) {
      const t = e.target as Node;
      if (this.list.contains(t) || this.arrow.contains(t) || t === this.input) return;
      this.close();
      this.swallowClick = true;
    } else if (!this.swallowClick) {
      return;
    } else if (e.type === "pointerdown") {
      // A new press: the one that closed the drop-down never clicked.
      this.swallowClick = false;
      return;
    }
    // The press itself goes on to its mouse and touch events, which are
    // stopped here: no focus moves, nothing else is pressed.
    if (e.type === "pointerdown") return;
    e.preventDefault();
    e.stopPropagation();
  }
}

function numberOf(text: string): number {
  return /^[-+]?(\d+([.,]\d*)?|[.,]\d+)$/.test(text) ? Number(text.replace(",", ".")) : NaN;
}
