// SPDX-License-Identifier: GPL-3.0-or-later
// The program's messages as modal dialogs with «OK», one after another,
// and the variant's question.
import type { DialogTexts } from "./bench";

export class MessageBox {
  private readonly dialog: HTMLDialogElement;
  private readonly text: HTMLElement;
  private readonly reason: HTMLElement;
  private readonly ok: HTMLButtonElement;

  constructor(parent: HTMLElement) {
    this.dialog = document.createElement("dialog");
    this.dialog.id = "MessageBox";
    this.dialog.className = "message";
    this.text = document.createElement("p");
    this.text.id = "MessageText";
    // What is wrong, under the fixed message of a refusal.
    this.reason = document.createElement("p");
    this.reason.id = "MessageReason";
    this.reason.hidden = true;
    this.dialog.setAttribute("aria-describedby", `${this.text.id} ${this.reason.id}`);
    const form = document.createElement("form");
    form.method = "dialog";
    const ok = document.createElement("button");
    ok.textContent = "OK";
    ok.id = "MessageOk";
    this.ok = ok;
    form.append(ok);
    this.dialog.append(this.text, this.reason, form);
    parent.append(this.dialog);
  }

  get open(): boolean {
    return this.dialog.open;
  }

  // Closes the message shown, as «OK» does.
  close(): void {
    this.dialog.close();
  }

  // Shows one message, with what is wrong under it when `reason` is given;
  // resolves once it is acknowledged. `action`: a button before «OK» that
  // closes the message and does what it says.
  show(text: string, action?: { id: string; text: string; run: () => void }, reason = ""): Promise<void> {
    this.text.textContent = text;
    this.reason.textContent = reason;
    this.reason.hidden = reason === "";
    let button: HTMLButtonElement | null = null;
    if (action) {
      button = document.createElement("button");
      button.id = action.id;
      button.value = action.id;
      button.textContent = action.text;
      this.ok.before(button);
    }
    this.dialog.returnValue = "";
    this.dialog.showModal();
    return new Promise((resolve) =>
      this.dialog.addEventListener("close", () => {
        button?.remove();
        if (action && this.dialog.returnValue === action.id) action.run();
        resolve();
      }, { once: true }),
    );
  }

  // Asks for the lab's variant; null when cancelled. The bench itself
  // refuses a number out of its range.
  askVariant(): Promise<number | null> {
    const dialog = document.createElement("dialog");
    dialog.className = "message";
    const form = document.createElement("form");
    form.method = "dialog";
    const label = document.createElement("label");
    label.textContent = "Вариант: ";
    const input = document.createElement("input");
    input.type = "number";
    input.id = "VariantNumber";
    label.append(input);
    const ok = document.createElement("button");
    ok.value = "ok";
    ok.textContent = "OK";
    const cancel = document.createElement("button");
    cancel.value = "cancel";
    cancel.textContent = "Отмена";
    form.append(label, ok, cancel);
    dialog.append(form);
    document.body.append(dialog);
    dialog.showModal();
    return new Promise((resolve) => {
      dialog.addEventListener("close", () => {
        const n = Number(input.value);
        dialog.remove();
        resolve(dialog.returnValue === "ok" && input.value !== "" && Number.isInteger(n) ? n : null);
      }, { once: true });
    });
  }
}

// A study's progress, as the desktop shows it and in its words (the
// layout's dialog texts): only once the study has run half a second, the
// pass line with a bar and the stop button; Esc stops it too, as it cancels
// the desktop's progress dialog.
export class ProgressBox {
  private readonly dialog: HTMLDialogElement;
  private readonly label: HTMLElement;
  private readonly bar: HTMLProgressElement;
  private readonly stopButton: HTMLButtonElement;
  private timer: number | undefined;
  private last: [number, number] | null = null;
  private bench: { stoppable: boolean } | null = null;

  constructor(
    parent: HTMLElement,
    private readonly texts: DialogTexts,
    private readonly what: string,
    stop: () => void,
  ) {
    this.dialog = document.createElement("dialog");
    this.dialog.id = "CommandProgress";
    this.dialog.className = "message progress";
    const title = document.createElement("h2");
    title.textContent = texts.title;
    this.label = document.createElement("p");
    this.label.id = "CommandProgressText";
    this.bar = document.createElement("progress");
    this.stopButton = document.createElement("button");
    this.stopButton.id = "CommandProgressStop";
    this.stopButton.textContent = texts.stop;
    const stopNow = () => {
      if (!this.bench?.stoppable) return;
      this.stopButton.disabled = true;
      this.label.textContent = this.what + texts.stopping;
      stop();
    };
    this.stopButton.addEventListener("click", stopNow);
    this.dialog.addEventListener("cancel", (e) => {
      e.preventDefault();
      stopNow();
    });
    this.dialog.setAttribute("aria-labelledby", this.label.id);
    this.dialog.append(title, this.label, this.bar, this.stopButton);
    parent.append(this.dialog);
  }

  get open(): boolean {
    return this.dialog.open;
  }

  begin(bench: { stoppable: boolean }): void {
    this.bench = bench;
    this.last = null;
    this.stopButton.disabled = false;
    this.timer = window.setTimeout(() => {
      this.dialog.showModal();
      this.stopButton.focus();
      if (this.last) this.pass(...this.last);
    }, 500);
  }

  pass(pass: number, passes: number): void {
    this.last = [pass, passes];
    if (!this.dialog.open || this.stopButton.disabled) return;
    const [beforePass, beforePasses, after] = this.texts.passLine;
    this.label.textContent = `${this.what}${beforePass}${pass}${beforePasses}${passes}${after}`;
    this.bar.max = passes;
    this.bar.value = pass - 1;
  }

  end(): void {
    window.clearTimeout(this.timer);
    this.bench = null;
    if (this.dialog.open) this.dialog.close();
  }
}
