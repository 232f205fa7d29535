// Where a wrong dosage call lands: the share of an individual's wrong scores at a marker that is
// each score the parents can give, given the dosage the individual carries.
#pragma once

// Dosages are called from the ratio of the two alleles' signals, so a wrong call is nearly always
// one dosage off: this share of the wrong scores goes to the neighbouring dosages, the rest to the
// others. On the real potato family the likelihood of every map tried rose with the share up to
// 0.95-0.99.
constexpr double adjacent_error_share = 0.95;

// mask: bit d set when the parents can give score d. Of the scores wrong for an individual of
// dosage `dosage`, the share that is `seen` (0 when seen = dosage or the parents cannot give it):
// adjacent_error_share split evenly among the scores the parents can give one dosage off, the rest
// evenly among those further off; where only one kind exists, all of it split among that kind.
double wrong_score_share(int mask, int seen, int dosage);
