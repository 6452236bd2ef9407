// SPDX-License-Identifier: GPL-3.0-or-later
// The program's messages as modal dialogs with «OK», one after another,
// and the variant's question.
export class MessageBox {
  private readonly dialog: HTMLDialogElement;
  private readonly text: HTMLElement;

  constructor(parent: HTMLElement) {
    this.dialog = document.createElement("dialog");
    this.dialog.id = "MessageBox";
    this.dialog.className = "message";
    this.text = document.createElement("p");
    this.text.id = "MessageText";
    this.dialog.setAttribute("aria-describedby", this.text.id);
    const form = document.createElement("form");
    form.method = "dialog";
    const ok = document.createElement("button");
    ok.textContent = "OK";
    ok.id = "MessageOk";
    form.append(ok);
    this.dialog.append(this.text, form);
    parent.append(this.dialog);
  }

  get open(): boolean {
    return this.dialog.open;
  }

  // Shows one message; resolves once it is acknowledged.
  show(text: string): Promise<void> {
    this.text.textContent = text;
    this.dialog.showModal();
    return new Promise((resolve) => this.dialog.addEventListener("close", () => resolve(), { once: true }));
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
