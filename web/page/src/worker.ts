// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's worker: the WebAssembly module (inlined before this code in
// the worker's source, build.mjs) and one WebBench, so that a long study
// never freezes the page. Each message {id, method, request} is one call of
// WebBench, answered {id, answer}; a study's passes are posted as
// {progress: [pass, passes]} while it runs.
import type { EstlabModule, WebBenchHandle } from "./bench";

interface WorkerScope {
  postMessage(message: unknown): void;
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

// The WebBench methods a page calls, by name; a request is passed only to
// those that take one (the binding counts the arguments).
type Callable = (this: WebBenchHandle, request?: string) => string;

scope.onmessage = (event: MessageEvent) => {
  const { id, method, request } = event.data as { id: number; method: string; request?: string };
  void ready.then(({ module, bench }) => {
    let answer: string;
    if (method === "layout") {
      answer = module.WebBench.layout();
    } else if (method === "scale") {
      answer = module.WebBench.scale(request ?? "{}");
    } else {
      const f = (bench as unknown as Record<string, Callable | undefined>)[method];
      if (typeof f !== "function") {
        answer = JSON.stringify({ ok: false, error: `no method ${method}` });
      } else {
        answer = request === undefined ? f.call(bench) : f.call(bench, request);
      }
    }
    scope.postMessage({ id, answer });
  });
};
