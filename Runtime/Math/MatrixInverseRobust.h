// The inverse transpose of a 3x3 matrix that stays finite when the matrix is
// singular or nearly so: where the cofactors over the determinant would
// divide by almost nothing, the directions the matrix flattens are dropped.
#pragma once

// a, b and c are the matrix's columns (the fourth float is ignored).  The
// result's columns are what (b x c, c x a, a x b) / det gives for a regular
// matrix; for a singular one, the transposed pseudo-inverse (singular values
// below 1e-6 of the largest element count as zero).
void InvertMatrix3x3Robust(const float a[4], const float b[4], const float c[4], float outA[4], float outB[4], float outC[4]);
