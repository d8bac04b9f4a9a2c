// QUORVANE_NODISCARD: a result type whose value must be looked at.
#pragma once

// Marks a result type whose value must be looked at: `enum class QUORVANE_NODISCARD X {…}`.
// The same as [[nodiscard]]; spelled as a macro so that the formatter, which takes a bare
// attribute before an enum's name for an initialiser, lays the enum out as one.
#define QUORVANE_NODISCARD [[nodiscard]]
