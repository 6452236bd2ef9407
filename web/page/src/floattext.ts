// SPDX-License-Identifier: GPL-3.0-or-later
// A float's value as the bench writes a float in its JSON texts (the
// shortest text that reads back to it, the nearest of several), then as the
// browser writes that number: a chart's values come to the page as floats
// (bench.ts), whose exact values have many more digits.

const bits = new Uint32Array(1);
const float = new Float32Array(bits.buffer);

// The float `v` exactly, as numerator over denominator.
function exactly(v: number): [bigint, bigint] {
  float[0] = Math.abs(v);
  const field = (bits[0] >>> 23) & 0xff;
  const fraction = BigInt(bits[0] & 0x7fffff);
  const m = field === 0 ? fraction : fraction | (1n << 23n);
  const e = field === 0 ? -149 : field - 150;
  return e >= 0 ? [m << BigInt(e), 1n] : [m, 1n << BigInt(-e)];
}

// The decimal text `s` (digits, an exponent) exactly.
function decimal(s: string): [bigint, bigint] {
  const [mantissa, exponent = "0"] = s.split("e");
  const [whole, part = ""] = mantissa.replace("-", "").split(".");
  const q = Number(exponent) - part.length;
  const digits = BigInt(whole + part);
  return q >= 0 ? [digits * 10n ** BigInt(q), 1n] : [digits, 10n ** BigInt(-q)];
}

// Of texts that read back to `v`, the nearest to it; of two as near, the
// one whose last digit is even.
function nearest(v: number, texts: string[]): string {
  const [vn, vd] = exactly(v);
  const distance = (s: string): [bigint, bigint] => {
    const [n, d] = decimal(s);
    const x = n * vd - vn * d;
    return [x < 0n ? -x : x, d * vd];
  };
  const lastDigit = (s: string) => Number(s.split("e")[0].replace(/0+$/, "").slice(-1));
  return texts.reduce((best, s) => {
    const [a, b] = distance(s);
    const [c, d] = distance(best);
    const order = a * d - c * b;
    return order < 0n || (order === 0n && lastDigit(s) % 2 === 0 && lastDigit(best) % 2 !== 0) ? s : best;
  });
}

// The `digits`-digit texts next to `text` (its last digit one up, one down).
function neighbours(text: string, digits: number): string[] {
  const [mantissa, exponent] = Math.abs(Number(text)).toExponential(digits - 1).split("e");
  const whole = BigInt(mantissa.replace(".", ""));
  const scale = Number(exponent) - (digits - 1);
  const out: string[] = [];
  for (const n of [whole - 1n, whole + 1n]) {
    if (n > 0n && String(n).length === digits) out.push(`${n}e${scale}`);
  }
  return out;
}

export function floatText(v: number): string {
  if (!Number.isFinite(v) || v === 0) return String(v);
  const magnitude = Math.abs(v);
  const readsBack = (s: string) => Math.fround(Number(s)) === magnitude;
  for (let digits = 1; digits <= 9; ++digits) {
    // The value rounded to so many digits, or the next one either side
    // (where the float's neighbours lie unevenly, or on a tie).
    const rounded = magnitude.toPrecision(digits);
    const texts = [rounded, ...neighbours(rounded, digits)].filter(readsBack);
    if (texts.length === 0) continue;
    const text = texts.length === 1 ? texts[0] : nearest(magnitude, texts);
    return String((v < 0 ? -1 : 1) * Number(text));
  }
  return String(v);
}
