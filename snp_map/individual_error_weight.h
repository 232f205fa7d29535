// How strongly each individual's scoring-error rate is drawn towards the family's mean: the
// weight, in scores, of a beta prior whose spread is that of the individuals' rates beyond chance.
#pragma once
#include <vector>

// errors[i], scored[i] (one per individual): its expected wrong scores and its scores read;
// individuals without scores are passed over. With m the family's rate (all errors over all
// scores), the individuals' rates errors/scored spread about m by chance alone with variance
// m (1 - m) / scored; what their mean squared deviation holds beyond that, tau^2, is the spread of
// the rates themselves, and a beta prior of mean m and variance tau^2 weighs m (1 - m) / tau^2 - 1
// scores. The weight is kept within [least, most], and is `most` when the rates spread no more than
// chance gives (or no score is wrong).
double individual_error_weight(const std::vector<double>& errors, const std::vector<double>& scored, double least,
                               double most);
