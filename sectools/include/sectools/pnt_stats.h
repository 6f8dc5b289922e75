// Point-set statistics: mean and covariance (three forms), the plane frame from eigenvectors,
// the removal of close points. Point sets are growable arrays passed by their holder.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The mean first, then the sum of (p - m)(p - m)^T. Zeros for no points.
void covariance_two_pass(sec_vec3* const* points, double cov[3][3], double mean[3]);
// The sum of p p^T less the mean times the coordinate sums. Zeros for no points.
void covariance_one_pass(sec_vec3* const* points, double cov[3][3], double mean[3]);
// The weighted mean and the weighted sum of (p - m)(p - m)^T (weights: one double per point,
// a growable array). Zeros when the weights sum to zero or there are no points.
void weighted_covariance(sec_vec3* const* points, double* const* weights, double cov[3][3],
                         double mean[3]);
// The plane frame: z the eigenvector `normal_index` (rows of eigvecs are eigenvectors), x
// eigenvector 0 (1 when the normal is 0), y = z x x, origin the mean. Answers the largest
// |normal . (p - mean)|.
double plane_from_eigvecs(sec_vec3* const* points, const double mean[3], const double eigvecs[3][3],
                          int normal_index, sec_sys43 plane);
// Removes every two-dimensional point closer than `distance` to the point kept before it;
// answers the new count.
int32_t remove_close_pnts2d(double (*points)[2], int32_t n, double distance);

QUARNEL_END_C
