#pragma once

/// Eigenvalues and eigenvectors of a real symmetric matrix: Householder reduction to tridiagonal
/// form, then QL with implicit shifts. Matrices are arrays of row pointers; only the lower
/// triangle with the diagonal (column <= row) of an input matrix is read.

/// Fills eigenvalues (n doubles) in ascending order. With withVectors, eigenvector j is column j
/// of eigenvectors (n rows of n doubles), of unit length, and the matrix is left unchanged;
/// without it, the strict lower triangle of the matrix is overwritten with the reduction's data
/// and eigenvectors is not touched (it may be null). False when an eigenvalue did not converge;
/// the outputs then hold partial results.
[[nodiscard]] bool SolveSymmetricEigen(double** matrix, unsigned n, double* eigenvalues,
                                       bool withVectors, double** eigenvectors);

/// Householder reduction keeping the transformation. On return diagonal and subdiagonal hold the
/// tridiagonal matrix (subdiagonal[i] couples rows i - 1 and i; subdiagonal[0] is 0) and
/// transformation the orthogonal matrix of the reduction. transformation may be matrix itself.
void TridiagonalizeWithVectors(const double* const* matrix, unsigned n, double* diagonal,
                               double* subdiagonal, double** transformation);

/// Householder reduction without the transformation; also fills the squared subdiagonal. The
/// strict lower triangle of matrix receives the reduction's data; the rest is left as it was.
void TridiagonalizeValues(double** matrix, unsigned n, double* diagonal, double* subdiagonal,
                          double* squaredSubdiagonal);

/// QL with implicit shifts. vectors holds the transformation of the reduction on entry and the
/// eigenvectors (columns) on return; diagonal receives the eigenvalues in ascending order and
/// subdiagonal is destroyed. failedIndex is -1 when every eigenvalue converged, else the index
/// of the eigenvalue whose iteration gave up.
void TridiagonalQLWithVectors(double* diagonal, double* subdiagonal, double** vectors, unsigned n,
                              int& failedIndex);

/// Rational QL for the eigenvalues alone (ascending in diagonal); squaredSubdiagonal is
/// destroyed. failedIndex as for TridiagonalQLWithVectors.
void TridiagonalQLValues(double* diagonal, double* squaredSubdiagonal, unsigned n,
                         int& failedIndex);
