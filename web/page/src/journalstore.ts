// SPDX-License-Identifier: GPL-3.0-or-later
// Where the page keeps the experiments it journals, so that nothing is lost
// by «Выход», a closed tab or a crash: the browser's local storage, one
// entry per bench, written after every answer once the journal holds a
// command (as the desktop's ui/main/journalstore.* keeps its files), and the
// newest of the others for «Вернуть последний опыт». Whether a journal is
// worth keeping is the bench's to say (saveJournal's "ranCommand"). Where
// the browser refuses the storage or it is full, save() says which, for the
// page to tell the student once.
import type { Answered, JournalAnswer } from "./bench";

const prefix = "estlab-journal:";
// How many journals are kept: the oldest beyond go when a bench keeps its
// first, as on the desktop.
const kept = 50;

interface Entry {
  time: number;
  name: string;
  journal: string;
}

export interface KeptJournal {
  name: string;
  text: string;
}

export class JournalStore {
  private key = "";
  private name = "";

  // A new bench from here on (a start, a journal opened): its own entry.
  renew(): void {
    this.key = "";
    this.name = "";
  }

  // Keeps the bench's journal (WebBench.saveJournal's answer); answers why
  // it could not be kept, null when it was or needs not be (the bench goes
  // on: it is a safety net).
  save(answer: Answered<JournalAnswer>): StoreFailure | null {
    if (!answer.ok || answer.journal === undefined || !answer.ranCommand) return null;
    try {
      if (!this.key) {
        // Named by the time the bench was first kept, as the desktop's files.
        const now = new Date();
        const stamp = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}_` +
          `${two(now.getHours())}-${two(now.getMinutes())}-${two(now.getSeconds())}-` +
          String(now.getMilliseconds()).padStart(3, "0");
        const id = Math.floor(Math.random() * 1e6);
        this.name = `${stamp}_${id}.estlab`;
        this.key = prefix + this.name;
        for (const old of entries().slice(kept - 1)) localStorage.removeItem(old.key);
      }
      const entry: Entry = { time: Date.now(), name: this.name, journal: answer.journal };
      const value = JSON.stringify(entry);
      try {
        localStorage.setItem(this.key, value);
      } catch (e) {
        if (!full(e)) throw e;
        // Full: the oldest of the others go, one at a time.
        for (const old of entries().reverse()) {
          if (old.key === this.key) continue;
          localStorage.removeItem(old.key);
          try {
            localStorage.setItem(this.key, value);
            return null;
          } catch {
            // still full
          }
        }
        return "full";
      }
      return null;
    } catch (e) {
      return full(e) ? "full" : "refused";
    }
  }

  // The newest journal of another bench, if any.
  latestOther(): KeptJournal | null {
    try {
      for (const e of entries()) {
        if (e.key !== this.key) return { name: e.entry.name, text: e.entry.journal };
      }
    } catch {
      // no storage
    }
    return null;
  }
}

// Why a journal was not kept: the browser refuses its storage to the page
// (a privacy setting: no `localStorage` at all, or a SecurityError), or the
// storage is full even without the other benches' journals.
export type StoreFailure = "refused" | "full";

function full(e: unknown): boolean {
  // Firefox before 92 names it NS_ERROR_DOM_QUOTA_REACHED.
  return e instanceof DOMException && (e.name === "QuotaExceededError" || e.name === "NS_ERROR_DOM_QUOTA_REACHED");
}

function two(n: number): string {
  return String(n).padStart(2, "0");
}

// The kept journals, newest first.
function entries(): { key: string; entry: Entry }[] {
  const out: { key: string; entry: Entry }[] = [];
  for (let i = 0; i < localStorage.length; ++i) {
    const key = localStorage.key(i);
    if (!key || !key.startsWith(prefix)) continue;
    try {
      const entry = JSON.parse(localStorage.getItem(key) ?? "") as Entry;
      if (typeof entry.journal === "string" && typeof entry.name === "string") out.push({ key, entry });
    } catch {
      // not one of ours
    }
  }
  return out.sort((a, b) => b.entry.time - a.entry.time);
}
