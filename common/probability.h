// ln Gamma (AS 245) and the chi-square distribution function (AS 147).
#pragma once

// fault: 0 ok, 1 when x <= 0, 2 when x >= 1e305 (result 0 on a fault).
double log_gamma(double x, int& fault);
// P(chi; df), the lower tail. fault: 0 ok, 1 df <= 0, 2 chi < 0 (or set by log_gamma).
double chi_square_cdf(double chi, double df, int& fault);
// 1 - chi_square_cdf: the probability the programs print and compare.
double chi_square_upper(double chi, double df);
