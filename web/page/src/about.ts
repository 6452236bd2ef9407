// SPDX-License-Identifier: GPL-3.0-or-later
// The about window «О программе»: the bench's texts (WebBench.about(),
// core/abouttext.h) in a dialog; «OK» or Esc closes it.

interface AboutTexts {
  title: string;
  lab: string;
  version: string;
  performers: string;
  licence: string;
  variant: string;
  button: string;
}

// `answer`: the bench's answer to about().
export function showAbout(answer: string): HTMLDialogElement {
  document.getElementById("About")?.remove();
  const t = JSON.parse(answer) as AboutTexts;
  const dialog = document.createElement("dialog");
  dialog.id = "About";
  dialog.className = "about";
  const title = document.createElement("h2");
  title.id = "AboutTitle";
  title.textContent = t.title;
  dialog.setAttribute("aria-labelledby", title.id);
  const text = (id: string, value: string) => {
    const p = document.createElement("p");
    p.id = id;
    p.textContent = value;
    return p;
  };
  const lower = document.createElement("div");
  lower.className = "about-lower";
  lower.append(text("LabelVariant", t.variant), text("Label3", t.performers));
  const form = document.createElement("form");
  form.method = "dialog";
  const ok = document.createElement("button");
  ok.id = "Command1";
  ok.textContent = t.button;
  form.append(ok);
  dialog.append(title, text("Label1", t.lab), text("Label2", t.version), document.createElement("hr"), lower,
    text("LabelLicence", t.licence), form);
  // Esc closes the dialog itself (its cancel event); it is then gone.
  dialog.addEventListener("close", () => dialog.remove(), { once: true });
  document.body.append(dialog);
  dialog.showModal();
  ok.focus();
  return dialog;
}
