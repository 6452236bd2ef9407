// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inner loops marked ESTLAB_VECTOR_CLONES are compiled three times, for
// AVX-512, AVX2 and the baseline x86-64, and the widest one the processor
// runs is chosen when the program loads. The loops are element by element
// and built without fused multiply-add, so every version gives the same
// floats. Configuring with ESTLAB_VECTOR_CLONES=OFF keeps the baseline one
// only, which lets the tests run it on any processor. The choice at load
// time needs the ELF loader's indirect functions: other targets (Windows,
// macOS) and other compilers take the baseline loops.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ESTLAB_NO_VECTOR_CLONES)
#define ESTLAB_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ESTLAB_VECTOR_CLONES
#endif
