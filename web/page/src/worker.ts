// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's worker: the WebAssembly module (inlined before this code in
// the worker's source, build.mjs) and one WebBench, so that a long study
// never freezes the page. Each message {id, method, request} is one call of
// WebBench (by the method map of bench.ts), answered {id, answer, values}
// (values: the floats of the chart the answer drew, apart from its text,
// or null), or
// {id, error} when the call threw; a study's passes are posted as
// {progress: [pass, passes]} while it runs. A message {id, teacher, args}
// is a call of the module's WebTeacher instead (teacher.ts: the teacher's
// keys and marking, in a worker of their own), answered the same way.
import { methods, type EstlabModule, type MethodName, type WebBenchHandle } from "./bench";
import { teacherMethods, type TeacherHandle } from "./teachercalls";

interface WorkerScope {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent) => void) | null;
}
const scope = self as unknown as WorkerScope;

// A pass is posted at most this often (a study against N may run thousands
// of short passes); the first always is.
const progressEveryMs = 40;

const ready: Promise<{ module: EstlabModule; bench: WebBenchHandle }> = globalThis
  .createEstlabModule()
  .then((module) => {
    const bench = new module.WebBench();
    let posted = -Infinity;
    bench.setStudyProgress((pass, passes) => {
      const now = performance.now();
      if (pass === 1 || now - posted >= progressEveryMs) {
        posted = now;
        scope.postMessage({ progress: [pass, passes] });
      }
      return true;
    });
    return { module, bench };
  });

// Each message is answered, whatever happens: an exception of the module
// (a C++ exception escaping, an abort, a binding's error) or a method not in
// the map is answered {id, error}, for the page to rebuild the bench in a new
// worker (bench.ts); the module may not be sound after it.
let teacher: TeacherHandle | null = null;

scope.onmessage = (event: MessageEvent) => {
  const { id, method, request, teacher: called, args } = event.data as {
    id: number;
    method: string;
    request?: string;
    teacher?: string;
    args?: unknown[];
  };
  if (called !== undefined) {
    ready.then(
      ({ module }) => {
        let answer: unknown;
        try {
          if (!teacherMethods.includes(called as (typeof teacherMethods)[number])) throw new Error(`no method ${called}`);
          teacher ??= new module.WebTeacher();
          answer = (teacher as unknown as Record<string, (...a: unknown[]) => unknown>)[called](...(args ?? []));
        } catch (e) {
          scope.postMessage({ id, error: describe(e) });
          return;
        }
        scope.postMessage({ id, answer: answer ?? "" });
      },
      (e: unknown) => scope.postMessage({ id, error: describe(e) }),
    );
    return;
  }
  ready.then(
    ({ module, bench }) => {
      let answer: string;
      let values: Float32Array | null = null;
      try {
        if (!Object.hasOwn(methods, method)) throw new Error(`no method ${method}`);
        const owner = methods[method as MethodName].on === "module" ? module.WebBench : bench;
        const f = (owner as unknown as Record<string, (request?: string) => string>)[method];
        answer = request === undefined ? f.call(owner) : f.call(owner, request);
        if (owner === bench) values = bench.takeChartValues();
      } catch (e) {
        scope.postMessage({ id, error: describe(e) });
        return;
      }
      // The values' buffer is handed over, not copied.
      scope.postMessage({ id, answer, values }, values ? [values.buffer] : []);
    },
    (e: unknown) => scope.postMessage({ id, error: describe(e) }),
  );
};

// An exception's text: a JS error's message; what emscripten throws for a
// C++ exception is an object or a number whose text says little more.
function describe(e: unknown): string {
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return `exception ${String(e)}`;
}
