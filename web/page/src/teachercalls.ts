// SPDX-License-Identifier: GPL-3.0-or-later
// What the page calls of the module's WebTeacher (web/api/webteacher.h), by
// name: the worker dispatches from this list and teacher.ts calls it. Kept
// apart from teacher.ts, which builds the teacher's views, so that the
// worker's code holds nothing of the page's.
export const teacherMethods = [
  "keys", "addJournal", "clearJournals", "setProfile", "defaultProfile", "setWorksheet", "mark", "markCsv",
  "markWorksheet",
] as const;
export type TeacherMethod = (typeof teacherMethods)[number];

export interface TeacherHandle {
  keys(request: string): string;
  addJournal(name: string, pathInDownload: string, bytes: Uint8Array): void;
  clearJournals(): void;
  setProfile(name: string, bytes: Uint8Array): void;
  defaultProfile(): string;
  setWorksheet(name: string, bytes: Uint8Array): void;
  mark(request: string): string;
  markCsv(): Uint8Array;
  markWorksheet(): Uint8Array;
  delete(): void;
}
