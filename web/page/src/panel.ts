// SPDX-License-Identifier: GPL-3.0-or-later
// A floating panel, the page's form of the desktop's small windows (the
// chart, the coverage picture, the manual): a title bar with the title and
// «×» that drags the panel by mouse, pen or finger, laid in the page's own
// coordinates over the control it belongs to, so that it scrolls with the
// bench; as it opens, the page scrolls to it where it lies out of sight, and
// a drag keeps its title bar and «×» where they can be seen. A finger held
// still on the panel's body opens its context menu, as a right-click does.

export interface PanelOptions {
  id: string;
  // Classes beside "floating-panel".
  className: string;
  // The title element's and the close button's ids, where the page's tests
  // or the panel's users look for them.
  titleId?: string;
  closeId?: string;
  // The student closed the panel with «×».
  onClose: () => void;
}

// How long a finger is held before the press is a long-press, and how far
// it may wander meanwhile (CSS pixels).
const longPressMs = 500;
const longPressSlop = 10;

export class FloatingPanel {
  readonly element: HTMLElement;
  readonly titleBar: HTMLElement;
  readonly title: HTMLElement;
  readonly closeButton: HTMLButtonElement;
  // The control the panel lies over, until the student drags it elsewhere.
  private anchor: HTMLElement | null = null;
  private dragged = false;
  // Opened since it was last brought into view.
  private revealing = false;

  constructor(parent: HTMLElement, options: PanelOptions) {
    this.element = document.createElement("section");
    this.element.className = `floating-panel ${options.className}`;
    this.element.id = options.id;
    this.element.setAttribute("role", "dialog");
    this.element.hidden = true;
    this.titleBar = document.createElement("div");
    this.titleBar.className = "chart-bar";
    this.title = document.createElement("h2");
    this.title.id = options.titleId ?? `${options.id}Title`;
    this.element.setAttribute("aria-labelledby", this.title.id);
    this.closeButton = document.createElement("button");
    this.closeButton.type = "button";
    this.closeButton.className = "chart-close";
    if (options.closeId) this.closeButton.id = options.closeId;
    this.closeButton.textContent = "×";
    this.closeButton.setAttribute("aria-label", "Закрыть");
    this.closeButton.addEventListener("click", () => {
      this.hide();
      options.onClose();
    });
    this.titleBar.append(this.title, this.closeButton);
    this.element.append(this.titleBar);
    parent.append(this.element);
    this.dragByTitleBar();
    this.longPressOpensContextMenu();
    // A new window size (a turned phone, the browser's zoom) moves the
    // control the panel lies over and the room around it.
    window.addEventListener("resize", () => {
      if (this.open) this.place();
    });
  }

  get open(): boolean {
    return !this.element.hidden;
  }

  // Opens the panel (or keeps it open). A panel just opened is scrolled
  // into view once its user has sized and laid it out (the task's end).
  show(): void {
    if (!this.open && !this.revealing) {
      this.revealing = true;
      queueMicrotask(() => this.bringIntoView());
    }
    this.element.hidden = false;
    this.place();
  }

  hide(): void {
    this.element.hidden = true;
  }

  setTitle(text: string): void {
    this.title.textContent = text;
  }

  // Lays the panel over `anchor` (top-left on top-left) from now on, again
  // after any drag the student made.
  placeOver(anchor: HTMLElement | null): void {
    this.anchor = anchor;
    this.dragged = false;
    this.place();
  }

  // Over the anchor unless dragged elsewhere, then into view. Over the
  // anchor it stays there wherever the page is scrolled: moved into the
  // part in sight, it would lie over other controls (a phone's column, a
  // page panned sideways) and leave its control as soon as the page moves.
  place(): void {
    if (this.anchor && !this.dragged) {
      const r = this.anchor.getBoundingClientRect();
      this.element.style.left = `${Math.round(r.left + window.scrollX)}px`;
      this.element.style.top = `${Math.round(r.top + window.scrollY)}px`;
    } else {
      this.moveTo(this.element.offsetLeft, this.element.offsetTop);
    }
  }

  // Scrolls the page, as little as it takes, to show the whole panel, or
  // its title bar where the panel is taller than what the window shows.
  // Over its control, the panel is as large as the control, or soon will be
  // (a chart sizes its drawing a moment later): the larger of the two is
  // what it covers.
  private bringIntoView(): void {
    this.revealing = false;
    if (!this.open) return;
    const view = window.visualViewport;
    const height = view ? view.height : document.documentElement.clientHeight;
    const over = this.anchor && !this.dragged && this.anchor.offsetHeight > this.element.offsetHeight
      ? this.anchor : this.element;
    (over.offsetHeight <= height ? over : this.titleBar).scrollIntoView({ block: "nearest", inline: "nearest" });
  }

  // Moves the panel to a place on the page (CSS pixels from the document's
  // top-left corner), as near to it as keeps the title bar with «×» inside
  // the window's visible part: the panel's right edge no further right than
  // the window's (its left edge never left of the window's), the title bar
  // neither above nor below the visible part.
  moveTo(left: number, top: number): void {
    const view = window.visualViewport;
    const viewLeft = view ? view.pageLeft : window.scrollX;
    const viewTop = view ? view.pageTop : window.scrollY;
    const viewWidth = view ? view.width : document.documentElement.clientWidth;
    const viewHeight = view ? view.height : document.documentElement.clientHeight;
    const width = this.element.offsetWidth;
    // The title bar's bottom below the panel's top, its border included.
    const bar = this.titleBar.getBoundingClientRect().bottom - this.element.getBoundingClientRect().top;
    const x = Math.max(viewLeft, Math.min(left, viewLeft + viewWidth - width));
    const y = Math.max(viewTop, Math.min(top, viewTop + viewHeight - bar));
    this.element.style.left = `${Math.round(x)}px`;
    this.element.style.top = `${Math.round(y)}px`;
  }

  // The panel moves with its title bar, as a window does; it stays where
  // the student leaves it until it is laid over its control again.
  private dragByTitleBar(): void {
    const handle = this.titleBar;
    handle.addEventListener("pointerdown", (e) => {
      if ((e.target as HTMLElement).closest("button") || (e.pointerType === "mouse" && e.button !== 0)) return;
      e.preventDefault();
      const startX = e.pageX - this.element.offsetLeft;
      const startY = e.pageY - this.element.offsetTop;
      handle.setPointerCapture(e.pointerId);
      const move = (m: PointerEvent) => {
        if (m.pointerId !== e.pointerId) return;
        this.dragged = true;
        this.moveTo(m.pageX - startX, m.pageY - startY);
      };
      const up = (u: PointerEvent) => {
        if (u.pointerId !== e.pointerId) return;
        handle.removeEventListener("pointermove", move);
        handle.removeEventListener("pointerup", up);
        handle.removeEventListener("pointercancel", up);
      };
      handle.addEventListener("pointermove", move);
      handle.addEventListener("pointerup", up);
      handle.addEventListener("pointercancel", up);
    });
  }

  // A finger (or pen) held still on the body for a moment is a
  // `contextmenu` at that point, for whoever listens to the panel's. Where
  // the browser fires one of its own for the same press first, that one
  // stands and the panel's is not sent; where the panel's came first, the
  // browser's is dropped: never both.
  private longPressOpensContextMenu(): void {
    let timer = 0;
    let fired = false;
    let startX = 0;
    let startY = 0;
    const cancel = () => {
      window.clearTimeout(timer);
      timer = 0;
    };
    this.element.addEventListener("pointerdown", (e) => {
      fired = false;
      cancel();
      if (e.pointerType === "mouse" || !e.isPrimary || this.titleBar.contains(e.target as Node)) return;
      startX = e.clientX;
      startY = e.clientY;
      const target = e.target as HTMLElement;
      timer = window.setTimeout(() => {
        timer = 0;
        fired = true;
        target.dispatchEvent(
          new MouseEvent("contextmenu", {
            bubbles: true,
            cancelable: true,
            composed: true,
            clientX: startX,
            clientY: startY,
            screenX: startX + window.screenX,
            screenY: startY + window.screenY,
            button: 2,
          }),
        );
      }, longPressMs);
    });
    this.element.addEventListener("pointermove", (e) => {
      if (timer && Math.hypot(e.clientX - startX, e.clientY - startY) > longPressSlop) cancel();
    });
    // The browser's own may come as the finger lifts: the panel's stands
    // over it a moment longer.
    for (const type of ["pointerup", "pointercancel"]) {
      this.element.addEventListener(type, () => {
        cancel();
        if (fired) window.setTimeout(() => (fired = false), 400);
      });
    }
    this.element.addEventListener(
      "contextmenu",
      (e) => {
        if (!e.isTrusted) return;
        if (fired) {
          e.preventDefault();
          e.stopImmediatePropagation();
        }
        cancel();
      },
      true,
    );
  }
}
